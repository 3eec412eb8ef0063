// ADDX, SUBX, NEGX (Z only ever cleared), NEG, CLR and EXT.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

// Checks results, condition codes and cycle counts of the extended add, subtract and negate
// instructions and of NEG, CLR and EXT, on registers and in memory. Cases load opcode words with
// run(), set registers, memory and flags, execute with step(), then compare the machine with
// worked-out values. Inputs go in after run() and before step(). The starting flags matter as much
// as the operands, because ADDX, SUBX and NEGX take X in and may clear Z but not set it.
class Extend : public Ops {};

TEST_F(Extend, RegisterResultsAndFlags) {
    // D0 is the destination and D1 the source, so SUBX takes D0 - D1 - X: 0x1234 - 0x1234 - 1 =
    // 0xffff, which sets X, N and C and clears the Z that was set. Several D0 inputs carry a
    // pattern above the operand size to show that byte and word forms leave those bits alone.
    struct Row {
        const char *name;
        uint16_t opcode;
        uint32_t d0, d1, ccr_in, d0_out, ccr_out;
        int cycles;
    } rows[] = {
        {"ADDX.B X in, Z kept set", 0xd101, 0x123456ff, 0x00, X | Z, 0x12345600, X | C | Z, 4},
        {"ADDX.B X in, Z kept clear", 0xd101, 0x123456ff, 0x00, X, 0x12345600, X | C, 4},
        {"ADDX.L overflow", 0xd181, 0x7fffffff, 0x7fffffff, X | Z, 0xffffffff, N | V, 8},
        {"ADDX.W no X", 0xd141, 0xffff0001, 0x00000002, Z, 0xffff0003, 0, 4},
        {"SUBX.W equal with X", 0x9141, 0x00001234, 0x00001234, X | Z, 0x0000ffff, X | N | C, 4},
        {"SUBX.W equal without X", 0x9141, 0xabcd1234, 0x00001234, Z, 0xabcd0000, Z, 4},
        {"SUBX.L borrow out of 0", 0x9181, 0, 1, 0, 0xffffffff, X | N | C, 8},
        {"SUBX.B signed overflow", 0x9101, 0x80, 0x01, 0, 0x7f, V, 4},
        {"NEGX.B 0 with X", 0x4000, 0x00, 0, X | Z, 0xff, X | N | C, 4},
        {"NEGX.B 0 without X keeps Z", 0x4000, 0x00, 0, Z, 0x00, Z, 4},
        {"NEGX.B 0 without X keeps Z clear", 0x4000, 0x00, 0, 0, 0x00, 0, 4},
        {"NEGX.L of most negative", 0x4080, 0x80000000, 0, 0, 0x80000000, X | N | V | C, 6},
        {"NEGX.W 1", 0x4040, 0x55550001, 0, Z, 0x5555ffff, X | N | C, 4},
        {"NEG.B of $80", 0x4400, 0x80, 0, 0, 0x80, X | N | V | C, 4},
        {"NEG.L of 0", 0x4480, 0, 0, X | N | V | C, 0, Z, 6},
        {"NEG.W of 1", 0x4440, 0xffff0001, 0, 0, 0xffffffff, X | N | C, 4},
        {"CLR.B keeps X and the upper bits", 0x4200, 0x12345678, 0, X | N | V | C, 0x12345600, X | Z, 4},
        {"CLR.W", 0x4240, 0x12345678, 0, 0, 0x12340000, Z, 4},
        {"CLR.L", 0x4280, 0x12345678, 0, 0, 0, Z, 6},
        {"EXT.W negative", 0x4880, 0x12345680, 0, X | V | C, 0x1234ff80, X | N, 4},
        {"EXT.W positive", 0x4880, 0x1234ff7f, 0, N, 0x1234007f, 0, 4},
        {"EXT.L", 0x48c0, 0x12348000, 0, 0, 0xffff8000, N, 4},
        {"EXT.L zero", 0x48c0, 0x12340000, 0, N, 0, Z, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run({r.opcode});
        d(0) = r.d0;
        d(1) = r.d1;
        m68k_set_ccr(r.ccr_in);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(d(0), r.d0_out);
        // D1 is only ever a source and must come through unchanged.
        EXPECT_EQ(d(1), r.d1);
        EXPECT_EQ(ccr(), r.ccr_out);
    }
}

// 64-bit sums and differences as two ADDX.L or SUBX.L steps, D1:D0 with
// D3:D2: with Z set beforehand, Z tells whether the whole result is zero.
TEST_F(Extend, ChainsTestTheWholeResult) {
    // 1 + 0xffffffff shows Z at work: the low step gives 0 with X set and leaves Z, then the high
    // step adds 0 + 0 + X = 1 and clears it. In 1 + 0 the low step clears Z, and the high result
    // of 0 must not set it again.
    struct Row { bool sub; uint64_t a, b; } rows[] = {
        {false, 0x0000000100000000, 0xffffffff00000000}, {false, 0x0000000000000001, 0x00000000ffffffff},
        {false, 0x0000000000000001, 0},                  {false, 0x7fffffffffffffff, 1},
        {true, 0x0000000100000000, 0x0000000100000000},  {true, 0x0000000100000000, 1},
        {true, 0, 1},                                    {true, 0x8000000000000000, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.a << (r.sub ? " - " : " + ") << r.b);
        // The low longs (D2 into D0) go first, since the high step (D3 into D1) takes its carry or
        // borrow from X.
        run({r.sub ? uint16_t{0x9182} : uint16_t{0xd182}, r.sub ? uint16_t{0x9383} : uint16_t{0xd383}});
        d(0) = static_cast<uint32_t>(r.a);
        d(1) = static_cast<uint32_t>(r.a >> 32);
        d(2) = static_cast<uint32_t>(r.b);
        d(3) = static_cast<uint32_t>(r.b >> 32);
        // Loading Z alone also clears X, so the low step starts with no carry in.
        m68k_set_ccr(Z);
        step();
        step();
        const uint64_t want = r.sub ? r.a - r.b : r.a + r.b;
        // A sum that wrapped past 64 bits is smaller than a; a difference borrows when b is
        // larger.
        const bool carry = r.sub ? r.b > r.a : want < r.a;
        // Bit 63 of the XOR terms compares signs: a sum overflows when a and b agree and the
        // result differs, a difference when they disagree and the result differs from a.
        // 0x7fffffffffffffff + 1 sets V this way.
        const bool overflow = (r.sub ? (r.a ^ r.b) & (r.a ^ want) : ~(r.a ^ r.b) & (r.a ^ want)) >> 63;
        EXPECT_EQ(uint64_t{d(1)} << 32 | d(0), want);
        EXPECT_EQ(ccr(), (carry ? X | C : 0) | (want >> 63 ? N : 0) | (want == 0 ? Z : 0) | (overflow ? V : 0));
    }
}

TEST_F(Extend, MemoryForms) {
    // ADDX.W -(A0),-(A0): the source below A0, the destination below that.
    run({0xd148});
    a(0) = 0x1000;
    w16(0x0ffe, 0x0001);
    w16(0x0ffc, 0x0002);
    // X joins the sum: 2 + 1 + 1 = 4.
    m68k_set_ccr(X);
    EXPECT_EQ(step(), 18);
    EXPECT_EQ(a(0), 0x0ffcu);
    EXPECT_EQ(r16(0x0ffc), 0x0004u);
    EXPECT_EQ(r16(0x0ffe), 0x0001u);
    // ADDX.B -(A7),-(A1): A7 by 2, A1 by 1.
    run({0xd30f});
    // The odd A1 shows a step of 1. The sum 0x30 also needs X clear after run().
    a(1) = 0x2001;
    w8(STACK - 2, 0x10);
    w8(0x2000, 0x20);
    step();
    EXPECT_EQ(a(7), STACK - 2);
    EXPECT_EQ(a(1), 0x2000u);
    EXPECT_EQ(r8(0x2000), 0x30u);
    // SUBX.B -(A1),-(A7) and SUBX.B -(A7),-(A7).
    run({0x9f09});
    a(1) = 0x2001;
    w8(0x2000, 0x01);
    w8(STACK - 2, 0x03);
    step();
    EXPECT_EQ(a(7), STACK - 2);
    EXPECT_EQ(r8(STACK - 2), 0x02u);
    run({0x9f0f});
    // With A7 on both sides the source is at STACK - 2 and the destination 2 below it: 3 - 1 = 2.
    w8(STACK - 2, 0x01);
    w8(STACK - 4, 0x03);
    step();
    EXPECT_EQ(a(7), STACK - 4);
    EXPECT_EQ(r8(STACK - 4), 0x02u);
    // SUBX.L -(A1),-(A0) at 30 cycles.
    run({0x9189});
    a(0) = 0x3004;
    a(1) = 0x2004;
    w32(0x3000, 10);
    w32(0x2000, 3);
    EXPECT_EQ(step(), 30);
    EXPECT_EQ(r32(0x3000), 7u);
}

TEST_F(Extend, NegateAndClearInMemory) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t before, after;
        int cycles;
    } rows[] = {
        {"NEG.B (A0)", {0x4410}, 0x01, 0xff, 12},
        {"NEG.W (A0)+", {0x4458}, 0x0001, 0xffff, 12},
        {"NEG.L (d16,A0)", {0x44a8, 0x0000}, 0x00000001, 0xffffffff, 24},
        {"NEGX.W (xxx).L", {0x4079, 0x0000, 0x2000}, 0x0001, 0xffff, 20},
        {"NEGX.L (d8,A0,Xn)", {0x40b0, 0x0000}, 0x00000002, 0xfffffffe, 26},
        {"CLR.W (xxx).W", {0x4278, 0x2000}, 0xffff, 0x0000, 16},
        {"CLR.L (A0)", {0x4290}, 0xffffffff, 0, 20},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        a(0) = 0x2000;
        // D0 is the index in the (d8,A0,Xn) row, so zero keeps that operand at 0x2000.
        d(0) = 0;
        // Opcode bits 7-6 give the size: 0x44a8 has bit 7 set for a long, 0x4458 bit 6 for a word,
        // 0x4410 neither for a byte.
        const int bytes = r.program[0] & 0x80 ? 4 : r.program[0] & 0x40 ? 2 : 1;
        if (bytes == 4) w32(0x2000, r.before);
        else if (bytes == 2) w16(0x2000, r.before);
        else w8(0x2000, r.before);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(bytes == 4 ? r32(0x2000) : bytes == 2 ? r16(0x2000) : r8(0x2000), r.after);
    }
    // NEG.B -(A7) and CLR.B (A7)+ step A7 by 2; NEG.B -(A7) takes 14 like other registers.
    run({0x4427, 0x421f});
    w8(STACK - 2, 0x05);
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(a(7), STACK - 2);
    EXPECT_EQ(r8(STACK - 2), 0xfbu);
    step();
    EXPECT_EQ(a(7), STACK);
    EXPECT_EQ(r8(STACK - 2), 0u);
    // CLR.W on the handler page: one write of 0 and no read.
    run({0x4279, 0x00e0, 0x0010});
    EXPECT_EQ(step(), 20);
    // ASSERT ends the test on a wrong count, so the lines below don't index an empty log.
    ASSERT_EQ(io_log.size(), 1u);
    EXPECT_TRUE(io_log[0].write);
    EXPECT_EQ(io_log[0].offset, 0x10u);
    EXPECT_EQ(io_log[0].data, 0u);
}

}  // namespace
}  // namespace m68k_test
