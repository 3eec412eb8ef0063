// The Neo-Geo board with both real CPU cores, in this process: regions filled from
// the synthetic set's images (or by the test), the memory system built from the real
// setup, the game's init, then frames run until the test has seen enough.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "machine/timer.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "input/inptport.h"
#include "input/input.h"
#include "rom/romload.h"
#include "sound/sound.h"
#include "support/doubles.h"

namespace board_machine {

inline std::vector<uint8_t> image(const std::string &name) {
    std::ifstream in(std::string(NEOGEO_SYNTHETIC_DIR) + "/images/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

inline const GameEntry *game_named(const char *name) {
    for (int i = 0; game_list[i]; i++)
        if (!std::strcmp(game_list[i]->short_name, name)) return game_list[i];
    return nullptr;
}

inline int frames_left;

// The device's clock of every board test: its calendar starts on a leap day, a Tuesday,
// and stands still (nothing here moves the device clock on).
inline const bool clock_set = [] { return setenv("HANDHELD_CLOCK", "2028-02-29 23:59:07", 1) == 0; }();

class Board : public ::testing::Test {
protected:
    const GameEntry *game = game_named("joyjoy");
    std::string program = "cart.rom";
    std::string bios = "neo-geo.rom";
    uint32_t program_size = 0x100000;

    void SetUp() override {
        reset_doubles();
        for (int i = 0; i < MAX_REGIONS; i++) {
            machine_state.region_base[i] = nullptr;
            machine_state.region_size[i] = 0;
            machine_state.region_kind[i] = 0;
        }
        machine_state.audio_rate = 44100;
        card_manager_request = 0;
        backup_ram_locked = 0;
    }
    void TearDown() override {
        std::free(machine_state.input_fields);
        std::free(machine_state.input_defaults);
        machine_state.input_fields = machine_state.input_defaults = nullptr;
        release_input_codes();
        board_video_close();  // the work RAM too
        release_memory_tables();
        for (int i = 0; i < MAX_REGIONS; i++) {
            release_region_pages(machine_state.region_base[i], machine_state.region_size[i]);
            machine_state.region_base[i] = nullptr;
            machine_state.region_size[i] = 0;
            machine_state.region_kind[i] = 0;
        }
        machine_state.audio_rate = 0;
    }

    uint8_t *add_region(uint32_t kind, uint32_t size, const std::vector<uint8_t> &bytes = {}, uint32_t at = 0) {
        int slot = 0;
        while (machine_state.region_base[slot]) slot++;
        uint8_t *base = allocate_region_pages(size);
        machine_state.region_base[slot] = base;
        machine_state.region_size[slot] = size;
        machine_state.region_kind[slot] = kind;
        if (!bytes.empty()) std::memcpy(base + at, bytes.data(), std::min<size_t>(bytes.size(), size - at));
        return base;
    }
    uint8_t *region(uint32_t kind) { return region_base_of(kind); }

    // The joyjoy layout, filled from the synthetic images.
    void load_synthetic_set() {
        add_region(REGION_CPU1, program_size, image(program));
        uint8_t *fix = add_region(REGION_GFX1, 0x40000, image("fix.rom"));
        std::vector<uint8_t> board_fix = image("ng-sfix.rom");
        std::memcpy(fix + 0x20000, board_fix.data(), std::min<size_t>(board_fix.size(), 0x20000));
        add_region(REGION_USER1, 0x20000, image(bios));
        uint8_t *sound = add_region(REGION_SOUND_CPU, 0x40000, image("ng-sm1.rom"));
        std::vector<uint8_t> m1 = image("sound.rom");
        std::memcpy(sound, m1.data(), m1.size());
        if (machine_state.audio_rate) {
            add_region(REGION_SOUND_ONLY | REGION_SOUND1, 0x80000, image("adpcm_a.rom"));
            add_region(REGION_SOUND_ONLY | REGION_SOUND2, 0x80000, image("adpcm_b.rom"));
        }
        add_region(REGION_GFX2, 0x100000, image("sprites.rom"));
    }

    // Binds the cores, builds the memory system, runs the game's init and opens the
    // video memory (nothing is drawn: there is no display).
    void bring_up() {
        machine_state.game = current_game = game;
        machine_state.setup = current_setup = game->setup;
        // the ports at their defaults: Europe, arcade, nothing held
        ASSERT_EQ(allocate_input_codes(), 0);
        machine_state.input_fields = build_input_bindings(game->input_template);
        machine_state.input_defaults = build_input_bindings(game->input_template);
        recompute_port_values();
        bind_cpu_cores();
        ASSERT_NE(build_memory_lookup_tables(), 0);
        if (game->game_init) game->game_init();
        ASSERT_EQ(board_video_open(), 0);
    }

    // Runs whole frames (the first machine start included), the sound chain open.
    void run_frames(int n) {
        frames_left = n;
        doubles.frame_ui = [] { return --frames_left <= 0 ? 1 : 0; };
        ASSERT_EQ(open_audio_chain(), 0);
        drive_cpu_slices();
        close_audio_chain();
    }

    // The 68000's view of work RAM and backup RAM.
    static int byte_at(uint32_t address) {
        const uint8_t *ram = address >= 0xd00000 ? backup_ram + (address - 0xd00000) : work_ram + (address - 0x100000);
        return ram[(address & 1) ? -1 : 1];
    }
    static int word_at(uint32_t address) { return byte_at(address) << 8 | byte_at(address + 1); }
    static uint32_t long_at(uint32_t address) { return uint32_t(word_at(address)) << 16 | word_at(address + 2); }
};

// The results record of the synthetic cartridge (tests/fixtures/neogeo/board.inc).
constexpr uint32_t RESULTS = 0x100100;
enum ResultOffset : uint32_t {
    R_MAGIC = 0x00, R_FRAMES = 0x04, R_BOOTS = 0x08, R_SETTINGS = 0x0a, R_BIOS_STATUS = 0x0c,
    R_REPLY_PORT = 0x0e, R_SENT = 0x10, R_ANSWERED = 0x12, R_UNANSWERED = 0x14, R_LAST_COMMAND = 0x16,
    R_CALENDAR_FIRST = 0x18, R_CALENDAR = 0x1e, R_PREVIOUS_FRAMES = 0x24, R_LOCK = 0x28, R_CARD = 0x2a,
    R_CARD_COUNT = 0x2c, R_KEYS = 0x2e, R_FAILED_AT = 0x30, R_EXCEPTION = 0x34,
};
constexpr int BOOT_NORMAL = 1, BOOT_CARD_MANAGER = 2;

}  // namespace board_machine

namespace board_machine {

// 68000 words into a region in host order, from byte offset `at`.
inline void put_words(uint8_t *region, uint32_t at, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
        std::memcpy(region + at, &w, 2);
        at += 2;
    }
}
inline void put_bytes(uint8_t *region, uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) region[at++] = b;
}
// A 68000 program region whose reset vectors start it at 0x100.
inline void put_reset_vectors(uint8_t *program) { put_words(program, 0, {0x0010, 0xf300, 0x0000, 0x0100}); }

// The pending timers as (callback, parameter) in firing order.
inline std::vector<std::pair<void (*)(int), int>> pending_timers() {
    std::vector<std::pair<void (*)(int), int>> v;
    for (Timer *t = active_timers; t; t = t->next)
        if (t->on_fire) v.push_back({t->on_fire, t->fire_arg});
    return v;
}

}  // namespace board_machine
