// MULU, MULS, DIVU and DIVS: products, quotients, overflow and the zero
// divide, with their fixed times.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

// Runs multiply and divide instructions one at a time on the fixture's machine and checks results,
// condition codes, program counter and cycle counts against worked-out values. A program is loaded
// by run(), which boots the machine and loads SR, so registers and flags have to be set after it
// and before the instruction runs. The zero divides go through by_hand(), which keeps the cycles
// charged apart from the cycles owed; the other rows use step().
class MulDiv : public Ops {};

// A divide leaves the quotient in the low word and the remainder, with the dividend's sign, in the
// high word: -7 by 2 gives 0xfffffffd, remainder -1 and quotient -3. If the quotient does not fit,
// D0, N and Z stay as they were, V is set and C cleared. 32768 by -1 still fits as -32768; 32769
// by -1 does not.
TEST_F(MulDiv, ResultsFlagsAndTimes) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t d0, d1, ccr_in, d0_out, ccr_out;
        int cycles;
    } rows[] = {
        {"MULU #$ffff", {0xc0fc, 0xffff}, 0x1234ffff, 0, X | V | C, 0xfffe0001, X | N, 58},
        {"MULU D1 zero", {0xc0c1}, 0xffffffff, 0xffff0000, N | V | C, 0, Z, 54},
        {"MULU D1 small", {0xc0c1}, 3, 5, 0, 15, 0, 54},
        {"MULS #-32768", {0xc1fc, 0x8000}, 0x00008000, 0, N, 0x40000000, 0, 58},
        {"MULS #-1 by 1", {0xc1fc, 0xffff}, 0xabcd0001, 0, 0, 0xffffffff, N, 58},
        {"MULS D1", {0xc1c1}, 0xfffd, 7, 0, 0xffffffeb, N, 54},
        {"DIVU #1 overflow", {0x80fc, 0x0001}, 0x00010000, 0, Z | N | C, 0x00010000, Z | N | V, 144},
        {"DIVU #2", {0x80fc, 0x0002}, 7, 0, V | C | X, 0x00010003, X, 144},
        {"DIVU D1 quotient 0", {0x80c1}, 5, 7, N, 0x00050000, Z, 140},
        {"DIVU D1 quotient with bit 15", {0x80c1}, 0x8000, 1, 0, 0x00008000, N, 140},
        {"DIVS #2 of -7", {0x81fc, 0x0002}, 0xfffffff9, 0, 0, 0xfffffffd, N, 162},
        {"DIVS #-1 of most negative", {0x81fc, 0xffff}, 0x80000000, 0, C, 0x80000000, V, 162},
        {"DIVS #1 of -32768", {0x81fc, 0x0001}, 0xffff8000, 0, 0, 0x00008000, N, 162},
        {"DIVS #1 of 32768", {0x81fc, 0x0001}, 0x00008000, 0, Z, 0x00008000, Z | V, 162},
        {"DIVS #-1 of 32768", {0x81fc, 0xffff}, 0x00008000, 0, 0, 0x00008000, N, 162},
        {"DIVS #-1 of 32769 overflows", {0x81fc, 0xffff}, 0x00008001, 0, 0, 0x00008001, V, 162},
        {"DIVS #-2 of 7", {0x81fc, 0xfffe}, 7, 0, 0, 0x0001fffd, N, 162},
        {"DIVS D1 of most negative by 2", {0x81c1}, 0x80000000, 2, 0, 0x80000000, V, 158},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        d(0) = r.d0;
        d(1) = r.d1;
        m68k_set_ccr(r.ccr_in);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(d(0), r.d0_out);
        EXPECT_EQ(ccr(), r.ccr_out);
        EXPECT_EQ(pc(), PROGRAM + 2 * static_cast<uint32_t>(r.program.size()));
    }
}

// A time is that of the register form plus the cost of the addressing mode: MULU takes 54 from a
// register, so 58 through (A0) and 66 through an absolute long address.
TEST_F(MulDiv, SourceAddressTimes) {
    struct Row {
        std::vector<uint16_t> program;
        int cycles;
    } rows[] = {
        {{0xc0d0}, 58},          {{0xc1d8}, 58}, {{0xc0e0}, 60}, {{0xc1e8, 0}, 62}, {{0xc0f0, 0}, 64},
        {{0xc1f8, 0x2000}, 62},  {{0xc0f9, 0, 0x2000}, 66},     {{0xc1fa, 0}, 62}, {{0xc0fb, 0}, 64},
        {{0x80d0}, 144},         {{0x80e0}, 146}, {{0x80f0, 0}, 150}, {{0x80f9, 0, 0x2000}, 152},
        {{0x81d0}, 162},         {{0x81e8, 0}, 166}, {{0x81fb, 0x0010}, 168}, {{0x81f8, 0x2000}, 166},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.program[0]);
        run(r.program);
        // With A0 one word up, -(A0) reads 0x2000 and the other A0 modes read 0x2002; both hold 3,
        // a nonzero divisor. The PC-relative DIVS reads PROGRAM + 0x12 instead, the last NOP that
        // run() stores.
        a(0) = 0x2002;
        d(0) = 0;  // dividend, and the index of the indexed modes
        w16(0x2000, 3);
        w16(0x2002, 3);
        EXPECT_EQ(step(), r.cycles);
    }
}

TEST_F(MulDiv, ZeroDivideStacksTheNextInstructionAndChargesOnlyTheException) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t a0_out;
    } rows[] = {
        {"DIVU (A0)+,D1", {0x82d8}, 0x2002},
        {"DIVS #0,D1", {0x83fc, 0x0000}, 0x2000},
        {"DIVU (xxx).L,D1", {0x82f9, 0x0000, 0x2000}, 0x2000},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        a(0) = 0x2000;
        w16(0x2000, 0);
        d(1) = 0x12345678;
        m68k_set_ccr(X | N | Z | V | C);
        EXPECT_EQ(by_hand(), 0);
        EXPECT_EQ(m68k.owed_cycles, 38);
        EXPECT_EQ(pc(), vector_target(5));
        // The frame has the SR word at A7 and the return address in the long word above it.
        EXPECT_EQ(r32(a(7) + 2), PROGRAM + 2 * static_cast<uint32_t>(r.program.size()));
        EXPECT_EQ(r16(a(7)) & 0x1f, X | N | Z | V);  // C cleared before the frame
        EXPECT_EQ(d(1), 0x12345678u);
        EXPECT_EQ(a(0), r.a0_out);
    }
    // Through the execute loop the owed time is counted with the run, here
    // with the NOP at the vector.
    run({0x80fc, 0x0000});
    EXPECT_EQ(step(), 38 + 4);
}

}  // namespace
}  // namespace m68k_test
