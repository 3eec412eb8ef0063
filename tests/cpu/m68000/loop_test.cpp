// Reset, the execute loop's cycle accounting, STOP, interrupts and the
// register interface.
#include <cstring>

#include "machine/cpuexec.h"
#include "cpu/m68000/machine.h"

namespace m68k_test {
namespace {

constexpr uint16_t NOP = 0x4e71;

class Loop : public M68kMachine {};

TEST_F(Loop, ResetLoadsStackAndPcAndKeepsTheRest) {
    m68k.data_regs[3] = 0x12345678;
    m68k.usp = 0xabcd;
    m68k.s_flag = 0;
    m68k.address_regs[7] = 0x4444;
    m68k.int_mask = 0;
    boot(0x2468, 0x7ff0);
    EXPECT_EQ(m68k.address_regs[7], 0x7ff0u);
    EXPECT_EQ(m68k_fetch_pc(), 0x2468u);
    EXPECT_EQ(m68k_get_sr() & 0xff00, 0x2700u);
    EXPECT_EQ(m68k.data_regs[3], 0x12345678u);
    EXPECT_EQ(m68k.usp, 0xabcdu);  // S was set directly: A7 was not saved
    EXPECT_EQ(m68k.cycles_left, 0);
    // A second reset keeps the table.
    const M68kHandler marker = m68k_jump_table[0x4afc];
    m68k_jump_table[0x4afc] = nullptr;
    boot();
    EXPECT_EQ(m68k_jump_table[0x4afc], nullptr);
    m68k_jump_table[0x4afc] = marker;
}

TEST_F(Loop, BudgetOwedCyclesAndOverrun) {
    struct Row { int budget, owed, result, nops_run; } rows[] = {
        {8, 0, 8, 2}, {9, 0, 12, 3}, {1, 0, 4, 1}, {0, 0, 4, 1}, {10, 20, 24, 1}, {30, 20, 32, 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.budget * 100 + r.owed);
        start({NOP, NOP, NOP, NOP, NOP, NOP, NOP, NOP});
        m68k.owed_cycles = r.owed;
        EXPECT_EQ(m68k_cpu_core.run_cycles(r.budget), r.result);
        EXPECT_EQ(m68k_fetch_pc(), PROGRAM + 2 * static_cast<uint32_t>(r.nops_run));
        EXPECT_EQ(m68k.owed_cycles, 0);
        EXPECT_EQ(m68k.previous_pc, m68k.pc);
    }
}

TEST_F(Loop, ExceptionTimeOwedDuringTheLoopIsTakenOffAtItsEnd) {
    start({0x4e40, NOP});  // TRAP #0
    EXPECT_EQ(m68k_cpu_core.run_cycles(4), 34 + 4);  // TRAP charges nothing itself, then one NOP
    EXPECT_EQ(m68k.owed_cycles, 0);
}

TEST_F(Loop, StopEndsTheCallAndWaitsForAnInterrupt) {
    start({0x4e72, 0x2000, NOP});  // STOP #$2000
    EXPECT_EQ(m68k_cpu_core.run_cycles(100), 100);
    EXPECT_EQ(m68k.stopped, 1u);
    EXPECT_EQ(m68k_get_sr(), 0x2000u);
    m68k.owed_cycles = 5;
    EXPECT_EQ(m68k_cpu_core.run_cycles(50), 50);
    EXPECT_EQ(m68k.cycles_left, 0);
    EXPECT_EQ(m68k.owed_cycles, 5);
    EXPECT_EQ(m68k_fetch_pc(), PROGRAM + 4);
    interrupt_cpu_with_value(0, nullptr, 1);
    EXPECT_EQ(m68k.stopped, 0u);
    EXPECT_EQ(m68k_fetch_pc(), vector_target(25));
    EXPECT_EQ(r32(m68k.address_regs[7] + 2), PROGRAM + 4);  // the instruction after STOP
    EXPECT_EQ(m68k_cpu_core.run_cycles(1), 5 + 44 + 4);     // owed, interrupt, NOP
}

TEST_F(Loop, StopWithAnAllowedPendingLevelTakesItAtOnce) {
    struct Row { uint16_t sr; bool stays; } rows[] = {{0x2000, false}, {0x2700, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sr);
        start({0x4e72, r.sr, NOP});
        m68k_cpu_core.drive_irq(1, 1);  // mask 7: pending only
        m68k_cpu_core.run_cycles(10);
        EXPECT_EQ(m68k.stopped != 0, r.stays);
        EXPECT_EQ(m68k_fetch_pc(), r.stays ? PROGRAM + 4 : vector_target(25));
        m68k_cpu_core.drive_irq(1, 0);
    }
    start({0x4e72, 0x2700, NOP});
    m68k_cpu_core.run_cycles(10);
    m68k_cpu_core.drive_irq(7, 1);
    EXPECT_EQ(m68k.stopped, 0u);
    EXPECT_EQ(m68k_fetch_pc(), vector_target(31));
}

// Every mask against every level, raised through the framework (held until
// the core acknowledges it, autovector).
TEST_F(Loop, InterruptMaskAgainstLevel) {
    for (int user = 0; user <= 1; user++) {
        for (uint32_t mask = 0; mask < 8; mask++) {
            for (int level = 1; level <= 7; level++) {
                SCOPED_TRACE(testing::Message() << "user " << user << " mask " << mask << " level " << level);
                const uint32_t sr = (user ? 0 : 0x2000) | mask << 8 | 0x1f;
                start({NOP}, sr);
                m68k.usp = 0x6000;
                if (user) m68k.address_regs[7] = 0x6000, m68k.isp = STACK;
                const bool taken = level == 7 || static_cast<uint32_t>(level) > mask;
                interrupt_cpu_with_value(0, nullptr, level);
                EXPECT_EQ(irq_line_state[0][level], taken ? IRQ_CLEAR : IRQ_HOLD);
                if (!taken) {
                    EXPECT_EQ(m68k_fetch_pc(), PROGRAM);
                    EXPECT_EQ(m68k.owed_cycles, 0);
                    EXPECT_EQ(m68k.pending_level, static_cast<uint32_t>(level));
                    continue;
                }
                EXPECT_EQ(m68k_fetch_pc(), vector_target(24 + level));
                EXPECT_EQ(m68k.owed_cycles, 44);
                EXPECT_EQ(m68k_get_sr(), 0x2000u | static_cast<uint32_t>(level) << 8 | 0x1f);
                EXPECT_EQ(m68k.address_regs[7], STACK - 6);
                EXPECT_EQ(r16(STACK - 6), sr);
                EXPECT_EQ(r32(STACK - 4), PROGRAM);
                if (user) {
                    EXPECT_EQ(m68k.usp, 0x6000u);
                }
            }
        }
    }
}

TEST_F(Loop, AcknowledgeAnswersChooseTheVector) {
    static int answer;
    struct Row { int answer; int vector; int owed; } rows[] = {
        {-1, 24 + 4, 44}, {-2, 24, 44}, {0x40, 0x40, 4}, {2, 2, 50}, {0, -1, 0}, {1, -1, 0}, {256, -1, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.answer);
        start({NOP}, 0x2000);
        answer = r.answer;
        m68k_cpu_core.install_ack_hook([](int) { return answer; });
        m68k_cpu_core.drive_irq(4, 1);
        EXPECT_EQ(m68k_fetch_pc(), r.vector < 0 ? PROGRAM : vector_target(r.vector));
        EXPECT_EQ(m68k.owed_cycles, r.owed);
        EXPECT_EQ(m68k.int_mask, r.vector < 0 ? 0u : 4u);
        m68k_cpu_core.drive_irq(4, 0);
    }
    // A vector whose table entry is 0 goes through vector 15.
    start({NOP}, 0x2000);
    w32(4 * 28, 0);
    m68k_cpu_core.install_ack_hook(nullptr);
    m68k_cpu_core.drive_irq(4, 1);
    EXPECT_EQ(m68k_fetch_pc(), vector_target(15));
    EXPECT_EQ(m68k.owed_cycles, 44);
}

TEST_F(Loop, LevelSevenIsTakenOnItsRisingEdge) {
    start({NOP}, 0x2700);
    m68k_cpu_core.drive_irq(7, 1);
    EXPECT_EQ(m68k.address_regs[7], STACK - 6);
    m68k_cpu_core.drive_irq(7, 1);
    EXPECT_EQ(m68k.address_regs[7], STACK - 6);
    m68k_cpu_core.drive_irq(7, 0);
    m68k_cpu_core.drive_nmi(1);
    EXPECT_EQ(m68k.address_regs[7], STACK - 12);
}

TEST_F(Loop, LoweringTheMaskTakesThePendingLevel) {
    struct Row { std::vector<uint16_t> program; uint32_t stacked_pc; } rows[] = {
        {{0x46fc, 0x2200}, PROGRAM + 4},  // MOVE #$2200,SR
        {{0x027c, 0xfaff}, PROGRAM + 4},  // ANDI #$faff,SR
    };
    for (const Row &r : rows) {
        load(PROGRAM, {r.program[0], r.program[1]});
        boot();
        m68k_load_sr(0x2300);
        m68k_cpu_core.drive_irq(3, 1);
        EXPECT_EQ(m68k_fetch_pc(), PROGRAM);
        step();
        EXPECT_EQ(m68k_fetch_pc(), vector_target(27));
        EXPECT_EQ(r32(m68k.address_regs[7] + 2), r.stacked_pc);
        EXPECT_EQ(r16(m68k.address_regs[7]) & 0x0700, 0x0200u);
        m68k_cpu_core.drive_irq(3, 0);
    }
    // ORI #$0700,SR raises the mask and takes nothing.
    start({0x007c, 0x0700}, 0x2000);
    m68k.pending_level = 0;
    step();
    EXPECT_EQ(m68k.int_mask, 7u);
}

TEST_F(Loop, RteToUserModeTakesAPendingLevelAtOnce) {
    start({0x4e73}, 0x2700);  // RTE
    m68k.address_regs[7] = STACK - 6;
    w16(STACK - 6, 0x0004);   // user mode, mask 0, Z
    w32(STACK - 4, 0x3000);
    m68k.usp = 0x6000;
    m68k_cpu_core.drive_irq(2, 1);
    EXPECT_EQ(step(), 20 + 44);
    EXPECT_EQ(m68k_fetch_pc(), vector_target(26));
    EXPECT_EQ(m68k.address_regs[7], STACK - 6);  // back on the supervisor stack
    EXPECT_EQ(r16(STACK - 6), 0x0004u);
    EXPECT_EQ(r32(STACK - 4), 0x3000u);
    EXPECT_EQ(m68k.usp, 0x6000u);
}

TEST_F(Loop, PulseIsTakenOnlyWhenAllowedThen) {
    start({NOP}, 0x2700);
    apply_irq_line_packed(2 | 0 << 3 | IRQ_PULSE << 6);
    EXPECT_EQ(m68k_fetch_pc(), PROGRAM);
    EXPECT_EQ(m68k.pending_level, 0u);
    m68k_load_sr(0x2000);
    apply_irq_line_packed(2 | 0 << 3 | IRQ_PULSE << 6);
    EXPECT_EQ(m68k_fetch_pc(), vector_target(26));
}

// A memory handler that raises an interrupt in the middle of an instruction
// gets it taken once that instruction has finished: the MOVE still fetches
// its destination words and sets its flags before the frame is stacked.
TEST_F(Loop, InterruptFromAMemoryHandlerWaitsForTheInstructionsEnd) {
    auto raise = [] { m68k_cpu_core.drive_irq(5, 1); };
    struct Row { std::vector<uint16_t> program; bool from_read; uint32_t next; int cycles; } rows[] = {
        {{0x33f9, 0x00e0, 0x0000, 0x0000, 0x3000}, true, PROGRAM + 10, 28},  // MOVE.W $e00000,$3000
        {{0x33fc, 0x8000, 0x00e0, 0x0000}, false, PROGRAM + 8, 20},          // MOVE.W #$8000,$e00000
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.from_read);
        load(PROGRAM, {0, 0, 0, 0, 0});
        for (size_t i = 0; i < r.program.size(); i++) w16(PROGRAM + 2 * static_cast<uint32_t>(i), r.program[i]);
        boot();
        m68k_load_sr(0x2004);
        io_read_value = 0x8000;
        io_read_hook = nullptr;
        io_write_hook = nullptr;
        if (r.from_read) io_read_hook = [&](uint32_t) { raise(); };
        else io_write_hook = [&](uint32_t, uint32_t) { raise(); };
        EXPECT_EQ(step(), r.cycles + 44);
        EXPECT_EQ(m68k_fetch_pc(), vector_target(29));
        EXPECT_EQ(r32(m68k.address_regs[7] + 2), r.next);
        EXPECT_EQ(r16(m68k.address_regs[7]), 0x2008u);  // N from the MOVE, Z cleared by it
        if (r.from_read) {
            EXPECT_EQ(r16(0x3000), 0x8000u);
        }
        m68k_cpu_core.drive_irq(5, 0);
    }
}

TEST_F(Loop, HandlersSeePcPastTheExtensionWordsAndTheUnchargedCounter) {
    start({0x33fc, 0x1234, 0x00e0, 0x0008, NOP, NOP, NOP});  // MOVE.W #$1234,$e00008
    EXPECT_EQ(m68k_cpu_core.run_cycles(30), 20 + 4 + 4 + 4);
    ASSERT_EQ(io_log.size(), 1u);
    EXPECT_TRUE(io_log[0].write);
    EXPECT_EQ(io_log[0].offset, 8u);
    EXPECT_EQ(io_log[0].data, 0x1234u);
    EXPECT_EQ(io_log[0].pc, PROGRAM + 8);
    EXPECT_EQ(io_log[0].cycles_left, 30);
    // Lowering the counter from a handler ends the call after that instruction.
    start({0x33fc, 0x1234, 0x00e0, 0x0008, NOP});
    io_write_hook = [](uint32_t, uint32_t) { *m68k_cpu_core.cycles_left_ptr = 0; };
    EXPECT_EQ(m68k_cpu_core.run_cycles(1000), 1000 + 20);
    EXPECT_EQ(m68k_fetch_pc(), PROGRAM + 8);
}

// Opcodes in a page served by a handler, or reached by running off the
// current block, are fetched through the bus.
TEST_F(Loop, OpcodesOutsideTheCurrentBlockComeThroughTheBus) {
    start({0x4ef9, 0x00e0, 0x0004});  // JMP $e00004
    io_read_value = NOP;
    step();
    EXPECT_EQ(m68k_fetch_pc(), IO_PAGE + 4);
    EXPECT_EQ(step(), 4);
    ASSERT_FALSE(io_log.empty());
    EXPECT_EQ(io_log.back().offset, 4u);
    EXPECT_EQ(m68k_fetch_pc(), IO_PAGE + 6);
    // Straight-line code runs from RAM into the handler page without a retarget.
    start({0x4ef9, 0x00df, 0xfffe});  // JMP $dffffe
    w16(0xdffffe, NOP);
    step();
    step();
    io_log.clear();
    EXPECT_EQ(step(), 4);
    ASSERT_EQ(io_log.size(), 1u);
    EXPECT_EQ(io_log[0].offset, 0u);
    // The page that maps nothing reads opcode 0.
    start({0x4ef9, 0x00d0, 0x0000});
    step();
    m68k.pc = NOTHING_PAGE;
    step();
    EXPECT_EQ(m68k.ir, 0u);
}

// An opcode at the last byte of a block of RAM or of a bank is read through the
// bus: its high byte is that last byte, its low byte the first one after the
// block. MOVEQ #b,D0 shows the byte; the run goes on past it.
TEST_F(Loop, AnOpcodeAtABlocksLastByteTakesTheNextByteFromTheBus) {
    const struct {
        uint32_t at;
        uint32_t d0;  // MOVEQ's operand: the byte after `at`
        const char *after;
    } rows[] = {
        {0xdfffff, 0x2a, "the handler page"},
        {0xcfffff, 0, "the page that maps nothing"},
        {0xffffff, 0x3c, "address 0: the space wraps"},
        {BANK_AREA + 0xffff, 0x3c, "a bank's last byte, then RAM"},
    };
    // The bank's own memory, apart from the RAM (a window over the RAM holds no bank byte).
    static uint8_t bank[0x10000];
    for (const auto &r : rows) {
        SCOPED_TRACE(r.after);
        start({0x4ef9, static_cast<uint16_t>(r.at >> 16), static_cast<uint16_t>(r.at)});  // JMP r.at
        active_memory.bank_base[1] = bank;
        w8(r.at, 0x70);
        bank[0xffff ^ 1] = 0x70;
        w8(r.at + 1, 0x3c);
        io_read_value = 0x2a00;
        step();
        m68k.data_regs[0] = 0xffffffff;
        EXPECT_EQ(step(), 4);
        EXPECT_EQ(m68k.data_regs[0], r.d0);
        EXPECT_EQ(m68k_fetch_pc(), (r.at + 2) & 0xffffff);
        step();
        EXPECT_EQ(m68k_fetch_pc() & 1, 1u);
    }
    // An odd address in a page that maps nothing reads opcode 0 there too.
    start({0x4ef9, 0x00d0, 0x0001});
    step();
    step();
    EXPECT_EQ(m68k.ir, 0u);
    EXPECT_EQ(m68k_fetch_pc(), NOTHING_PAGE + 5);  // ORI.B #0,D0 and its immediate
}

// A jump into a bank's page retargets the opcode base before the next fetch,
// and a bank switch under the running code moves the fetches with it.
TEST_F(Loop, OpcodesFollowTheBankUnderThem) {
    start({0x4ef9, 0x00c0, 0x0000});  // JMP $c00000
    active_memory.bank_base[1] = host(0x50000);
    load(0x50000, {0x7005, 0x7007});  // MOVEQ #5,D0; MOVEQ #7,D0
    load(0x60000, {0x7006, 0x7008});  // the same code in another bank
    step();
    EXPECT_EQ(active_memory.opcode_handler, 1);
    step();
    EXPECT_EQ(m68k.data_regs[0], 5u);
    active_memory.bank_base[1] = host(0x60000);
    active_memory.opcode_handler = HANDLER_NONE_RECORDED;
    retarget_code_fetch_bus24(m68k_fetch_pc());
    step();
    EXPECT_EQ(m68k.data_regs[0], 8u);
    // Back in region memory by a jump.
    load(0x60004, {0x4ef8, 0x2000});  // JMP $2000.W
    load(0x2000, {0x7009});
    step();
    step();
    EXPECT_EQ(m68k.data_regs[0], 9u);
    EXPECT_EQ(active_memory.opcode_handler, HANDLER_REGION);
}

TEST_F(Loop, RegisterInterface) {
    start({NOP}, 0x2700);
    m68k.usp = 0x5000;
    m68k.data_regs[2] = 0xd2;
    m68k.address_regs[3] = 0xa3;
    m68k.previous_pc = 0xff001234;
    w32(STACK, 0x11111111);
    w32(STACK + 4, 0x22222222);
    struct Row { int id; uint32_t value; } rows[] = {
        {1, PROGRAM}, {2, STACK}, {3, 0x5000}, {4, 0x2700}, {5, 0}, {7, 0}, {10, 0xd2}, {19, 0xa3},
        {-1, 0x001234}, {-2, 0x11111111}, {-3, 0x22222222}, {0, 0}, {24, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(m68k_cpu_core.read_register(r.id), r.value);
    }
    m68k_load_sr(0x0000);  // user mode: A7 is the user stack, isp the saved one
    EXPECT_EQ(m68k_cpu_core.read_register(3), 0x5000u);
    EXPECT_EQ(m68k_cpu_core.read_register(2), STACK);
    m68k_load_sr(0x2700);
    m68k.address_regs[7] = 0xfffffc;
    w32(0xfffffc, 0xcafe);
    EXPECT_EQ(m68k_cpu_core.read_register(-2), 0xcafeu);
    EXPECT_EQ(m68k_cpu_core.read_register(-3), 0u);  // past the 24-bit space
    w32(0xfffffc, 0);
    m68k.address_regs[7] = 0xfffffd;
    m68k_cpu_core.write_register(-2, 0x12345678);
    EXPECT_EQ(m68k_cpu_core.read_register(-2), 0u);
    EXPECT_EQ(r32(0xfffffc), 0u);
    m68k_cpu_core.write_register(4, 0x271f);
    EXPECT_EQ(m68k_get_sr(), 0x271fu);
}

TEST_F(Loop, ContextRoundTripAndTexts) {
    start({NOP}, 0x2700);
    EXPECT_EQ(m68k_cpu_core.save_registers(nullptr), static_cast<int>(sizeof(M68kContext)));
    m68k.data_regs[0] = 0xdeadbeef;
    m68k.isp = 0x1234;
    M68kContext saved;
    m68k_cpu_core.save_registers(&saved);
    EXPECT_EQ(saved.sr, 0x2700u);
    m68k.data_regs[0] = 0;
    m68k_cpu_core.load_registers(&saved);
    EXPECT_EQ(m68k.data_regs[0], 0xdeadbeefu);
    EXPECT_STREQ(m68k_cpu_core.describe(nullptr, 8), "D0 :DEADBEEF");
    EXPECT_STREQ(m68k_cpu_core.describe(nullptr, 2), "ISP:00001234");
    EXPECT_STREQ(m68k_cpu_core.describe(nullptr, 1), "PC :001000");
    EXPECT_STREQ(m68k_cpu_core.describe(nullptr, CPU_TEXT_FLAGS), "..S..III........");
    EXPECT_STREQ(m68k_cpu_core.describe(nullptr, CPU_TEXT_SOURCE), ".\\cpu\\m68000\\m68kzolt");
    EXPECT_STREQ(m68k_cpu_core.describe(nullptr, 30), "");
    // A restored pending level that the restored mask allows is taken.
    saved.sr = 0x2000;
    saved.pending_level = 2;
    m68k_cpu_core.load_registers(&saved);
    EXPECT_EQ(m68k_fetch_pc(), vector_target(26));
    char text[16];
    EXPECT_EQ(m68k_cpu_core.decode_instruction(text, PROGRAM), 2);
    EXPECT_STREQ(text, "$4E71");
}

}  // namespace
}  // namespace m68k_test
