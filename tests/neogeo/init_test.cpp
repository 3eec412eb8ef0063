// Game start and machine reset: the sprite region's shuffle, the banks, the BIOS's
// kind with its patches, the settings and boot words, and the calendar at reset.
#include <numeric>

#include "neogeo/board_machine.h"

namespace board_machine {
namespace {

std::vector<uint8_t> shuffled(int n, int passes = 1) {
    std::vector<uint8_t> b(n);
    std::iota(b.begin(), b.end(), 0);
    for (int i = 0; i < passes; i++) perfect_shuffle_bytes(b.data(), n);
    return b;
}

TEST(PerfectShuffle, InterleavesTheTwoHalves) {
    EXPECT_EQ(shuffled(2), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(shuffled(6), (std::vector<uint8_t>{0, 3, 1, 4, 2, 5}));
    EXPECT_EQ(shuffled(8), (std::vector<uint8_t>{0, 4, 1, 5, 2, 6, 3, 7}));
    EXPECT_EQ(shuffled(12), (std::vector<uint8_t>{0, 6, 1, 7, 2, 8, 3, 9, 4, 10, 5, 11}));
    // two passes interleave the four quarters byte by byte
    for (int n : {16, 24, 0x300}) {
        std::vector<uint8_t> twice = shuffled(n, 2);
        for (int i = 0; i < n / 4; i++)
            for (int k = 0; k < 4; k++) ASSERT_EQ(twice[4 * i + k], uint8_t(k * (n / 4) + i)) << n << " " << i;
    }
}

TEST(PerfectShuffleDeathTest, RefusesALengthItCannotHalve) {
    EXPECT_EXIT(shuffled(10), ::testing::ExitedWithCode(1), "");
}

struct Init : Board {
    uint8_t *bios_region = nullptr;
    void add_bios(bool first_kind) {
        add_region(REGION_CPU1, 0x100000);
        add_region(REGION_SOUND_CPU, 0x40000);
        bios_region = add_region(REGION_USER1, 0x20000);
        if (first_kind) put_words(bios_region, 0x11b00, {0x4eba});
    }
    uint16_t bios_word(uint32_t offset) {
        uint16_t w;
        std::memcpy(&w, bios_region + offset, 2);
        return w;
    }
};

TEST_F(Init, EachKindOfBiosGetsItsOwnPatchesAndBootWord) {
    struct Kind {
        bool first;
        uint32_t jump;
        uint16_t target;
        std::vector<uint32_t> nops;
        uint32_t other_jump;
    } kinds[] = {
        {true, 0x11b16, 0x1b6a, {0x11b00, 0x11b02, 0x11c14, 0x11c16, 0x11c1c, 0x11c1e, 0x11c62, 0x11c64}, 0x10c40},
        {false, 0x10c40, 0x0c94, {0x10c2a, 0x10c2c, 0x10d3e, 0x10d40, 0x10d46, 0x10d48, 0x10d8c, 0x10d8e}, 0x11b16},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.first ? "first kind" : "second kind");
        TearDown();
        SetUp();
        add_bios(k.first);
        bring_up();
        EXPECT_EQ(bios_second_kind, k.first ? 0 : 1);
        EXPECT_EQ(bios_word(k.jump), 0x4ef9);
        EXPECT_EQ(bios_word(k.jump + 2), 0x00c1);
        EXPECT_EQ(bios_word(k.jump + 4), k.target);
        for (uint32_t at : k.nops) EXPECT_EQ(bios_word(at), 0x4e71) << std::hex << at;
        EXPECT_EQ(bios_word(k.other_jump), 0);
        EXPECT_EQ(bios_word(k.other_jump + 4), 0);
        // The boot word sits in the kind's own jump: the card manager once when asked.
        card_manager_request = 1;
        std::vector<uint16_t> boot_words;
        for (int reset = 0; reset < 3; reset++) {
            board_reset();
            boot_words.push_back(bios_word(k.jump + 4));
            EXPECT_EQ(bios_word(k.other_jump + 4), 0);
        }
        EXPECT_EQ(boot_words, (std::vector<uint16_t>{0x500a, k.target, k.target}));
        EXPECT_EQ(card_manager_request, 0);
    }
}

TEST_F(Init, SettingsWordComesFromTerritoryAndMachineMode) {
    add_bios(true);
    bring_up();
    struct Row { int port5; uint16_t word; } rows[] = {
        {0x06, 0x8002},  // the defaults: Europe, arcade
        {0x00, 0x0000},  // Japan, home
        {0x05, 0x8001},  // USA, arcade
        {0xfb, 0x0003},  // other bits do not count
    };
    for (const Row &r : rows) {
        input_port_state.value[5] = static_cast<uint16_t>(r.port5);
        board_reset();
        EXPECT_EQ(bios_word(0x400), r.word) << r.port5;
    }
}

TEST_F(Init, ResetClearsWorkRamAndSetsTheCalendarFromTheLocalTime) {
    add_bios(true);
    bring_up();
    work_ram[0x1234] = 0x55;
    calendar_state.frame_count = 17;
    board_reset();
    EXPECT_EQ(work_ram[0x1234], 0);
    const CalendarState &c = calendar_state;
    // 23:59:07 on Tuesday 29 February 2028
    EXPECT_EQ(c.hours, 0x23);
    EXPECT_EQ(c.minutes, 0x59);
    EXPECT_EQ(c.seconds, 0x07);
    EXPECT_EQ(c.day, 0x29);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.year, 0x28);
    EXPECT_EQ(c.weekday, 2);
    EXPECT_EQ(c.frame_count, 17);  // left as it was
}

TEST_F(Init, BanksOfBothCpus) {
    struct Row { uint32_t size; uint32_t bank4; } rows[] = {{0x100000, 0}, {0x200000, 0x100000}, {0x500000, 0x100000}};
    for (const Row &r : rows) {
        TearDown();
        SetUp();
        uint8_t *program = add_region(REGION_CPU1, r.size);
        uint8_t *bios = add_region(REGION_USER1, 0x20000);
        uint8_t *sound = add_region(REGION_SOUND_CPU, 0x40000);
        bring_up();
        EXPECT_EQ(active_memory.bank_base[1], work_ram);
        EXPECT_EQ(active_memory.bank_base[3], bios);
        EXPECT_EQ(active_memory.bank_base[4], program + r.bank4) << std::hex << r.size;
        EXPECT_EQ(active_memory.bank_base[5], sound + 0x8000);
        EXPECT_EQ(active_memory.bank_base[6], sound + 0xc000);
        EXPECT_EQ(active_memory.bank_base[7], sound + 0xe000);
        EXPECT_EQ(active_memory.bank_base[8], sound + 0xf000);
    }
}

// A program region of 1.5 MB: bank 4 shows its last half megabyte, which repeats
// in the rest of the bank, also to code running there.
TEST_F(Init, ABankNeverReachesPastAShortProgramRegion) {
    uint8_t *program = add_region(REGION_CPU1, 0x180000);
    add_region(REGION_SOUND_CPU, 0x40000);
    put_reset_vectors(program);
    put_words(program, 0x100, {0x4ef9, 0x0028, 0x0100});         // jmp 0x280100: bank 4's repeat
    put_words(program, 0x100100, {0x3039, 0x002f, 0xfffe,        // move.w 0x2ffffe, d0
                                  0x33c0, 0x0010, 0x0000,        // move.w d0, 0x100000
                                  0x33fc, 0x0001, 0x002f, 0xfff0,  // move.w #1, 0x2ffff0 (bank select)
                                  0x3039, 0x002f, 0xfffe,        // move.w 0x2ffffe, d0
                                  0x33c0, 0x0010, 0x0002,        // move.w d0, 0x100002
                                  0x60fe});
    put_words(program, 0x17fffe, {0xbeef});
    bring_up();
    run_frames(1);
    EXPECT_EQ(word_at(0x100000), 0xbeef);
    EXPECT_EQ(word_at(0x100002), 0xbeef);
    uint8_t *bank = active_memory.bank_base[4];
    EXPECT_TRUE(bank < program || bank >= program + 0x180000);  // a padded copy, not the region
}

// Code running in bank 4 follows a switch of the bank under it.
TEST_F(Init, CodeInBank4FollowsTheBankSelect) {
    uint8_t *program = add_region(REGION_CPU1, 0x300000);
    add_region(REGION_SOUND_CPU, 0x40000);
    put_reset_vectors(program);
    put_words(program, 0x100, {0x4ef9, 0x0020, 0x0100});            // jmp 0x200100
    put_words(program, 0x100100, {0x33fc, 0x0001, 0x002f, 0xfff0,   // move.w #1, 0x2ffff0: the third megabyte
                                  0x33fc, 0x1111, 0x0010, 0x0000,   // (not reached) move.w #0x1111, 0x100000
                                  0x60fe});
    put_words(program, 0x200108, {0x33fc, 0x2222, 0x0010, 0x0000,   // move.w #0x2222, 0x100000
                                  0x60fe});
    bring_up();
    run_frames(1);
    EXPECT_EQ(word_at(0x100000), 0x2222);
    EXPECT_EQ(active_memory.bank_base[4], program + 0x200000);
}

// The synthetic BIOS of each kind on the real 68000: the patched start reaches the
// game, or the card manager once after a request.
TEST_F(Init, SyntheticBiosOfEachKindStartsTheGameOrTheCardManager) {
    struct Row { const char *bios; int request; int status; } rows[] = {
        {"neo-geo.rom", 0, BOOT_NORMAL}, {"neo-geo.rom", 1, BOOT_CARD_MANAGER},
        {"bios2.rom", 0, BOOT_NORMAL}, {"bios2.rom", 1, BOOT_CARD_MANAGER},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.bios) + (r.request ? " card manager" : ""));
        TearDown();
        SetUp();
        bios = r.bios;
        load_synthetic_set();
        bring_up();
        card_manager_request = r.request;
        run_frames(3);
        EXPECT_EQ(word_at(RESULTS + R_BIOS_STATUS), r.status);
        EXPECT_EQ(long_at(RESULTS + R_MAGIC), 0x53594e54u);
        EXPECT_EQ(card_manager_request, 0);
    }
}

}  // namespace
}  // namespace board_machine

namespace board_machine {
namespace {

// The eight early sets load each sprite file plainly; their init interleaves the four
// quarters of the region.
TEST_F(Init, TheInterleavedInitReordersTheSpriteRegion) {
    game = game_named("ridhero");
    add_region(REGION_CPU1, 0x100000);
    add_region(REGION_SOUND_CPU, 0x40000);
    uint8_t *sprites = add_region(REGION_GFX2, 0x200000);
    for (uint32_t i = 0; i < 0x200000; i++) sprites[i] = static_cast<uint8_t>(i / 0x80000 * 0x40 + i % 0x40);
    bring_up();
    for (uint32_t i = 0; i < 64; i++)
        for (uint32_t k = 0; k < 4; k++) ASSERT_EQ(sprites[4 * i + k], k * 0x40 + i) << i << " " << k;
}

}  // namespace
}  // namespace board_machine
