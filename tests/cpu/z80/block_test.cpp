// Repeating block instructions across slice boundaries, the port address of
// the block I/O instructions, and a sweep over every opcode of all six tables.
#include <gtest/gtest.h>

#include <random>

#include "z80_machine.h"

namespace {

class Z80Block : public Z80Machine {};

TEST_F(Z80Block, LdirEnteredWithFewCyclesLeftRestsOnItsEdByte) {
    load(0x1000, {0xed, 0xb0});
    z80_context.pc = 0x1000;
    z80_context.hl = 0x4000;
    z80_context.de = 0x5000;
    z80_context.bc = 3;
    ram[0x4000] = 1, ram[0x4001] = 2, ram[0x4002] = 3;
    // 26 = 16 for the fetch and 10 left: one byte moves, then 21 are taken for the next.
    EXPECT_EQ(z80_run_cycles(26), 26 + 16);
    EXPECT_EQ(z80_context.pc, 0x1000u);
    EXPECT_EQ(z80_context.prev_pc, 0x1000);
    EXPECT_EQ(z80_context.r, 4);
    EXPECT_EQ(z80_context.bc, 2u);
    EXPECT_EQ(ram[0x5000], 1);
    EXPECT_EQ(ram[0x5001], 0);
    // The next run starts the instruction over: 16 + 5 for the second byte, 16 for the
    // last, then 232 NOPs for the 927 cycles left.
    EXPECT_EQ(z80_run_cycles(964), 37 + 232 * 4);
    EXPECT_EQ(z80_context.bc, 0u);
    EXPECT_EQ(ram[0x5002], 3);
    EXPECT_EQ(z80_context.hl, 0x4003u);
}

TEST_F(Z80Block, RepeatsSplitOverSlicesMoveTheSameBytes) {
    // The same copy, in one long run and in short slices: same memory, same registers.
    auto prepare = [&] {
        SetUp();
        load(0x1000, {0x21, 0x00, 0x40, 0x11, 0x00, 0x60, 0x01, 0x00, 0x01, 0xed, 0xb0, 0x76});
        for (int i = 0; i < 0x100; i++) ram[0x4000 + i] = static_cast<uint8_t>(i ^ 0x5a);
        z80_context.pc = 0x1000;
    };
    prepare();
    z80_run_cycles(100000);
    Snapshot whole = take();
    prepare();
    for (int i = 0; i < 2000 && !z80_context.halted; i++) z80_run_cycles(i % 7 * 9 + 3);
    Snapshot sliced = take();
    EXPECT_EQ(std::vector<uint8_t>(sliced.ram.begin() + 0x6000, sliced.ram.begin() + 0x6100),
              std::vector<uint8_t>(whole.ram.begin() + 0x4000, whole.ram.begin() + 0x4100));
    EXPECT_EQ(sliced.c.bc, 0u);
    EXPECT_EQ(sliced.c.hl, whole.c.hl);
    EXPECT_EQ(sliced.c.de, whole.c.de);
    EXPECT_EQ(sliced.c.af & 0xff, whole.c.af & 0xff);
}

TEST_F(Z80Block, AHandlerThatEndsTheSliceStopsTheRepeatAtTheNextStep) {
    static int reads;
    reads = 0;
    active_memory.read_fn[30] = [](uint32_t offset) {
        reads++;
        z80_cycles_left = 0;
        return static_cast<int>(offset);
    };
    read_table[0x400] = 30;  // 4000-400F
    load(0x1000, {0xed, 0xb0});
    z80_context.pc = 0x1000;
    z80_context.hl = 0x4000;
    z80_context.de = 0x5000;
    z80_context.bc = 8;
    EXPECT_EQ(z80_run_cycles(10000), 10000);  // the handler set the counter to 0 during the first step
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(z80_context.pc, 0x1000u);
    EXPECT_EQ(z80_context.bc, 7u);
}

TEST_F(Z80Block, LongRepeats) {
    // LDIR with BC = 0 copies 64 KB; INIR with B = 0 performs 256 steps. The budget
    // must stay above 0 until the last step has been charged: more than 21 per step.
    load(0x1000, {0xed, 0xb0, 0x76});
    z80_context.pc = 0x1000;
    z80_context.hl = 0x2000;
    z80_context.de = 0x2000;
    z80_context.bc = 0;
    z80_run_cycles(21 * 65536 + 1);
    EXPECT_EQ(z80_context.bc, 0u);
    EXPECT_EQ(z80_context.pc, 0x1002u);
    EXPECT_EQ(z80_context.halted, 1);

    SetUp();
    load(0x1000, {0xed, 0xb2, 0x76});
    z80_context.pc = 0x1000;
    z80_context.hl = 0x8000;
    z80_context.bc = 0x0010;
    z80_run_cycles(21 * 256 + 1);
    EXPECT_EQ(z80_context.bc, 0x0010u);
    EXPECT_EQ(z80_context.hl, 0x8100u);
    EXPECT_EQ(z80_context.af & 0xff, 0x42u);
    EXPECT_EQ(port_log.size(), 256u);
    EXPECT_EQ(port_log.front().port, 0xff10u);  // B already decremented
    EXPECT_EQ(port_log.back().port, 0x0010u);
}

// INI and IND address the port with B after its decrement; OUTI and OUTD with B before it.
TEST_F(Z80Block, BlockIoPutsBOnThePortAddress) {
    struct Row {
        uint8_t op;
        PortAccess access;
    } rows[] = {
        {0xa2, {0x0410, 0, false}}, {0xaa, {0x0410, 0, false}}, {0xb2, {0x0410, 0, false}},
        {0xba, {0x0410, 0, false}}, {0xa3, {0x0510, 0x77, true}}, {0xab, {0x0510, 0x77, true}},
        {0xb3, {0x0510, 0x77, true}}, {0xbb, {0x0510, 0x77, true}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.op);
        SetUp();
        load(0x1000, {0xed, r.op});
        z80_context.pc = 0x1000;
        z80_context.bc = 0x0510;
        z80_context.hl = 0x8000;
        ram[0x8000] = 0x77;
        z80_run_cycles(1);
        ASSERT_FALSE(port_log.empty());
        EXPECT_EQ(port_log.front(), r.access);
    }
}

// Every opcode of the six tables runs from a random state without a fault
// (the sanitizer build checks the accesses), with handler-mapped pages and
// port entries without handlers on the way.
TEST_F(Z80Block, EveryOpcodeOfEveryTableRuns) {
    std::mt19937 rng(2026);
    active_memory.read_fn[40] = [](uint32_t offset) { return static_cast<int>(offset * 3); };
    active_memory.write_fn[40] = [](uint32_t, uint32_t) {};
    for (int page = 0xc00; page < 0xd00; page++) read_table[page] = write_table[page] = 40;
    PortRange no_handler[] = {{0, 0xffff, nullptr, nullptr}, {MAP_END, MAP_END, nullptr, nullptr}};
    const std::vector<std::vector<uint8_t>> prefixes = {{}, {0xcb}, {0xdd}, {0xfd}, {0xed}, {0xdd, 0xcb}, {0xfd, 0xcb}};
    for (const auto &prefix : prefixes)
        for (int op = 0; op < 256; op++)
            for (int round = 0; round < 4; round++) {
                SCOPED_TRACE(std::to_string(prefix.size()) + " " + std::to_string(op));
                for (uint32_t a = 0x1000; a < 0x1010; a++) ram[a] = static_cast<uint8_t>(rng());
                std::vector<uint8_t> code = prefix;
                if (prefix.size() == 2) code.push_back(static_cast<uint8_t>(rng()));  // d
                code.push_back(static_cast<uint8_t>(op));
                load(0x1000, code);
                Z80Context &c = z80_context;
                c.pc = 0x1000;
                c.af = rng() & 0xffff, c.bc = rng() & 0xffff, c.de = rng() & 0xffff, c.hl = rng() & 0xffff;
                c.ix = rng() & 0xffff, c.iy = rng() & 0xffff, c.sp = rng() & 0xffff;
                c.iff1 = rng() & 1, c.iff2 = rng() & 1, c.im = static_cast<uint8_t>(rng() % 3);
                c.irq_line = rng() & 1;
                c.halted = 0;
                active_memory.port_read_map = (round & 1) ? no_handler : in_map;
                active_memory.port_write_map = (round & 1) ? no_handler : out_map;
                int ran = z80_run_cycles(static_cast<int>(rng() % 64));
                EXPECT_GE(ran, 4);
                EXPECT_LT(c.pc | c.sp | c.af | c.bc | c.de | c.hl | c.ix | c.iy, 0x10000u);
                port_log.clear();
            }
}

}  // namespace
