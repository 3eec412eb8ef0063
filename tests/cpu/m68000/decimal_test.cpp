// ABCD, SBCD and NBCD against decimal arithmetic, and the results the digit
// adjustments give for bytes that are not decimal.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

class Decimal : public Ops {
protected:
    using Ops::run;
    // Runs the one-word instruction at PROGRAM with the low bytes of D0 and
    // D1 and the given CCR; returns the cycles.
    // Boots once; later calls only rewrite the opcode and return PC to it.
    int run(uint16_t opcode, uint32_t d0, uint32_t d1, uint32_t flags) {
        if (!booted) start({opcode});
        booted = true;
        w16(PROGRAM, opcode);
        m68k_store_pc(PROGRAM);
        d(0) = 0x12345600 | d0;
        d(1) = 0xabcdef00 | d1;
        m68k_set_ccr(flags);
        return step();
    }
    bool booted = false;
};

uint32_t bcd(int v) { return static_cast<uint32_t>(v / 10 * 16 + v % 10); }

TEST_F(Decimal, AddAndSubtractEveryDecimalPair) {
    for (int x = 0; x < 2; x++)
        for (int a = 0; a < 100; a++)
            for (int b = 0; b < 100; b++)
                for (const bool sub : {false, true}) {
                    SCOPED_TRACE(testing::Message() << (sub ? "SBCD " : "ABCD ") << a << "," << b << " X=" << x);
                    // Z set beforehand: it survives only a zero result.
                    const uint32_t before = (x ? X : 0) | Z | V;
                    ASSERT_EQ(run(sub ? 0x8101 : 0xc101, bcd(a), bcd(b), before), 6);
                    const int exact = sub ? a - b - x : a + b + x;
                    const bool carry = sub ? exact < 0 : exact > 99;
                    const uint32_t result = bcd((exact + 100) % 100);
                    ASSERT_EQ(d(0), 0x12345600 | result);
                    ASSERT_EQ(d(1), 0xabcdef00 | bcd(b));
                    const uint32_t expected =
                        (carry ? X | C : 0) | (result & 0x80 ? N : 0) | (result == 0 ? Z : 0) | V;
                    ASSERT_EQ(ccr(), expected);
                }
}

TEST_F(Decimal, NegateEveryDecimalByte) {
    for (int x = 0; x < 2; x++)
        for (int a = 0; a < 100; a++) {
            SCOPED_TRACE(testing::Message() << "NBCD " << a << " X=" << x);
            // N and V are never touched; Z survives only a zero result.
            const uint32_t before = (x ? X : 0) | Z | N | V;
            ASSERT_EQ(run(0x4800, bcd(a), 0, before), 6);
            const bool borrow = a + x != 0;
            const uint32_t result = borrow ? bcd(100 - a - x) : 0;
            ASSERT_EQ(d(0), 0x12345600 | result);
            ASSERT_EQ(ccr(), (borrow ? X | C : 0) | (result == 0 ? Z : 0) | N | V);
        }
}

TEST_F(Decimal, BytesThatAreNotDecimal) {
    struct Row { uint16_t op; uint32_t dst, src, x, result, flags; } rows[] = {
        {0xc101, 0x0a, 0x00, 0, 0x10, 0},          // ABCD: low digit adjusted
        {0xc101, 0xf0, 0x00, 0, 0x50, X | C},      // high digit over 9
        {0xc101, 0xff, 0xff, 1, 0x65, X | C},
        {0x8101, 0x0a, 0x00, 0, 0x04, 0},          // SBCD
        {0x8101, 0x00, 0x0f, 0, 0x8b, X | C | N},
        {0x8101, 0xa0, 0x00, 0, 0x40, X | C},
        {0x4800, 0xa0, 0x00, 0, 0x00, X | C},      // NBCD: 0x100 stores 0 and clears Z
        {0x4800, 0x0f, 0x00, 0, 0x8b, X | C},
        {0x4800, 0x9a, 0x00, 0, 0x00, X | C | Z},  // a zero result leaves Z set
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.op << " " << r.dst << "," << r.src);
        // NBCD 0xa0 is given Z clear; the others Z set.
        const uint32_t z = r.op == 0x4800 && r.dst == 0xa0 ? 0 : Z;
        run(r.op, r.dst, r.src, (r.x ? X : 0) | z);
        EXPECT_EQ(d(0) & 0xff, r.result);
        EXPECT_EQ(d(0) >> 8, 0x123456u);
        EXPECT_EQ(ccr(), r.flags);
    }
    // NBCD 0xa0 with Z set before: 0x100 still clears it.
    run(0x4800, 0xa0, 0, Z);
    EXPECT_EQ(ccr(), X | C);
}

TEST_F(Decimal, MemoryFormsStepBothRegistersAndA7ByTwo) {
    start({0xc109});  // ABCD -(A1),-(A0)
    a(0) = 0x2002;
    a(1) = 0x3001;
    w8(0x3000, 0x38);
    w8(0x2001, 0x45);
    m68k_set_ccr(0);
    EXPECT_EQ(step(), 18);
    EXPECT_EQ(a(1), 0x3000u);
    EXPECT_EQ(a(0), 0x2001u);
    EXPECT_EQ(r8(0x2001), 0x83u);
    EXPECT_EQ(ccr(), N);

    // One register in both roles steps twice, the source first.
    start({0x850a});  // SBCD -(A2),-(A2)
    a(2) = 0x2002;
    w8(0x2001, 0x01);  // source
    w8(0x2000, 0x00);  // destination
    m68k_set_ccr(0);
    step();
    EXPECT_EQ(a(2), 0x2000u);
    EXPECT_EQ(r8(0x2000), 0x99u);
    EXPECT_EQ(r8(0x2001), 0x01u);
    EXPECT_EQ(ccr(), X | C | N);

    start({0xcf0f});  // ABCD -(A7),-(A7)
    a(7) = 0x2004;
    w8(0x2002, 0x01);
    w8(0x2000, 0x99);
    m68k_set_ccr(Z);
    step();
    EXPECT_EQ(a(7), 0x2000u);
    EXPECT_EQ(r8(0x2000), 0x00u);
    EXPECT_EQ(ccr(), X | C | Z);

    start({0x481f});  // NBCD (A7)+
    a(7) = 0x2000;
    w8(0x2000, 0x01);
    m68k_set_ccr(0);
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(a(7), 0x2002u);
    EXPECT_EQ(r8(0x2000), 0x99u);
}

TEST_F(Decimal, NbcdInEveryMemoryMode) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t a0_out;
        int cycles;
    } rows[] = {
        {"(A0)", {0x4810}, 0x2000, 12},           {"(A0)+", {0x4818}, 0x2001, 12},
        {"-(A0)", {0x4820}, 0x1fff, 14},          {"(d16,A0)", {0x4828, 0x0000}, 0x2000, 16},
        {"(d8,A0,D0.W)", {0x4830, 0x0000}, 0x2000, 18}, {"(xxx).W", {0x4838, 0x2000}, 0x2000, 16},
        {"(xxx).L", {0x4839, 0x0000, 0x2000}, 0x2000, 20},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        a(0) = 0x2000;
        d(0) = 0;
        w8(0x2000, 0x01);
        w8(0x1fff, 0x01);
        m68k_set_ccr(0);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(a(0), r.a0_out);
        EXPECT_EQ(r8(r.a0_out == 0x1fff ? 0x1fff : 0x2000), 0x99u);
        EXPECT_EQ(ccr(), X | C);
    }
    run({0x4827});  // NBCD -(A7) steps A7 by 2
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(a(7), STACK - 2);
}

TEST_F(Decimal, NbcdOfZeroWithXClearWritesNothing) {
    start({0x4839, 0x00e0, 0x0000});  // NBCD ($E00000).L: the I/O page logs every access
    m68k_set_ccr(0);
    EXPECT_EQ(step(), 20);
    ASSERT_EQ(io_log.size(), 1u);
    EXPECT_FALSE(io_log[0].write);
    EXPECT_EQ(ccr(), 0u);
}

}  // namespace
}  // namespace m68k_test
