// fuzz-libs: emu_framework platform handheld emu_framework_doubles
// Arbitrary text as "hiscore.dat" and arbitrary bytes as the game's ".hi" file: the
// table is read, the guards armed and watched, the scores loaded and saved again. The
// text is also read as the history and information files.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "machine/cpuexec.h"
#include "machine/cpuintrf.h"
#include "gamedata/datafile.h"
#include "machine/driver.h"
#include "fuzz_folder.h"
#include "gamedata/hiscore.h"

static uint8_t ram[2][0x10000];
template <int N>
static int read8(uint32_t a) {
    return ram[N][a & 0xffff];
}
template <int N>
static void write8(uint32_t a, uint32_t v) {
    ram[N][a & 0xffff] = uint8_t(v);
}
static CpuCore rows[2];
static GameEntry game{"f", nullptr, "fuzzgame", "Fuzz", "2026", "Nobody", nullptr, nullptr, nullptr, nullptr, 0};
// The texts are looked up in the game list: the game and a clone that falls back on it.
static GameEntry clone_game{"f", &game, "fuzzclone", "Fuzz 2", "2026", "Nobody", nullptr, nullptr, nullptr, nullptr, 0};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        make_fuzz_folder("fuzz_hiscore", "hi");
        rows[0] = rows[1] = m68k_cpu_core;
        rows[0].bus_read8 = read8<0>;
        rows[0].bus_write8 = write8<0>;
        rows[1].bus_read8 = read8<1>;
        rows[1].bus_write8 = write8<1>;
        cpu_run_state[0].core = &rows[0];
        cpu_run_state[1].core = &rows[1];
        cpu_count = 2;
        machine_state.game = &game;
        game_list[0] = &game;
        game_list[1] = &clone_game;
        return true;
    }();
    (void)ready;
    // The first byte says where the text ends and the ".hi" file begins.
    if (!size) return 0;
    size_t split = (size - 1) * data[0] / 255;
    data++;
    size--;
    // The text files are opened by bare names; the fuzzer's own paths stay relative to
    // where it started.
    static char *start_folder = getcwd(nullptr, 0);
    if (!start_folder || chdir(fuzz_folder.c_str()) != 0) std::abort();
    write_fuzz_file("hiscore.dat", data, split);
    write_fuzz_file("hi/fuzzgame.hi", data + split, size - split);

    read_score_table("fuzzgame");
    size_t total = 0;
    for (const HighScoreRange *r = high_score_ranges(); r; r = r->next) total += size_t(r->length);
    if (total <= 0x100000) {
        arm_score_guards();
        score_guards_ready();
        load_high_scores();
        save_high_scores();
    }
    release_score_table();

    // The same text as both text databases, read for the game and its clone.
    write_fuzz_file("history.dat", data, split);
    write_fuzz_file("zoltinfo.dat", data, split);
    static char texts[GAME_TEXT_SIZE];
    release_text_indexes();
    for (const GameEntry *g : {&game, &clone_game}) {
        load_game_texts(g, texts);
        if (!std::memchr(texts, 0, sizeof texts)) std::abort();  // the text ends inside its buffer
    }
    if (chdir(start_folder) != 0) std::abort();
    return 0;
}
