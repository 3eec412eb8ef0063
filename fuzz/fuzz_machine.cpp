// fuzz-libs: emu_ui_double emu_framework platform emu_framework handheld emu_framework_doubles
// Arbitrary bytes as the cartridge of a Neo-Geo game over the synthetic BIOS: the
// program, Z80, fix, sample and sprite files of joyjoy's set, loaded as the program
// loads them and run as the whole machine for a few frames, headless, with sound.
// The in-game interface is the tests' double: no notice waits, and the run ends
// after its frames. A hang is caught by the per-input time limit (-timeout, whose
// default here is short).
//
// The input: seven 32-bit little-endian lengths, one per file in the order of
// `files`, then the files' bytes in that order. A length is cut to the file's place
// in the set (its slot in joyjoy's ROM list: 1 MB of program, 256 KB of Z80, 128 KB
// of fix, 512 KB for each sample and sprite file), and a file runs short at the
// input's end; a file of length 0 is missing.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "handheld/audiokit.h"
#include "handheld/device.h"
#include "handheld/files.h"
#include "handheld/window.h"
#include "machine/driver.h"
#include "platform/entry.h"
#include "rom/romload.h"
#include "settings/settings.h"
#include "support/doubles.h"

static const char *const files[] = {"joy_p1.rom", "joy_m1.rom", "joy_s1.rom", "joy_v1.rom",
                                    "joy_v2.rom", "joy_c1.rom", "joy_c2.rom"};
constexpr int FILES = sizeof files / sizeof files[0];
constexpr int FRAMES = 4;

static int game_index = -1;
static size_t places[FILES];  // each file's slot in the set
static int frames_left;
static GameSettings defaults;  // those of a folder without settings files, sound on

// The flags as given, with a short time limit first unless one is given: a run
// of a few frames takes well under a second, a hang forever.
static void default_time_limit(int *argc, char ***argv) {
    for (int i = 1; i < *argc; i++)
        if (!std::strncmp((*argv)[i], "-timeout=", 9)) return;
    static std::vector<char *> args;
    static char limit[] = "-timeout=10";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, limit);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    default_time_limit(argc, argv);
    make_fuzz_folder("fuzz_machine", "roms/joyjoy");
    std::filesystem::copy(std::string(NEOGEO_SYNTHETIC_DIR) + "/folder/roms/neogeo", fuzz_folder + "roms/neogeo");
    setenv("HANDHELD_HEADLESS", "1", 1);
    setenv("HANDHELD_WINDOWS", fuzz_folder.c_str(), 1);
    handheld_start();
    if (!create_main_window(nullptr, SW_SHOW)) std::abort();
    for (int i = 0; game_list[i]; i++)
        if (!std::strcmp(game_list[i]->short_name, "joyjoy")) game_index = i;
    if (game_index < 0) std::abort();
    for (int i = 0; i < FILES; i++) {
        for (const RomEntry *e = game_list[game_index]->rom_list; e->name || e->offset || e->length; e++)
            if (e->name && !std::strcmp(e->name, files[i])) places[i] = e->length & ROM_LENGTH_MASK;
        if (!places[i]) std::abort();
    }
    const std::wstring folder = widen(fuzz_folder.c_str());
    load_game_settings(L"joyjoy", folder.c_str(), &defaults);
    defaults.sound_enabled = 1;
    defaults.frequency = 0;
    return 0;
}

// What a run writes (backup RAM, the memory card, input settings, high scores) goes
// before the next, so each input runs as the first run in its folder.
static void clear_written_files() {
    for (const char *folder : {"nvram", "memcard", "config", "hi", "screenshots"}) {
        std::filesystem::remove_all(fuzz_folder + folder);
        std::filesystem::create_directory(fuzz_folder + folder);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t at = 4 * FILES;
    for (int i = 0; i < FILES; i++) {
        const std::string path = std::string("roms/joyjoy/") + files[i];
        std::filesystem::remove(fuzz_folder + path);
        if (size < at) continue;
        const uint8_t *field = data + 4 * i;
        size_t length = field[0] | field[1] << 8 | field[2] << 16 | static_cast<size_t>(field[3]) << 24;
        if (length > places[i]) length = places[i];
        if (length > size - at) length = size - at;
        if (length) write_fuzz_file(path, data + at, length);
        at += length;
    }
    clear_written_files();

    reset_doubles();
    frames_left = FRAMES;
    doubles.frame_ui = [] { return --frames_left <= 0 ? 1 : 0; };
    game_settings = defaults;
    play_game_by_index(game_index);
    // The process would end here; the next run opens the sound device afresh.
    audio_kit_reset();
    return 0;
}
