// Interrupts: NMI, the three modes, EI's delay, HALT, RETN/RETI and the daisy chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z80_machine.h"

namespace {

// Checks how the Z80 core enters and leaves interrupts, by setting registers and input lines
// directly and then reading PC, the stack, IFF1/IFF2 and the cycle counts. An input call made
// while no run is active can enter the handler at once; the cost then waits in owed_cycles for the
// next z80_run_cycles. The fixture puts SP at 0x9000, so a first push lands at 0x8FFE. The CPU
// context outlives a single case, so a test with a second case calls SetUp again before it.
class Z80Irq : public Z80Machine {
protected:
    void SetUp() override {
        Z80Machine::SetUp();
        z80_context.sp = 0x9000;
    }
    uint32_t pushed() const { return ram[z80_context.sp] | ram[(z80_context.sp + 1) & 0xffff] << 8; }
};

TEST_F(Z80Irq, ModeOneEntryBetweenRuns) {
    z80_context.pc = 0x1234;
    z80_context.iff1 = z80_context.iff2 = 1;
    z80_context.im = 1;
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.pc, 0x38u);
    EXPECT_EQ(pushed(), 0x1234u);
    EXPECT_EQ(z80_context.iff1 | z80_context.iff2, 0);
    EXPECT_EQ(z80_context.owed_cycles, 13);
    EXPECT_EQ(z80_context.prev_pc, -1);
    EXPECT_EQ(ack_calls, 1);
}

TEST_F(Z80Irq, ModeZeroAndTwoVectors) {
    struct Row {
        int im, vector;
        uint32_t pc;
        bool pushes;
        int cycles;
    } rows[] = {
        {0, 0xff, 0x38, true, 13},       {0, 0xd7, 0x10, true, 13},      {0, 0xcd1234, 0x1234, true, 17},
        {0, 0xc31234, 0x1234, false, 12}, {2, 0x35, 0xbead, true, 19},    {2, 0x34, 0xadde, true, 19},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.vector);
        SetUp();
        load(0x1234, {0xde, 0xad, 0xbe});  // the words ADDE at 1234 and BEAD at 1235
        z80_context.i = 0x12;
        z80_context.im = static_cast<uint8_t>(r.im);
        z80_context.iff1 = 1;
        z80_context.pc = 0x4000;
        ack_vector = r.vector;
        z80_irq_input(0, 1);
        EXPECT_EQ(z80_context.pc, r.pc);
        EXPECT_EQ(z80_context.sp, r.pushes ? 0x8ffeu : 0x9000u);
        if (r.pushes) {
            EXPECT_EQ(pushed(), 0x4000u);
        }
        EXPECT_EQ(z80_context.owed_cycles, r.cycles);
    }
}

TEST_F(Z80Irq, WithInterruptsDisabledTheLineWaitsForEi) {
    load(0, {0x00, 0xfb, 0x3c, 0x3c});  // NOP; EI; INC A; INC A
    z80_context.im = 1;
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.pc, 0u);
    EXPECT_EQ(ack_calls, 0);
    // NOP, then EI runs INC A and takes the interrupt with PC after the INC A.
    EXPECT_EQ(z80_run_cycles(5), 4 + 4 + 4 + 13);
    // A is 1, not 2: EI lets one instruction through, and the second INC A at address 3 becomes
    // the return address.
    EXPECT_EQ(z80_context.af >> 8, 1u);
    EXPECT_EQ(pushed(), 3u);
    EXPECT_EQ(z80_context.pc, 0x38u);
}

// The instruction after EI runs before the pending line is served, so DI clears both flip-flops in
// time. The budget of 8 covers the two at 4 cycles each.
TEST_F(Z80Irq, EiFollowedByDiTakesNothing) {
    load(0, {0xfb, 0xf3, 0x00});
    z80_context.im = 1;
    z80_irq_input(0, 1);
    z80_run_cycles(8);
    EXPECT_EQ(z80_context.pc, 2u);
    EXPECT_EQ(z80_context.iff1 | z80_context.iff2, 0);
    EXPECT_EQ(ack_calls, 0);
}

TEST_F(Z80Irq, EiWithInterruptsAlreadyEnabledOnlySetsIff2) {
    load(0, {0xfb, 0x00});
    z80_context.iff1 = 1;
    EXPECT_EQ(z80_run_cycles(1), 4);
    EXPECT_EQ(z80_context.pc, 1u);
    EXPECT_EQ(z80_context.iff2, 1);
}

TEST_F(Z80Irq, HaltWaitsUntilAnInterruptMovesPastIt) {
    load(0x100, {0x76});
    z80_context.pc = 0x100;
    z80_context.iff1 = 1;
    z80_context.im = 1;
    // HALT keeps PC on its own opcode and spends the budget in steps of 4 cycles, each counted in
    // R: 100 / 4 = 25. The entry must push PC + 1, or the return would halt again.
    EXPECT_EQ(z80_run_cycles(100), 100);
    EXPECT_EQ(z80_context.pc, 0x100u);
    EXPECT_EQ(z80_context.halted, 1);
    EXPECT_EQ(z80_context.r, 25);
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.halted, 0);
    EXPECT_EQ(pushed(), 0x101u);
}

TEST_F(Z80Irq, HaltAfterEiWithAnInterruptPendingEndsAtOnce) {
    load(0x100, {0xfb, 0x76});
    z80_context.pc = 0x100;
    z80_context.im = 1;
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_run_cycles(100), 100 + 13);  // NOPs at 0x38 fill the rest
    EXPECT_EQ(z80_context.halted, 0);
    EXPECT_EQ(ram[0x8ffe] | ram[0x8fff] << 8, 0x102);
}

// The NMI fires only when the line goes from 0 to 1. It clears IFF1 but keeps IFF2, from which
// RETN can restore it. With no run in between, entry costs add up: 11 + 11 = 22.
TEST_F(Z80Irq, NmiTakesItsEdgeWhateverIff1) {
    load(0x100, {0x76});
    z80_context.pc = 0x100;
    z80_context.iff1 = 1;
    z80_context.iff2 = 1;
    z80_run_cycles(8);
    z80_nmi_input(1);
    EXPECT_EQ(z80_context.pc, 0x66u);
    EXPECT_EQ(pushed(), 0x101u);
    EXPECT_EQ(z80_context.iff1, 0);
    EXPECT_EQ(z80_context.iff2, 1);
    EXPECT_EQ(z80_context.halted, 0);
    EXPECT_EQ(z80_context.owed_cycles, 11);
    z80_nmi_input(1);  // held: no second one
    EXPECT_EQ(z80_context.sp, 0x8ffeu);
    z80_nmi_input(0);
    z80_nmi_input(1);
    EXPECT_EQ(z80_context.sp, 0x8ffcu);
    EXPECT_EQ(z80_context.owed_cycles, 22);
}

TEST_F(Z80Irq, EntriesFromABankedAreaRetargetTheOpcodeBase) {
    static int hook_calls;
    hook_calls = 0;
    current_opcode_page_hook = [](uint32_t pc) {
        hook_calls++;
        return static_cast<int>(pc);
    };
    for (int page = 0x800; page < 0xc00; page++) read_table[page] = 1;  // 8000-BFFF: bank 1
    // The read table has one entry per 16 bytes, so 0x8123 lies on page 0x812, inside the bank.
    // The current handler must match that page's entry; the jump to 0x0066 then meets a different
    // entry, which is what triggers the hook.
    active_memory.opcode_handler = 1;
    z80_context.pc = 0x8123;
    z80_nmi_input(1);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(active_memory.opcode_handler, 0);  // 0x0066 is region memory again
    current_opcode_page_hook = nullptr;
}

// RETN copies IFF2 into IFF1. If that enables interrupts while the line is pending, the entry
// follows the return in the same step: 0x2000 is popped and then pushed again.
TEST_F(Z80Irq, RetnRestoresIff1AndTakesAPendingInterrupt) {
    load(0x66, {0xed, 0x45});
    load(0x8ffe, {0x00, 0x20});  // return address 0x2000
    z80_context.sp = 0x8ffe;
    z80_context.pc = 0x66;
    z80_context.iff2 = 1;
    z80_context.im = 1;
    z80_irq_input(0, 1);  // waits: IFF1 is 0
    EXPECT_EQ(z80_run_cycles(1), 14 + 13);
    EXPECT_EQ(z80_context.pc, 0x38u);
    EXPECT_EQ(pushed(), 0x2000u);
    // Without a pending interrupt IFF1 takes IFF2.
    SetUp();
    load(0x66, {0xed, 0x55});
    z80_context.sp = 0x8ffe;
    load(0x8ffe, {0x00, 0x20});
    z80_context.pc = 0x66;
    z80_context.iff1 = 1;
    EXPECT_EQ(z80_run_cycles(1), 14);
    EXPECT_EQ(z80_context.pc, 0x2000u);
    EXPECT_EQ(z80_context.iff1, 0);
}

// IFF2 is 0 here, so IFF1 staying at 1 shows that RETI does not copy IFF2 as RETN does.
TEST_F(Z80Irq, RetiWithoutAChainIsARet) {
    load(0, {0xed, 0x4d});
    load(0x8ffe, {0x34, 0x12});
    z80_context.sp = 0x8ffe;
    z80_context.iff1 = 1;
    EXPECT_EQ(z80_run_cycles(1), 14);
    EXPECT_EQ(z80_context.pc, 0x1234u);
    EXPECT_EQ(z80_context.iff1, 1);
}

TEST_F(Z80Irq, WithoutAnAcknowledgeCallbackTheVectorIsRst38) {
    z80_hook_vector_supplier(nullptr);
    z80_context.iff1 = 1;
    z80_context.pc = 0x4000;
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.pc, 0x38u);
    EXPECT_EQ(z80_context.owed_cycles, 13);
}

// A level line is taken again at the next EI; a line the callback clears is taken once.
TEST_F(Z80Irq, LevelAndHeldLines) {
    load(0x38, {0xfb, 0xed, 0x4d});  // the handler: EI; RETI
    z80_context.pc = 0x1000;
    z80_context.iff1 = 1;
    z80_context.im = 1;
    z80_irq_input(0, 1);
    // The 13 owed cycles exceed the budget, yet one instruction still runs. EI also carries out
    // the RETI, which pops 0x1000 before the second entry pushes it again, so the stack does not
    // grow.
    z80_run_cycles(4);  // EI takes the still-asserted line again
    EXPECT_EQ(ack_calls, 2);
    EXPECT_EQ(z80_context.pc, 0x38u);

    SetUp();
    load(0x38, {0xfb, 0xed, 0x4d});
    z80_hook_vector_supplier([](int line) {
        ack_calls++;
        z80_irq_input(line, 0);  // as the framework does for a held line
        return 0xff;
    });
    z80_context.pc = 0x1000;
    z80_context.iff1 = 1;
    z80_context.im = 1;
    z80_irq_input(0, 1);
    // Of the 18 cycles, 13 pay for the entry and 4 for EI; the last one is enough to let RETI
    // start.
    z80_run_cycles(4 + 14);
    EXPECT_EQ(ack_calls, 1);
    EXPECT_EQ(z80_context.pc, 0x1000u);
}

// The daisy chain: the acknowledge value names a device and its new state.
std::vector<std::string> chain_log;
int chain_entry(int param) {
    chain_log.push_back("entry " + std::to_string(param));
    return 0x20 + param * 2;
}
void chain_reti(int param) { chain_log.push_back("reti " + std::to_string(param)); }
void chain_reset(int param) { chain_log.push_back("reset " + std::to_string(param)); }

TEST_F(Z80Irq, DaisyChainServesTheRequestingDevice) {
    chain_log.clear();
    Z80DaisyDevice devices[] = {{chain_reset, chain_entry, chain_reti, 0},
                                {nullptr, chain_entry, chain_reti, 1},
                                {nullptr, nullptr, nullptr, -1}};
    z80_cold_reset(devices);
    EXPECT_EQ(z80_context.daisy_count, 2);
    EXPECT_EQ(chain_log, (std::vector<std::string>{"reset 0"}));
    chain_log.clear();
    static int next_ack;
    // The reset drops the acknowledge callback and clears the registers, so both must be set after
    // it.
    z80_hook_vector_supplier([](int) { return next_ack; });
    z80_context.sp = 0x9000;
    z80_context.i = 0x40;
    z80_context.im = 2;
    z80_context.iff1 = 1;
    z80_context.pc = 0x1000;
    load(0x4022, {0x00, 0x30});  // device 1's vector 0x22 -> 0x3000
    load(0x3000, {0xed, 0x4d});  // RETI

    // The high byte is the device number and the low byte its state: 1 requests, 2 is in service.
    // The chain holds devices 0 and 1, so device 3 is ignored.
    next_ack = 0x0301;  // a device the chain does not hold
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.pc, 0x1000u);
    EXPECT_EQ(z80_context.daisy_state[3], 0);

    next_ack = 0x0101;  // device 1 requests
    z80_irq_input(0, 1);
    EXPECT_EQ(chain_log, (std::vector<std::string>{"entry 1"}));
    EXPECT_EQ(z80_context.pc, 0x3000u);
    EXPECT_EQ(z80_context.daisy_requesting, -1);

    next_ack = 0x0102;  // device 1 in service: nothing requests
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.daisy_in_service, 1);
    z80_run_cycles(1);
    EXPECT_EQ(z80_context.pc, 0x1000u);
    EXPECT_EQ(chain_log, (std::vector<std::string>{"entry 1", "reti 1"}));

    next_ack = 0x0102;  // the same state again: nothing happens
    z80_irq_input(0, 1);
    EXPECT_EQ(z80_context.pc, 0x1000u);
}

// Five devices precede the terminator, but only 0 to 3 are installed. A list with nothing but the
// terminator gives an empty chain.
TEST_F(Z80Irq, DaisyListInstallsAtMostFourDevices) {
    Z80DaisyDevice devices[6];
    for (int i = 0; i < 5; i++) devices[i] = {nullptr, chain_entry, chain_reti, i};
    devices[5] = {nullptr, nullptr, nullptr, -1};
    z80_cold_reset(devices);
    EXPECT_EQ(z80_context.daisy_count, 4);
    EXPECT_EQ(z80_context.daisy[3].param, 3);
    EXPECT_EQ(z80_context.irq_ack, nullptr);
    Z80DaisyDevice none[] = {{nullptr, nullptr, nullptr, -1}};
    z80_cold_reset(none);
    EXPECT_EQ(z80_context.daisy_count, 0);
}

}  // namespace
