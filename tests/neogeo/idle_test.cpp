// Idle-loop skips: a read of the watched word from the idle loop suspends the reading
// CPU until its next interrupt and answers as the game's row says; any other read sees
// the memory.
#include "neogeo/board_machine.h"

namespace board_machine {
namespace {

uint32_t fake_pc;
uint32_t read_fake_pc() { return fake_pc; }

struct Idle : Board {
    CpuCore rows[2];
    uint8_t *program = nullptr, *sound = nullptr;
    void start(const char *name, int audio_rate = 44100) {
        TearDown();
        SetUp();
        machine_state.audio_rate = audio_rate;
        game = game_named(name);
        ASSERT_NE(game, nullptr) << name;
        program = add_region(REGION_CPU1, 0x100000);
        sound = add_region(REGION_SOUND_CPU, 0x40000);
        bring_up();
        for (int cpu = 0; cpu < 2; cpu++) {
            rows[cpu] = *cpu_run_state[cpu].core;
            rows[cpu].read_pc = read_fake_pc;
            cpu_run_state[cpu].core = &rows[cpu];
            change_cpu_suspend(cpu, 0, SUSPEND_RESET);
        }
    }
    static void put_ram_word(uint32_t address, uint16_t w) { std::memcpy(work_ram + (address - 0x100000), &w, 2); }
    int read_as(int cpu, uint32_t pc, uint32_t address, bool byte = false) {
        fake_pc = pc;
        active_cpu = cpu;
        load_cpu_memory_context(cpu);
        int v = cpu == 1 ? read_byte_bus16(address) : byte ? read_byte_bus24(address) : read_word_bus24(address);
        active_cpu = -1;
        return v;
    }
    bool waiting(int cpu) {
        const CpuSchedule &s = cpu_schedule[cpu];
        return (s.suspend_reasons & SUSPEND_TRIGGER) && s.awaited_trigger == -2000 + cpu;
    }
};

TEST_F(Idle, EachAnswerAtTheIdlePcAndPlainMemoryElsewhere) {
    struct Row {
        const char *game;
        uint32_t address, idle_pc;
        uint16_t word;      // in the watched word
        int answer;         // at the idle PC
        bool suspends;
        uint16_t after;     // the watched word afterwards
    } rows[] = {
        {"bstars", 0x10000a, 0x133c, 0x1234, 0x0000, true, 0x1234},
        {"cyberlip", 0x107bb4, 0x2218, 0x1234, 0x0f0f, true, 0x1234},
        {"kof98", 0x10a784, 0xa146, 0x1234, 0x0fff, true, 0x1234},
        {"puzzledp", 0x100000, 0x12f2, 0x1234, 0x0001, true, 0x1234},
        {"superspy", 0x10108c, 0x7ca, 0x1234, 0xffff, true, 0x1234},
        {"maglord", 0x100206, 0xb16a, 0xffff, 0x0000, true, 0xffff},
        {"trally", 0x100206, 0x1295c, 0x0000, 0xffff, true, 0x0000},
        {"minasan", 0x1000ca, 0x17766, 0x0000, 0xffff, true, 0xffff},
        {"wjammers", 0x10005a, 0x1362e, 0x8001, 0x0001, true, 0x8001},
        {"pulstar", 0x101000, 0x2052, 0x0005, 0xffff, false, 0x0005},
        {"pulstar", 0x101000, 0x2052, 0x0000, 0xffff, true, 0x0000},
        {"mahretsu", 0x1013b2, 0xf3ba, 0x1234, 0x0000, true, 0x1234},
        {"samsho", 0x100a76, 0xf84, 0x1234, 0xffff, true, 0x1234},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.game);
        start(r.game);
        put_ram_word(r.address, r.word);
        EXPECT_EQ(read_as(0, r.idle_pc + 2, r.address), r.word);  // another PC
        EXPECT_FALSE(waiting(0));
        EXPECT_EQ(read_as(0, r.idle_pc, r.address), r.answer);
        EXPECT_EQ(waiting(0), r.suspends);
        EXPECT_EQ(word_at(r.address), r.after);
        EXPECT_FALSE(waiting(1));
    }
    // a byte read gets its lane of the answer
    start("cyberlip");
    EXPECT_EQ(read_as(0, 0x2218, 0x107bb4, true), 0x0f);
}

TEST_F(Idle, Z80RowsSuspendOnlyTheZ80) {
    for (const char *name : {"puzzledp", "ssideki", "aof", "goalx3", "fatfury1", "mutnat", "maglord"}) {
        SCOPED_TRACE(name);
        start(name);
        struct { const char *game; uint32_t address, pc; } z80_rows[] = {
            {"puzzledp", 0xfeb1, 0x137}, {"ssideki", 0xfef3, 0x15a}, {"aof", 0xfef3, 0x143}, {"goalx3", 0xfeef, 0x143},
            {"fatfury1", 0xfeef, 0x143}, {"mutnat", 0xfeef, 0x143},  {"maglord", 0xfb91, 0xd487},
        };
        for (auto z : z80_rows) {
            if (std::strcmp(z.game, name)) continue;
            sound[z.address] = 0x5c;
            EXPECT_EQ(read_as(1, z.pc + 1, z.address), 0x5c);
            EXPECT_FALSE(waiting(1));
            EXPECT_EQ(read_as(1, z.pc, z.address), 0x5c);
            EXPECT_TRUE(waiting(1));
            EXPECT_FALSE(waiting(0));
        }
    }
}

TEST_F(Idle, PopbouncAnswersZeroRunningOnlyWhileTheSoundIsOff) {
    for (int rate : {44100, 0}) {
        SCOPED_TRACE(rate);
        start("popbounc", rate);
        put_ram_word(0x104fbc, 0x4321);
        EXPECT_EQ(read_as(0, 0x6b10, 0x104fbc), rate ? 0x4321 : 0);
        EXPECT_FALSE(waiting(0));
        put_ram_word(0x101008, 0x1111);
        EXPECT_EQ(read_as(0, 0x1196, 0x101008), 0xffff);  // its other row either way
        EXPECT_TRUE(waiting(0));
    }
}

TEST_F(Idle, GamesWithoutARowGetNoHandlerAndFatfury3ItsProgramWord) {
    start("joyjoy");
    put_ram_word(0x10000a, 0x1234);
    EXPECT_EQ(read_as(0, 0x133c, 0x10000a), 0x1234);  // bstars' row is not installed
    EXPECT_FALSE(waiting(0));
    start("fatfury3");
    uint16_t first;
    std::memcpy(&first, program, 2);
    EXPECT_EQ(first, 0x0010);
}

// nam1975's loop on the real 68000: TST.W abs.L reads at the idle PC, 6 bytes past
// the instruction's start; each pass waits for the next frame interrupt.
TEST_F(Idle, Nam1975sLoopWaitsForTheFrameOnTheReal68000) {
    game = game_named("nam1975");
    uint8_t *p = add_region(REGION_CPU1, 0x100000);
    add_region(REGION_SOUND_CPU, 0x40000);
    put_reset_vectors(p);
    put_words(p, 0x100, {0x4ef9, 0x0000, 0x0a10});  // jmp 0xa10
    put_words(p, 0xa10, {0x5279, 0x0010, 0x0100,    // 0xa10: addq.w #1, 0x100100
                         0x4a79, 0x0010, 0x12e0,    // 0xa16: tst.w 0x1012e0 (the idle PC 0xa1c follows)
                         0x60f2});                  // 0xa1c: bra.s 0xa10
    bring_up();
    run_frames(4);
    EXPECT_GE(word_at(0x100100), 3);
    EXPECT_LE(word_at(0x100100), 5);
}

}  // namespace
}  // namespace board_machine
