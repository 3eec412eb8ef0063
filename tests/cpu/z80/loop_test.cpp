// The execute loop: budgets and owed cycles, slicing, the busy-loop skips,
// the burn operation, the register interface and the texts.
#include <gtest/gtest.h>

#include <cstring>

#include "z80_machine.h"

namespace {

// Exercises the instruction loop and the helpers around it: cycle accounting, shortcuts for idle
// loops, register access, reset, texts and state copies. A run takes its budget minus any owed
// cycles, executes until the counter is used up, and returns the cycles spent, overshoot and debt
// included. The slicing tests compare runs of many lengths with a log made one instruction at a
// time, while the skip table calls single opcode handlers to see exactly what each leaves behind.
// Handlers, runs and tests share z80_context and z80_cycles_left.
class Z80Loop : public Z80Machine {};

// The debt counts in the return value and is cleared by the run: 5 - 13 is already negative, but
// LD BC,nn adds its 10 and the result is 23.
TEST_F(Z80Loop, EveryRunExecutesAtLeastOneInstruction) {
    load(0, {0x00, 0x01, 0x34, 0x12});
    EXPECT_EQ(z80_run_cycles(0), 4);
    EXPECT_EQ(z80_context.pc, 1u);
    z80_context.owed_cycles = 13;
    EXPECT_EQ(z80_run_cycles(5), 13 + 10);  // the budget is below what is owed: one LD BC,nn still runs
    EXPECT_EQ(z80_context.pc, 4u);
    EXPECT_EQ(z80_context.owed_cycles, 0);
}

TEST_F(Z80Loop, AnInterruptEntryBetweenRunsIsChargedToTheNextRun) {
    z80_context.iff1 = 1;
    z80_context.im = 1;
    z80_context.sp = 0x9000;
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.owed_cycles, 13);
    // NOPs from 0x38: 87 cycles are left for instructions, 22 NOPs make 88.
    EXPECT_EQ(z80_run_cycles(100), 101);
    EXPECT_EQ(z80_context.pc, 0x38u + 22);
}

// The run reports its budget minus the counter, so cycles a handler throws away count as used: the
// result is 1000 although LD (nn),A costs 13. The instruction is charged before it is performed,
// so the zero written here stands and neither NOP runs.
TEST_F(Z80Loop, AHandlerLoweringTheCounterEndsTheRunAtTheNextInstruction) {
    static int writes;
    writes = 0;
    active_memory.write_fn[30] = [](uint32_t, uint32_t) {
        writes++;
        z80_cycles_left = 0;
    };
    write_table[0x900] = 30;  // 0x9000-0x900F
    load(0, {0x32, 0x00, 0x90, 0x00, 0x00});  // LD (9000),A; NOP; NOP
    EXPECT_EQ(z80_run_cycles(1000), 1000);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(z80_context.pc, 3u);
}

// A program run instruction by instruction is the reference: whatever the
// slices, every run must end in a state that the reference passed through at
// the same cycle count.
struct Boundary {
    // Total cycles since the start, taken after each reference step; it grows with every entry,
    // which lets the comparison search forward only.
    long cycles;
    Z80Context c;
    uint32_t memory_sum;
};

// An order-sensitive hash, wrapping at 32 bits, of the two areas the programs write: data from
// 0x8000 and the stack below 0x10000, reached when SP starts at 0. A program that writes elsewhere
// needs its area added, or its memory goes unchecked.
uint32_t memory_sum(const uint8_t *ram) {
    uint32_t s = 0;
    for (uint32_t a = 0x8000; a < 0x8100; a++) s = s * 31 + ram[a];
    for (uint32_t a = 0xff00; a < 0x10000; a++) s = s * 31 + ram[a];
    return s;
}

class Z80Slices : public Z80Machine {
protected:
    // Builds the reference with a budget of 1, which ends each run after one instruction and
    // leaves a loop skip nothing to consume. The same start state is then replayed in larger
    // slices, where skips do act. A slice that starts just below total can end almost 4096 cycles
    // and one instruction later, so the 5000 extra cycles of log must grow if a longer slice is
    // added.
    void check_program(const std::string &code, const std::string &before, long total) {
        std::vector<uint8_t> bytes = hex_bytes(code);
        std::vector<Boundary> log;
        Snapshot start;
        {
            SetUp();
            load(0x100, bytes);
            z80_context.pc = 0x100;
            apply_live(before);
            start = take();
            long t = 0;
            while (t < total + 5000) {  // past where the longest slice can end
                t += z80_run_cycles(1);
                log.push_back({t, z80_context, memory_sum(ram)});
            }
        }
        // 7 and 13 are shorter than one 26-cycle pass of the BC delay loop, so runs stop inside
        // it; 4096 leaves room to skip many passes at once.
        for (int slice : {7, 13, 50, 100, 333, 1000, 4096}) {
            SCOPED_TRACE("slice " + std::to_string(slice));
            put(start);
            long t = 0;
            size_t i = 0;
            while (t < total) {
                t += z80_run_cycles(slice);
                while (i < log.size() && log[i].cycles < t) i++;
                ASSERT_LT(i, log.size()) << "ran past the reference";
                ASSERT_EQ(log[i].cycles, t) << "a run ended between two instructions of the reference";
                // This snapshot serves the failure message only. Its memory is the current one, so
                // the text shows register differences; memory is compared through the sums.
                Snapshot want = take();
                want.c = log[i].c;
                ASSERT_EQ(std::memcmp(&log[i].c, &z80_context, sizeof z80_context), 0)
                    << "state at " << t << ": " << differences(want, take());
                ASSERT_EQ(log[i].memory_sum, memory_sum(ram)) << "memory at " << t;
            }
        }
    }
};

TEST_F(Z80Slices, SlicesAndLoopSkipsLeaveTheSameStates) {
    struct Row {
        const char *name, *code, *before;
    } rows[] = {
        // arithmetic, memory, a call, a DJNZ loop, a BC delay loop, a DE loop closed by JP NZ, then HALT
        {"mixed", "31 00 00 21 00 80 06 20 7E 83 77 23 CD 40 01 10 F7 01 00 03 0B 78 B1 20 FB 11 00 02 1B 7B B2 "
                  "C2 1C 01 76 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                  "00 00 00 00 00 3C D3 10 C9",
         "DE=0007"},
        {"jump to itself", "18 FE", ""},
        {"NOP and JR back", "00 18 FD", ""},
        {"EI and JR back", "FB 18 FD", ""},
        {"LD SP and JR back", "31 00 F8 18 FB", ""},
        {"JP to itself", "C3 00 01", ""},
        {"NOP and JP back", "00 C3 00 01", ""},
        {"LD SP and JP back", "31 00 F8 C3 00 01", ""},
        {"HL loop, OR first", "2B 7D B4 20 FB 76", "HL=0400"},
        {"HALT", "76", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // 30000 cycles let the HL row finish: 0x400 passes of at most 26 cycles make 26624, and
        // the rest is spent in HALT.
        check_program(r.code, r.before, 30000);
    }
}

// The skips themselves: what they leave in the counter and in R.
TEST_F(Z80Loop, BusyLoopSkipsConsumeTheBudgetArithmetically) {
    // A skip takes whole passes and adds their fetches to R. JR to itself: 112 - 12 leaves 100,
    // and 8 passes of 12 leave 4. DEC BC: 1006 - 6 leaves 1000 and BC at 0x0FFF; 38 passes of 26
    // leave 12, R gains 38 * 4 = 152 and BC drops to 0x0FD9. The skip also stops when BC reaches
    // 0. JP onto a NOP takes 6 passes of 14 and leaves 16, so more than one pass may remain. Other
    // loop shapes, and DJNZ, consume nothing.
    struct Row {
        const char *name;
        uint32_t at;
        const char *code;
        uint32_t start;  // the instruction to run
        int left;        // counter before it
        int want_left;
        int want_r;      // R steps beyond the instruction's own fetch
        const char *before, *after;
    } rows[] = {
        {"JR to itself", 0x100, "18 FE", 0x100, 112, 4, 8, "", ""},
        {"JR onto a NOP", 0x1ff, "00 18 FD", 0x200, 112, 4, 12, "", ""},
        {"JR onto an EI", 0x1ff, "FB 18 FD", 0x200, 112, 4, 12, "", ""},
        {"JR onto LD SP", 0x100, "31 00 F8 18 FB", 0x103, 112, 12, 8, "", ""},
        {"JR two bytes back", 0x100, "3E 00 18 FC", 0x102, 112, 100, 0, "", ""},
        {"JR 0", 0x100, "18 00", 0x100, 112, 100, 0, "", ""},
        {"JP to itself", 0x100, "C3 00 01", 0x100, 110, 0, 10, "", ""},
        {"JP onto a NOP", 0x0ff, "00 C3 FF 00", 0x100, 110, 16, 12, "", ""},
        {"JP onto LD SP", 0x100, "31 00 F8 C3 00 01", 0x103, 110, 20, 8, "", ""},
        {"DJNZ to itself", 0x100, "10 FE", 0x100, 113, 100, 0, "B=10", "B=0F"},
        {"DEC BC loop", 0x100, "0B 78 B1 20 FB", 0x100, 1006, 12, 152, "BC=1000", "BC=0FD9"},
        {"DEC BC loop to 0", 0x100, "0B 79 B0 20 FB", 0x100, 1006, 1000 - 26 * 4, 16, "BC=0005", "BC=0000"},
        {"DEC DE loop, JP NZ", 0x100, "1B 7A B3 C2 00 01", 0x100, 1006, 16, 164, "DE=1000", "DE=0FD6"},
        {"DEC BC to 1", 0x100, "0B 78 B1 20 FB", 0x100, 1006, 1000, 0, "BC=0002", "BC=0001"},
        {"DEC BC, other loop", 0x100, "0B 78 B1 20 FA", 0x100, 1006, 1000, 0, "BC=1000", "BC=0FFF"},
        {"HALT", 0x100, "76", 0x100, 14, -2, 3, "", "PC=0100 HALT=1"},
        {"HALT with nothing left", 0x100, "76", 0x100, 4, 0, 0, "", "PC=0100 HALT=1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        load(r.at, hex_bytes(r.code));
        apply_live(r.before);
        Snapshot want = take();
        apply(want, r.after);
        z80_context.pc = r.start;
        z80_context.r = 0;
        // As the loop does: fetch, charge, perform.
        uint8_t op = ram[r.start];
        // PC must already be past the opcode, because the handler reads its operand there and a
        // relative jump counts from the end of the instruction.
        z80_context.pc = (r.start + 1) & 0xffff;
        z80_cycles_left = r.left - z80_cycles_op[op];
        z80_ops_base[op]();
        EXPECT_EQ(z80_cycles_left, r.want_left);
        EXPECT_EQ(z80_context.r, r.want_r);
        // Rows with an empty expectation check the counter and R alone; the others also compare
        // BC, DE and the halt flag.
        if (*r.after) {
            Snapshot got = take();
            EXPECT_EQ(got.c.bc, want.c.bc);
            EXPECT_EQ(got.c.de, want.c.de);
            EXPECT_EQ(got.c.halted, want.c.halted);
        }
    }
}

// The same JR onto an EI is skipped in the table above. Here EI runs the JR itself with the line
// pending, and a skip would delay the interrupt by burning the budget first.
TEST_F(Z80Loop, EiRunningAJumpWithAnInterruptPendingMakesNoSkip) {
    load(0x1ff, {0xfb, 0x18, 0xfd});
    z80_context.pc = 0x1ff;
    z80_context.sp = 0x9000;
    z80_context.im = 1;
    z80_irq_input(0, 1);  // IFF1 is 0: the line waits
    // EI 4, JR 12, the entry; then NOPs from 0x38 use the 84 cycles a skip would have eaten.
    EXPECT_EQ(z80_run_cycles(100), 100 + 13);
    EXPECT_EQ(z80_context.pc, 0x38u + 21);
    EXPECT_EQ(ram[0x8ffe] | ram[0x8fff] << 8, 0x1ff);  // the JR had jumped back to the EI
}

// The amount is rounded up to a multiple of 4, with one R step for each 4: 9 takes 12 and adds 3.
// The return value is still the amount asked for, and zero or negative requests change nothing.
TEST_F(Z80Loop, BurningCyclesTakesWholeStepsOfFour) {
    struct Row {
        int n, taken, r;
    } rows[] = {{1, 4, 1}, {8, 8, 2}, {9, 12, 3}, {0, 0, 0}, {-5, 0, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.n);
        z80_cycles_left = 100;
        z80_context.r = 0;
        EXPECT_EQ(z80_consume_cycles(r.n), r.n);
        EXPECT_EQ(z80_cycles_left, 100 - r.taken);
        EXPECT_EQ(z80_context.r, r.r);
    }
}

TEST_F(Z80Loop, RefreshRegisterCountsFetchesAndKeepsItsWrittenBit7) {
    std::vector<uint8_t> code = {0x3e, 0x80, 0xed, 0x4f};  // LD A,80; LD R,A
    code.insert(code.end(), 200, 0x00);
    load(0, code);
    z80_run_cycles(7 + 9);
    EXPECT_EQ(z80_fetch_register(13), 0x80u);
    // Only the low 7 bits count: 200 NOPs wrap to 200 - 128 = 0x48, and the written bit 7 is put
    // back on top, giving 0xC8.
    z80_run_cycles(200 * 4);
    EXPECT_EQ(z80_fetch_register(13), 0xc8u);
    // LD A,R right after LD R,A sees both fetches of its own.
    SetUp();
    load(0, {0x3e, 0x80, 0xed, 0x4f, 0xed, 0x5f});
    z80_run_cycles(7 + 9 + 9);
    EXPECT_EQ(z80_context.af >> 8, 0x82u);
}

TEST_F(Z80Loop, RegisterInterfaceReadsAndWritesEveryId) {
    for (int id = 1; id <= 12; id++) {
        // The upper half of the value must be dropped, as these ids hold 16 bits.
        z80_store_register(id, 0x12340000u | (0x1111u * static_cast<uint32_t>(id)));
        EXPECT_EQ(z80_fetch_register(id), (0x1111u * static_cast<uint32_t>(id)) & 0xffff) << id;
    }
    z80_store_register(13, 0x85);
    EXPECT_EQ(z80_context.r_bit7, 0x80);
    EXPECT_EQ(z80_fetch_register(13), 0x85u);
    for (int id = 14; id <= 18; id++) {
        z80_store_register(id, static_cast<uint32_t>(id));
        EXPECT_EQ(z80_fetch_register(id), static_cast<uint32_t>(id));
    }
    z80_store_register(0, 5);
    EXPECT_EQ(z80_fetch_register(0), 0u);
    EXPECT_EQ(z80_fetch_register(25), 0u);

    z80_context.sp = 0x8000;
    load(0x8000, {0x34, 0x12, 0x78, 0x56});
    // Ids from -2 downwards address words on the stack: -2 is the word at SP, -3 the one at SP +
    // 2.
    EXPECT_EQ(z80_fetch_register(-2), 0x1234u);
    EXPECT_EQ(z80_fetch_register(-3), 0x5678u);
    z80_store_register(-3, 0xabcd);
    EXPECT_EQ(ram[0x8002], 0xcd);
    EXPECT_EQ(ram[0x8003], 0xab);
    // A word at 0xFFFF would cross the end of memory, so it reads as 0 and the write is dropped.
    z80_context.sp = 0xffff;
    EXPECT_EQ(z80_fetch_register(-2), 0u);
    z80_store_register(-2, 0x1111);
    EXPECT_EQ(ram[0xffff], 0);
    z80_context.prev_pc = -1;
    EXPECT_EQ(z80_fetch_register(-1), 0xffffu);
}

TEST_F(Z80Loop, ResetLeavesTheDocumentedState) {
    // The fill makes every byte non-zero, so a field that the reset forgets cannot pass the zero
    // checks by chance.
    std::memset(&z80_context, 0x5a, sizeof z80_context);
    z80_cold_reset(nullptr);
    EXPECT_EQ(z80_context.ix, 0xffffu);
    EXPECT_EQ(z80_context.iy, 0xffffu);
    EXPECT_EQ(z80_context.af, 0x40u);
    EXPECT_EQ(z80_context.pc | z80_context.sp | z80_context.bc | z80_context.de | z80_context.hl, 0u);
    EXPECT_EQ(z80_context.iff1 | z80_context.iff2 | z80_context.im | z80_context.halted | z80_context.r, 0);
    EXPECT_EQ(z80_context.daisy_requesting, -1);
    EXPECT_EQ(z80_context.daisy_in_service, -1);
    EXPECT_EQ(z80_context.irq_ack, nullptr);
    EXPECT_EQ(z80_context.owed_cycles, 0);
    // Released tables come back at the next reset.
    z80_release_tables();
    EXPECT_EQ(z80_flags_add, nullptr);
    z80_cold_reset(nullptr);
    ASSERT_NE(z80_flags_add, nullptr);
    // The index is carry in, old A, then result: 0x45 - 0x45 - 1 gives 0xFF. That sets sign
    // (0x80), half borrow (0x10), subtract (0x02) and carry (0x01), together 0x93.
    EXPECT_EQ(z80_flags_sub[0x10000 | 0x45 << 8 | 0xff], 0x93);
}

TEST_F(Z80Loop, TextsOfTheCore) {
    // 0x41 has bits 6 and 0 set, shown as Z and C. A null context means the live one.
    z80_context.af = 0x0041;
    EXPECT_STREQ(z80_describe(nullptr, 64), ".Z.....C");
    z80_context.pc = 0x1a2b;
    EXPECT_STREQ(z80_describe(nullptr, 1), "PC:1A2B");
    Z80Context other{};
    other.hl_alt = 0xbeef;
    EXPECT_STREQ(z80_describe(&other, 12), "HL'BEEF");
    EXPECT_STREQ(z80_describe(nullptr, 21), "");  // no daisy device
    EXPECT_STREQ(z80_describe(nullptr, 65), "Z80");
    EXPECT_STREQ(z80_describe(nullptr, 68), ".\\cpu\\z80\\z80");
    EXPECT_STREQ(z80_describe(nullptr, 99), "");
    char buf[16];
    ram[0x1a2b] = 0xc3;
    EXPECT_EQ(z80_show_opcode(buf, 0x1a2b), 1);
    EXPECT_STREQ(buf, "$C3");
}

TEST_F(Z80Loop, ContextCopiesCarryTheCallbackAndTheChain) {
    // A null target writes nothing and just returns the size to allocate.
    EXPECT_EQ(z80_copy_state_out(nullptr), static_cast<int>(sizeof(Z80Context)));
    z80_context.pc = 0x1234;
    z80_context.daisy_state[2] = 3;
    std::vector<uint8_t> block(sizeof(Z80Context));
    z80_copy_state_out(block.data());
    z80_cold_reset(nullptr);
    EXPECT_EQ(z80_context.irq_ack, nullptr);
    z80_copy_state_in(block.data());
    EXPECT_EQ(z80_context.pc, 0x1234u);
    EXPECT_EQ(z80_context.irq_ack, &Z80Machine::acknowledge);
    EXPECT_EQ(z80_context.daisy_state[2], 3);
    // Copying in refreshes the opcode base: a PC on a page of another handler retargets.
    static int hook_calls;
    hook_calls = 0;
    current_opcode_page_hook = [](uint32_t pc) {
        hook_calls++;
        return static_cast<int>(pc);
    };
    active_memory.read_fn[33] = [](uint32_t) { return 0; };
    read_table[0x123] = 33;
    // Null leaves the registers alone but still refreshes the opcode base. PC 0x1234 is on page
    // 0x123, now handler 33, so the hook runs once.
    z80_copy_state_in(nullptr);
    EXPECT_EQ(z80_context.pc, 0x1234u);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(active_memory.opcode_handler, 33);
    z80_copy_state_in(block.data());  // the same page again: nothing to do
    EXPECT_EQ(hook_calls, 1);
    current_opcode_page_hook = nullptr;
}

// The row's id must equal its index in cpu_core_table. The counter is exposed as a pointer, so
// whoever holds it sees the live value during a run.
TEST_F(Z80Loop, TheRowNamesTheCoreOperations) {
    EXPECT_EQ(z80_cpu_core.core_id, 1);
    EXPECT_EQ(z80_cpu_core.run_cycles, z80_run_cycles);
    EXPECT_EQ(z80_cpu_core.consume_cycles, z80_consume_cycles);
    EXPECT_EQ(z80_cpu_core.cycles_left_ptr, &z80_cycles_left);
    EXPECT_EQ(z80_cpu_core.drive_nmi, z80_nmi_input);
    EXPECT_EQ(z80_cpu_core.drive_irq, z80_irq_input);
    EXPECT_EQ(z80_cpu_core.fallback_vector, 0xff);
    EXPECT_EQ(z80_cpu_core.code_nmi, -2);
    EXPECT_EQ(z80_cpu_core.code_no_interrupt, -1);
    EXPECT_EQ(cpu_core_table[1], &z80_cpu_core);
}

}  // namespace
