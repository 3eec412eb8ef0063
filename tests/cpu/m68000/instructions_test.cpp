// Conditions, cycle counts and the results of program control, system
// control, MOVE and add/subtract instructions.
#include <vector>

#include "cpu/m68000/machine.h"

namespace m68k_test {
namespace {

// Runs short programs on an emulated 68000 and checks program counter, registers, flags, stack
// frames, memory accesses and cycle counts. Tests place opcode words with run(), which boots the
// machine and loads SR, then set registers and memory and call step(). Tables cover the regular
// cases, and hand-written sequences cover branches, stack order, privilege and status register
// changes. One test dispatches through the jump table itself, to tell cycles charged at once from
// cycles owed.
class Instructions : public M68kMachine {
protected:
    // Lays the program over eight NOP words, so words left by an earlier, longer program in the
    // same test don't follow a shorter one. SR is loaded after boot(), and callers set registers
    // after run(). The default 0x2700 is supervisor mode with interrupt mask 7 and all flags
    // clear.
    void run(const std::vector<uint16_t> &program, uint32_t sr = 0x2700) {
        for (uint32_t i = 0; i < 8; i++) w16(PROGRAM + 2 * i, 0x4e71);
        for (size_t i = 0; i < program.size(); i++) w16(PROGRAM + 2 * static_cast<uint32_t>(i), program[i]);
        boot();
        m68k_load_sr(sr);
    }
};

// Truth of each condition for N, Z, V, C written out as the manual's
// boolean formulas.
bool truth(int cc, int ccr) {
    // The array order follows the condition field in opcode bits 11-8. For cc 13 (LT) and ccr 8, N
    // is 1 and V is 0, so n ^ v is 1 and the condition holds; cc 12 (GE) is its opposite.
    const int n = ccr >> 3 & 1, z = ccr >> 2 & 1, v = ccr >> 1 & 1, c = ccr & 1;
    const int table[16] = {1, 0, (c | z) == 0, (c | z) == 1, c == 0, c == 1, z == 0, z == 1,
                           v == 0, v == 1, n == 0, n == 1, (n ^ v) == 0, (n ^ v) == 1,
                           (z | (n ^ v)) == 0, (z | (n ^ v)) == 1};
    return table[cc] != 0;
}

TEST_F(Instructions, EveryConditionAgainstEveryFlagCombination) {
    // All 256 pairs are run. The flag value goes into SR bits 3-0, leaving X clear.
    for (int cc = 0; cc < 16; cc++) {
        for (int ccr = 0; ccr < 16; ccr++) {
            SCOPED_TRACE(testing::Message() << "cc " << cc << " ccr " << ccr);
            const bool t = truth(cc, ccr);
            // Scc D0
            run({static_cast<uint16_t>(0x50c0 | cc << 8)}, 0x2700 | static_cast<uint32_t>(ccr));
            // Scc writes only the low byte, 0xff or 0, so the upper three bytes of the pattern
            // must stay.
            m68k.data_regs[0] = 0x12345678;
            EXPECT_EQ(step(), t ? 6 : 4);
            EXPECT_EQ(m68k.data_regs[0], t ? 0x123456ffu : 0x12345600u);
            // The skip also passes over DBT and DBF, which have rows of their own in CycleCounts.
            if (cc < 2) continue;  // BRA and BSR have no condition
            // Bcc.B *+6
            run({static_cast<uint16_t>(0x6004 | cc << 8)}, 0x2700 | static_cast<uint32_t>(ccr));
            // Displacements count from the word after the opcode: PROGRAM + 2 + 4 is PROGRAM + 6.
            // Not taken, the byte form goes on at PROGRAM + 2.
            EXPECT_EQ(step(), t ? 10 : 8);
            EXPECT_EQ(m68k.pc, PROGRAM + (t ? 6u : 2u));
            // DBcc D0,*+6
            run({static_cast<uint16_t>(0x50c8 | cc << 8), 0x0004}, 0x2700 | static_cast<uint32_t>(ccr));
            // DBcc leaves the loop when its condition is true, without touching the counter, and
            // goes on past the displacement word at PROGRAM + 4. When it is false, 3 becomes 2 and
            // the branch is taken.
            m68k.data_regs[0] = 3;
            EXPECT_EQ(step(), t ? 12 : 10);
            EXPECT_EQ(m68k.pc, PROGRAM + (t ? 4u : 6u));
            EXPECT_EQ(m68k.data_regs[0], t ? 3u : 2u);
        }
    }
}

TEST_F(Instructions, CycleCounts) {
    // Rows without sr or d0 use the defaults below. TRAP, TRAPV and a trapping CHK charge nothing
    // themselves but owe 34 or 40 cycles, so step() goes on through the first handler instruction
    // and returns, for TRAP, 34 + 4 = 38. ILLEGAL and a privilege violation charge their 34 at
    // once. Predecrement adds 2 for a source or a read-modify-write operand (ADD.L (A0),D0 is 14,
    // ADD.L -(A0),D0 is 16), and ADDQ.W to A0 is expected at 4 where SUBQ.W takes 8.
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        int cycles;
        uint32_t sr = 0x2700;
        // Zero also serves as the index in the (d8,An,Xn) and (d8,PC,Xn) rows, whose extension
        // words name D0. In the CHK rows 0xffff and 0x8000 are negative words and trap whatever
        // the bound is. The DBF rows need 1 to branch and 0 to expire.
        uint32_t d0 = 0;
    } rows[] = {
        {"MOVE.W D0,-(A1)", {0x3300}, 8},
        {"MOVE.W -(A0),D1", {0x3220}, 10},
        {"MOVE.L (A0)+,-(A1)", {0x2318}, 20},
        {"MOVE.B (d8,PC,Xn),(xxx).L", {0x13fb, 0x0000, 0x0003, 0x0000}, 26},
        {"MOVE.L #imm,(xxx).L", {0x23fc, 0x0000, 0x0001, 0x0003, 0x0000}, 28},
        {"MOVE.B (A7)+,D0", {0x101f}, 8},
        {"MOVE.B D0,-(A7)", {0x1f00}, 8},
        {"MOVE.L D0,D1", {0x2200}, 4},
        {"MOVE.W (d16,A0),(d8,A1,Xn)", {0x33a8, 0x0000, 0x0000}, 22},
        {"MOVEA.W #imm,A0", {0x307c, 0x1234}, 8},
        {"MOVEA.L (d16,PC),A0", {0x207a, 0x0010}, 16},
        {"MOVEQ", {0x7001}, 4},
        {"ADD.B D1,D0", {0xd001}, 4},
        {"ADD.L D1,D0", {0xd081}, 8},
        {"ADD.L A1,D0", {0xd089}, 8},
        {"ADD.L #imm,D0", {0xd0bc, 0x0000, 0x0001}, 16},
        {"ADD.W #imm,D0", {0xd07c, 0x0001}, 8},
        {"ADD.L (A0),D0", {0xd090}, 14},
        {"ADD.W -(A0),D0", {0xd060}, 10},
        {"ADD.L -(A0),D0", {0xd0a0}, 16},
        {"ADD.W (d8,PC,Xn),D0", {0xd07b, 0x0000}, 14},
        {"ADD.L (xxx).L,D0", {0xd0b9, 0x0003, 0x0000}, 22},
        {"ADD.W D0,(A0)", {0xd150}, 12},
        {"ADD.B D0,-(A0)", {0xd120}, 14},
        {"ADD.L D0,(d8,A0,Xn)", {0xd1b0, 0x0000}, 26},
        {"SUB.L D0,(xxx).L", {0x91b9, 0x0003, 0x0000}, 28},
        {"SUB.W (xxx).W,D0", {0x9078, 0x2000}, 12},
        {"ADDA.W D0,A0", {0xd0c0}, 8},
        {"ADDA.L D0,A0", {0xd1c0}, 8},
        {"ADDA.L (A1),A0", {0xd1d1}, 14},
        {"ADDA.W #imm,A0", {0xd0fc, 0x0001}, 12},
        {"SUBA.L #imm,A0", {0x91fc, 0x0000, 0x0001}, 16},
        {"SUBA.W -(A1),A0", {0x90e1}, 14},
        {"ADDI.B #1,D0", {0x0600, 0x0001}, 8},
        {"ADDI.L #1,D0", {0x0680, 0x0000, 0x0001}, 16},
        {"ADDI.W #1,(A0)", {0x0650, 0x0001}, 16},
        {"SUBI.L #1,-(A0)", {0x04a0, 0x0000, 0x0001}, 30},
        {"ADDI.L #1,(xxx).L", {0x06b9, 0x0000, 0x0001, 0x0003, 0x0000}, 36},
        {"SUBI.B #1,(d8,A0,Xn)", {0x0430, 0x0001, 0x0000}, 22},
        {"ADDQ.B #1,D0", {0x5200}, 4},
        {"ADDQ.L #1,D0", {0x5280}, 8},
        {"ADDQ.W #1,A0", {0x5248}, 4},
        {"ADDQ.L #1,A0", {0x5288}, 8},
        {"SUBQ.W #1,A0", {0x5348}, 8},
        {"SUBQ.L #1,A0", {0x5388}, 8},
        {"ADDQ.W #1,(A0)", {0x5250}, 12},
        {"SUBQ.L #1,(d16,A0)", {0x53a8, 0x0000}, 24},
        {"ADDQ.B #1,(xxx).L", {0x5239, 0x0003, 0x0000}, 20},
        {"BRA.B", {0x6002}, 10},
        {"BRA.W", {0x6000, 0x0002}, 10},
        {"BSR.B", {0x6102}, 18},
        {"BSR.W", {0x6100, 0x0002}, 18},
        {"BEQ.B not taken", {0x6702}, 8},
        {"BEQ.W not taken", {0x6700, 0x0002}, 12},
        {"DBF counting", {0x51c8, 0xfffe}, 10, 0x2700, 1},
        {"DBF expired", {0x51c8, 0xfffe}, 14, 0x2700, 0},
        {"DBT", {0x50c8, 0xfffe}, 12},
        {"ST (A0)", {0x50d0}, 12},
        {"SF (A0)+", {0x51d8}, 12},
        {"SF -(A0)", {0x51e0}, 14},
        {"ST (d16,A0)", {0x50e8, 0x0000}, 16},
        {"ST (xxx).W", {0x50f8, 0x2000}, 16},
        {"ST (d8,A0,Xn)", {0x50f0, 0x0000}, 18},
        {"ST (xxx).L", {0x50f9, 0x0003, 0x0000}, 20},
        {"ST -(A7)", {0x50e7}, 14},
        {"JMP (A0)", {0x4ed0}, 8},
        {"JMP (d16,A0)", {0x4ee8, 0x0000}, 10},
        {"JMP (d16,PC)", {0x4efa, 0x0000}, 10},
        {"JMP (xxx).L", {0x4ef9, 0x0002, 0x0000}, 12},
        {"JMP (d8,PC,Xn)", {0x4efb, 0x0000}, 14},
        {"JSR (A0)", {0x4e90}, 16},
        {"JSR (xxx).W", {0x4eb8, 0x2000}, 18},
        {"JSR (xxx).L", {0x4eb9, 0x0002, 0x0000}, 20},
        {"JSR (d8,A0,Xn)", {0x4eb0, 0x0000}, 22},
        {"RTS", {0x4e75}, 16},
        {"RTR", {0x4e77}, 20},
        {"NOP", {0x4e71}, 4},
        {"MOVE D0,CCR", {0x44c0}, 12},
        {"MOVE (A0),CCR", {0x44d0}, 16},
        {"MOVE #imm,SR", {0x46fc, 0x2700}, 16},
        {"MOVE (xxx).L,SR", {0x46f9, 0x0003, 0x0000}, 24},
        {"MOVE SR,D0", {0x40c0}, 6},
        {"MOVE SR,(A0)", {0x40d0}, 12},
        {"MOVE SR,-(A0)", {0x40e0}, 14},
        {"ANDI #imm,CCR", {0x023c, 0x00ff}, 20},
        {"ORI #imm,SR", {0x007c, 0x0700}, 20},
        {"EORI #imm,SR", {0x0a7c, 0x0000}, 20},
        {"MOVE A0,USP", {0x4e60}, 4},
        {"MOVE USP,A0", {0x4e68}, 4},
        {"RESET", {0x4e70}, 132},
        {"RTE", {0x4e73}, 20},
        {"TRAPV, V clear", {0x4e76}, 4},
        {"TRAPV, V set, then the handler's NOP", {0x4e76}, 34 + 4, 0x2702},
        {"TRAP #1, then the handler's NOP", {0x4e41}, 34 + 4},
        {"CHK D1,D0 within", {0x4181}, 10},
        {"CHK (d16,A0),D0 within", {0x41a8, 0x0000}, 18},
        {"CHK D1,D0 trapping, then the handler's NOP", {0x4181}, 40 + 4, 0x2700, 0xffff},
        {"CHK (xxx).L,D0 trapping, then the handler's NOP", {0x41b9, 0x0003, 0x0000}, 40 + 4, 0x2700, 0x8000},
        {"ILLEGAL", {0x4afc}, 34},
        {"no form", {0x1008}, 34},
        {"line 1010", {0xa123}, 4},
        {"line 1111", {0xf123}, 4},
        {"privilege violation", {0x4e70}, 34, 0x0000},
        {"BRA with displacement $ff", {0x60ff}, 34},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program, r.sr);
        // A0 and A1 point at separate areas away from the program, so writes through them don't
        // overwrite the opcode words.
        m68k.address_regs[0] = 0x20000;
        m68k.address_regs[1] = 0x30000;
        m68k.data_regs[0] = r.d0;
        // D1 is the upper bound for CHK D1,D0: a D0 of 0 lies within 0 to 5.
        m68k.data_regs[1] = 5;
        EXPECT_EQ(step(), r.cycles);
    }
}

// Register results and flags (CCR = X N Z V C in bits 4-0).
TEST_F(Instructions, MoveAddSubtractResultsAndFlags) {
    // Flag values can be read bit by bit: 0x80 + 0x80 as bytes gives 0 with X, Z, V and C, which
    // is 0x17, and 0 - 1 gives X, N and C, 0x19. Byte and word forms keep the rest of D0, so
    // 0xabcdffff + 1 as a word is 0xabcd0000. MOVE and MOVEQ replace N and Z, clear V and C and
    // keep X, which turns 0x13 into 0x18 for a negative value.
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t d0, d1, ccr_in;
        uint32_t d0_out, ccr_out;
    } rows[] = {
        {"ADD.B D1,D0 wraps", {0xd001}, 0x12345680, 0x80, 0, 0x12345600, 0x17},
        {"ADD.W keeps the upper word", {0xd041}, 0xabcdffff, 1, 0, 0xabcd0000, 0x15},
        {"ADD.L overflow", {0xd081}, 0x7fffffff, 1, 0x15, 0x80000000, 0x0a},
        {"ADD.L plain", {0xd081}, 2, 3, 0x1f, 5, 0x00},
        {"ADD.W D1,D0 carry", {0xd041}, 0x8000, 0x8000, 0, 0, 0x17},
        {"SUB.B #1 overflow", {0x903c, 0x0001}, 0x80, 0, 0x1f, 0x7f, 0x02},
        {"SUB.L #1 borrow", {0x90bc, 0x0000, 0x0001}, 0, 0, 0, 0xffffffff, 0x19},
        {"SUB.W D1,D0 is D0 minus D1", {0x9041}, 0x00050005, 7, 0, 0x0005fffe, 0x19},
        {"SUB.L equal", {0x9081}, 9, 9, 0x1b, 0, 0x04},
        {"SUB.B negative minus positive overflows", {0x9001}, 0x81, 2, 0, 0x7f, 0x02},
        {"SUBQ.L #8 to zero", {0x5180}, 8, 0, 0, 0, 0x04},
        {"ADDQ.B #8 (field 0)", {0x5000}, 0x10, 0, 0x1f, 0x18, 0x00},
        {"ADDI.B ignores the high byte", {0x0600, 0x1234}, 0x01, 0, 0, 0x35, 0x00},
        {"SUBI.W", {0x0440, 0x0001}, 0xffff0000, 0, 0, 0xffffffff, 0x19},
        {"MOVE.W #$8000 keeps X", {0x303c, 0x8000}, 0x12345678, 0, 0x13, 0x12348000, 0x18},
        {"MOVE.L zero", {0x2001}, 0x12345678, 0, 0x1b, 0, 0x14},
        {"MOVE.B keeps the upper bytes", {0x1001}, 0x12345678, 0xff, 0, 0x123456ff, 0x08},
        {"MOVEQ #$80", {0x7080}, 0, 0, 0x03, 0xffffff80, 0x08},
        {"MOVEQ #0", {0x7000}, 5, 0, 0x13, 0, 0x14},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program, 0x2700 | r.ccr_in);
        m68k.data_regs[0] = r.d0;
        m68k.data_regs[1] = r.d1;
        step();
        EXPECT_EQ(m68k.data_regs[0], r.d0_out);
        // The mask drops the system byte and leaves the five flags.
        EXPECT_EQ(m68k_get_sr() & 0x1f, r.ccr_out);
    }
}

TEST_F(Instructions, AddressRegisterForms) {
    // Word sources are sign-extended and the whole register changes. ADDA.W #$8000 adds -0x8000,
    // so 0x10000 becomes 0x8000. SUBA.W uses only the low word 2 of D0 and gives 0x100 - 2 = 0xfe,
    // while SUBA.L subtracts all of 0x10002 and gives 0xffff00fe.
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t d0, a0, a0_out;
        int cycles;
    } rows[] = {
        {"MOVEA.W #$ffff", {0x307c, 0xffff}, 0, 0, 0xffffffff, 8},
        {"MOVEA.W D0 takes the low word", {0x3040}, 0x12348000, 0, 0xffff8000, 4},
        {"MOVEA.L #", {0x207c, 0xff10, 0x0000}, 0, 0, 0xff100000, 12},
        {"ADDQ.W #1 changes all 32 bits", {0x5248}, 0, 0x0000ffff, 0x00010000, 4},
        {"SUBQ.W #1", {0x5348}, 0, 0x00010000, 0x0000ffff, 8},
        {"ADDA.W #$8000", {0xd0fc, 0x8000}, 0, 0x00010000, 0x00008000, 12},
        {"SUBA.W D0 sign-extends its low word", {0x90c0}, 0x00010002, 0x100, 0xfe, 8},
        {"SUBA.L D0", {0x91c0}, 0x00010002, 0x100, 0xffff00fe, 8},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // All five flags start set, so an instruction that clears one is caught below.
        run(r.program, 0x271f);
        m68k.data_regs[0] = r.d0;
        m68k.address_regs[0] = r.a0;
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(m68k.address_regs[0], r.a0_out);
        EXPECT_EQ(m68k_get_sr(), 0x271fu);  // no flag changes
    }
}

TEST_F(Instructions, MemoryOperandsAreReadOnceAndWrittenOnce) {
    // ADD.L D0,(A0) with A0 = $ff003000 works on $003000 and leaves A0.
    run({0xd190});
    // The 68000 drives 24 address bits, so the top byte is ignored on the bus but has to survive
    // in the register.
    m68k.address_regs[0] = 0xff003000;
    m68k.data_regs[0] = 0x10;
    w32(0x3000, 0x20);
    step();
    EXPECT_EQ(r32(0x3000), 0x30u);
    EXPECT_EQ(m68k.address_regs[0], 0xff003000u);
    // SUB.W D0,(A0) is the memory operand minus D0.
    run({0x9150});
    m68k.address_regs[0] = 0x2000;
    m68k.data_regs[0] = 1;
    // The order of operands shows in the result: 0x10 - 1 is 0x0f, while D0 minus memory would be
    // 0xfff1.
    w16(0x2000, 0x10);
    step();
    EXPECT_EQ(r16(0x2000), 0x0fu);
    // Through the handler page: one read, then one write at the same offset.
    run({0xd179, 0x00e0, 0x0010});              // ADD.W D0,$e00010
    // The handler supplies 5 for the read, so the write must carry 5 + 2 = 7. A second read or a
    // write before the read would show in the log's size or order.
    io_read_value = 5;
    m68k.data_regs[0] = 2;
    step();
    ASSERT_EQ(io_log.size(), 2u);
    EXPECT_FALSE(io_log[0].write);
    EXPECT_TRUE(io_log[1].write);
    EXPECT_EQ(io_log[1].offset, 0x10u);
    EXPECT_EQ(io_log[1].data, 7u);
    // ADD.B D0,-(A7) adds into the byte at the new A7 (the upper byte of the word).
    run({0xd127});
    m68k.data_regs[0] = 1;
    // Memory is big-endian, so the byte at STACK - 2 is the 0x40 half and the word becomes 0x4100.
    w16(STACK - 2, 0x4000);
    step();
    EXPECT_EQ(m68k.address_regs[7], STACK - 2);
    EXPECT_EQ(r16(STACK - 2), 0x4100u);
}

TEST_F(Instructions, BranchesAndSubroutines) {
    // BEQ.B with displacement $fe loops on itself.
    run({0x67fe}, 0x2704);
    step();
    // The displacement is -2 from PROGRAM + 2, which is the branch itself.
    EXPECT_EQ(m68k.pc, PROGRAM);
    // Bcc.W with displacement 0 lands on its own displacement word.
    run({0x6600, 0x0000});
    step();
    EXPECT_EQ(m68k.pc, PROGRAM + 2);
    // BRA with displacement $ff takes vector 4 stacking the BRA's address.
    run({0x60ff});
    step();
    EXPECT_EQ(m68k.pc, vector_target(4));
    // The exception frame is the SR word at A7 with the return address as a long at A7 + 2.
    EXPECT_EQ(r32(m68k.address_regs[7] + 2), PROGRAM);
    // DBF D0 = $12340000 expires; $00010001 branches.
    run({0x51c8, 0xfffe});
    // Only the low word counts: 0 becomes 0xffff, which ends the loop, and the upper 0x1234 stays.
    // The next case reaches 0 and still branches, because the loop ends at -1 and not at 0.
    m68k.data_regs[0] = 0x12340000;
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(m68k.data_regs[0], 0x1234ffffu);
    EXPECT_EQ(m68k.pc, PROGRAM + 4);
    run({0x51c8, 0xfffe});
    m68k.data_regs[0] = 0x00010001;
    step();
    EXPECT_EQ(m68k.data_regs[0], 0x00010000u);
    EXPECT_EQ(m68k.pc, PROGRAM);
    // BSR.B and BSR.W stack the address after the instruction; RTS returns.
    run({0x6106});
    step();
    EXPECT_EQ(m68k.pc, PROGRAM + 8);
    // The byte form returns to PROGRAM + 2 and the word form below to PROGRAM + 4, past its
    // displacement word. Both count the displacement from PROGRAM + 2.
    EXPECT_EQ(r32(STACK - 4), PROGRAM + 2);
    run({0x6100, 0x0006, 0x4e71, 0x4e75});
    step();
    EXPECT_EQ(m68k.pc, PROGRAM + 8);
    EXPECT_EQ(r32(STACK - 4), PROGRAM + 4);
    // PROGRAM + 6 holds the RTS, the fourth word. The BSR landed one word past it, so pc is moved
    // back by hand; the pushed address is still on the stack.
    m68k.pc = PROGRAM + 6;
    step();  // RTS
    EXPECT_EQ(m68k.pc, PROGRAM + 4);
    EXPECT_EQ(m68k.address_regs[7], STACK);
    // JSR (A7) jumps to the old A7 and pushes below it.
    run({0x4e97});
    step();
    // The target is worked out before the push; taken afterwards it would be STACK - 4.
    EXPECT_EQ(m68k.pc, STACK);
    EXPECT_EQ(r32(STACK - 4), PROGRAM + 2);
    // JSR (d16,PC) returns past its extension word.
    run({0x4eba, 0x0010});
    step();
    // PC-relative addresses count from the extension word, at PROGRAM + 2.
    EXPECT_EQ(m68k.pc, PROGRAM + 2 + 0x10);
    EXPECT_EQ(r32(STACK - 4), PROGRAM + 4);
    // RTR takes the CCR and leaves S and the mask.
    run({0x4e77}, 0x2500);
    // RTR pops six bytes, a word for the CCR and a long for the PC. The word 0xffff would set T, S
    // and the whole mask if it were taken in full; only bits 4-0 may reach SR, turning 0x2500 into
    // 0x251f.
    m68k.address_regs[7] = STACK - 6;
    w16(STACK - 6, 0xffff);
    w32(STACK - 4, 0x4000);
    step();
    EXPECT_EQ(m68k_get_sr(), 0x251fu);
    EXPECT_EQ(m68k.pc, 0x4000u);
    // SHI to memory writes without reading first.
    run({0x52f9, 0x00e0, 0x0000}, 0x2704);
    // Z is set, so HI is false and the byte written is 0. The upper half of the logged value marks
    // the bits to keep, here the lower byte.
    step();
    ASSERT_EQ(io_log.size(), 1u);
    EXPECT_TRUE(io_log[0].write);
    EXPECT_EQ(io_log[0].data, 0x00ff0000u);  // 0 in the upper byte, the lower kept
}

TEST_F(Instructions, PrivilegedInstructionsInUserMode) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
    } rows[] = {
        {"ANDI to SR", {0x027c, 0xffff}}, {"EORI to SR", {0x0a7c, 0x0000}}, {"ORI to SR", {0x007c, 0x0000}},
        {"MOVE D0,SR", {0x46c0}},         {"MOVE #,SR", {0x46fc, 0x2700}},  {"MOVE A0,USP", {0x4e60}},
        {"MOVE USP,A0", {0x4e68}},        {"RESET", {0x4e70}},              {"RTE", {0x4e73}},
        {"STOP", {0x4e72, 0x2700}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program, 0x0000);
        // The supervisor stack waits in isp while A7 is the user stack. The exception must swap
        // them, so A7 ends 6 below STACK and 0x6000 goes to usp.
        m68k.isp = STACK;
        m68k.address_regs[7] = 0x6000;
        m68k.address_regs[0] = 0x1234;
        EXPECT_EQ(step(), 34);
        EXPECT_EQ(m68k.pc, vector_target(8));
        EXPECT_EQ(m68k.address_regs[7], STACK - 6);
        EXPECT_EQ(r16(STACK - 6), 0x0000u);
        // The stacked address is that of the refused instruction and not of the next one.
        EXPECT_EQ(r32(STACK - 4), PROGRAM);
        // For MOVE A0,USP this shows that 0x1234 was not stored, and the A0 check below does the
        // same for MOVE USP,A0. The stopped check covers STOP.
        EXPECT_EQ(m68k.usp, 0x6000u);
        EXPECT_EQ(m68k.address_regs[0], 0x1234u);
        EXPECT_EQ(m68k.stopped, 0u);
    }
    // MOVE (A0)+,SR reads and steps A0 before the violation.
    run({0x46d8}, 0x0000);
    m68k.isp = STACK;
    m68k.address_regs[0] = 0x2000;
    step();
    // The operand is fetched before the privilege check, so the postincrement stays in effect
    // although SR was not loaded from it.
    EXPECT_EQ(m68k.address_regs[0], 0x2002u);
    EXPECT_EQ(m68k.pc, vector_target(8));
    // MOVE SR,D0 works in user mode.
    run({0x40c0}, 0x0013);
    m68k.data_regs[0] = 0xffffffff;
    step();
    // A word is written: the upper half of D0 keeps its ones.
    EXPECT_EQ(m68k.data_regs[0], 0xffff0013u);
}

TEST_F(Instructions, StatusRegisterWrites) {
    // EORI #4,CCR toggles Z only.
    run({0x0a3c, 0x0004}, 0x2713);
    step();
    EXPECT_EQ(m68k_get_sr(), 0x2717u);
    // MOVE to CCR takes bits 4-0 of the word.
    run({0x44fc, 0xffea});
    step();
    // 0xffea & 0x1f is 0x0a, and the system byte 0x27 is untouched.
    EXPECT_EQ(m68k_get_sr(), 0x270au);
    // Clearing S swaps the stacks: A7 into isp, usp into A7.
    run({0x46fc, 0x0000});
    // usp is set after run() and before the step, since the write to SR is what brings it into A7.
    m68k.usp = 0x6000;
    step();
    EXPECT_EQ(m68k.isp, STACK);
    EXPECT_EQ(m68k.address_regs[7], 0x6000u);
    // Unused bits read 0; T is kept and reported.
    run({0x46fc, 0xffff});
    step();
    // 0xa71f is T, S, the three mask bits and the five flags; the remaining bits of 0xffff are
    // dropped.
    EXPECT_EQ(m68k_get_sr(), 0xa71fu);
    EXPECT_EQ(m68k.pc, PROGRAM + 4);  // no trace exception
    // MOVE USP both ways.
    run({0x4e60, 0x4e6a});
    m68k.address_regs[0] = 0x5550;
    step();
    step();
    EXPECT_EQ(m68k.usp, 0x5550u);
    // The first opcode copies A0 to USP and the second copies USP to A2, so the value has to pass
    // through usp.
    EXPECT_EQ(m68k.address_regs[2], 0x5550u);
}

TEST_F(Instructions, TrapsAndEmulatorLines) {
    // TRAP #n uses vector 32 + n, so #15 gives 47. CHK compares signed words: 0xffff is negative
    // and sets N (0x07 to 0x0f), 6 is above 5 and clears it (0x0f to 0x07), and 5 itself passes.
    // In the immediate row the bound 0x8000 is -32768, so a low word of 0 is above it. Traps and
    // CHK stack the address after the instruction, ILLEGAL and the emulator lines the
    // instruction's own.
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t sr, d0;
        int vector;          // -1: no exception
        uint32_t stacked_pc;
        int charged, owed;
        uint32_t ccr_after;  // checked when vector is 6 or -1 for CHK rows
    } rows[] = {
        {"TRAP #0", {0x4e40}, 0x2700, 0, 32, PROGRAM + 2, 0, 34, 0},
        {"TRAP #15", {0x4e4f}, 0x2700, 0, 47, PROGRAM + 2, 0, 34, 0},
        {"TRAPV with V", {0x4e76}, 0x2702, 0, 7, PROGRAM + 2, 0, 34, 0x02},
        {"TRAPV without V", {0x4e76}, 0x2700, 0, -1, 0, 4, 0, 0},
        {"CHK negative sets N", {0x4181}, 0x2707, 0xffff, 6, PROGRAM + 2, 0, 40, 0x0f},
        {"CHK above the bound clears N", {0x4181}, 0x270f, 6, 6, PROGRAM + 2, 0, 40, 0x07},
        {"CHK at the bound", {0x4181}, 0x270f, 5, -1, 0, 10, 0, 0x0f},
        {"CHK #imm word only", {0x41bc, 0x8000}, 0x2708, 0x00010000, 6, PROGRAM + 4, 0, 40, 0},
        {"ILLEGAL", {0x4afc}, 0x2700, 0, 4, PROGRAM, 34, 0, 0},
        {"line 1010", {0xa000}, 0x2700, 0, 10, PROGRAM, 4, 0, 0},
        {"line 1111", {0xffff}, 0x2700, 0, 11, PROGRAM, 4, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program, r.sr);
        m68k.data_regs[0] = r.d0;
        m68k.data_regs[1] = 5;
        // One instruction by hand, to see charged and owed cycles apart.
        m68k.cycles_left = 1000;
        // pc has to be past the opcode before the call, since CHK #imm takes its bound from there
        // and ends at PROGRAM + 4.
        m68k.previous_pc = m68k.pc;
        m68k.pc += 2;
        m68k.ir = r.program[0];
        m68k_jump_table[m68k.ir]();
        // Charged cycles have left cycles_left when the handler returns; owed ones appear only in
        // owed_cycles. TRAP shows 0 and 34, ILLEGAL 34 and 0.
        EXPECT_EQ(1000 - m68k.cycles_left, r.charged);
        EXPECT_EQ(m68k.owed_cycles, r.owed);
        if (r.vector < 0) {
            // Without an exception, execution goes on after the last program word.
            EXPECT_EQ(m68k.pc, PROGRAM + 2 * static_cast<uint32_t>(r.program.size()));
        } else {
            EXPECT_EQ(m68k.pc, vector_target(r.vector));
            EXPECT_EQ(r32(m68k.address_regs[7] + 2), r.stacked_pc);
            // CHK sets N before the frame is stacked.
            EXPECT_EQ(r16(m68k.address_regs[7]), r.vector == 6 ? (r.sr & ~0x1fu) | r.ccr_after : r.sr);
        }
        // The live flags are checked for the D1 form whether or not it trapped. The row at the
        // bound stacks no frame, so this is its only flag check.
        if (r.program[0] == 0x4181) {
            EXPECT_EQ(m68k_get_sr() & 0x1f, r.ccr_after);
        }
    }
}

}  // namespace
}  // namespace m68k_test
