// The flag tables against flags computed bit by bit, and the flag rules of
// the instruction classes that do not use the tables.
#include <gtest/gtest.h>

#include "z80_machine.h"

namespace {

// Recomputes Z80 flags with plain arithmetic and compares them with the emulator's lookup tables,
// then checks whole instructions. The table tests read the tables directly and execute nothing;
// sz() and parity() supply the parts their expected values share. The decimal test chains two
// tables, feeding the flags of an addition or subtraction into the DAA lookup. The last test runs
// short programs and compares AF and HL with a snapshot edited to the expected result.
class Z80Flags : public Z80Machine {};

// Bits 5 and 3 are left out, so the tables compared with this must hold 0 there.
int sz(int v) { return (v & 0xff) == 0 ? 0x40 : v & 0x80; }
int parity(int v) { return __builtin_popcount(v & 0xff) % 2 == 0 ? 0x04 : 0; }

TEST_F(Z80Flags, AdditionAndSubtractionTablesMatchBitwiseFlags) {
    for (int c = 0; c < 2; c++)
        for (int a = 0; a < 256; a++)
            for (int v = 0; v < 256; v++) {
                // The tables are indexed by carry, first operand and result, not by the second
                // operand, which those three determine. 0x7f + 0x01 without carry is looked up at
                // 0x7f80 and must give S, H and PV: 0x94.
                int sum = a + v + c;
                int r = sum & 0xff;
                int sa = static_cast<int8_t>(a), sv = static_cast<int8_t>(v);
                int ssum = sa + sv + c;
                int add = sz(r) | (((a & 15) + (v & 15) + c) > 15 ? 0x10 : 0) | (ssum < -128 || ssum > 127 ? 4 : 0) |
                          (sum > 255 ? 1 : 0);
                ASSERT_EQ(z80_flags_add[c << 16 | a << 8 | r], add) << "add a=" << a << " v=" << v << " c=" << c;
                int diff = a - v - c;
                r = diff & 0xff;
                int sdiff = sa - sv - c;
                int sub = sz(r) | 2 | (((a & 15) - (v & 15) - c) < 0 ? 0x10 : 0) |
                          (sdiff < -128 || sdiff > 127 ? 4 : 0) | (diff < 0 ? 1 : 0);
                ASSERT_EQ(z80_flags_sub[c << 16 | a << 8 | r], sub) << "sub a=" << a << " v=" << v << " c=" << c;
            }
}

TEST_F(Z80Flags, ByteTablesMatchBitwiseFlags) {
    for (int v = 0; v < 256; v++) {
        SCOPED_TRACE(v);
        EXPECT_EQ(z80_flags_sz[v], sz(v));
        EXPECT_EQ(z80_flags_szp[v], sz(v) | parity(v));
        // Here PV goes with Z instead of showing parity: 3 gives 0, although z80_flags_szp has PV
        // set for it.
        EXPECT_EQ(z80_flags_bit[v], v == 0 ? 0x44 : (v & 0x80));
        // The INC and DEC tables are indexed by the result, so the old value is worked back from
        // it. Overflow then has one case each, 7F to 80 and 80 to 7F. C is not in the entries.
        int before = (v - 1) & 0xff;  // INC before -> v
        EXPECT_EQ(z80_flags_inc[v], sz(v) | ((before & 15) == 15 ? 0x10 : 0) | (before == 0x7f ? 4 : 0));
        before = (v + 1) & 0xff;  // DEC before -> v
        EXPECT_EQ(z80_flags_dec[v], sz(v) | 2 | ((before & 15) == 0 ? 0x10 : 0) | (before == 0x80 ? 4 : 0));
    }
}

// Valid for 0 to 99 only: 42 becomes 0x42.
int to_bcd(int n) { return (n / 10) << 4 | (n % 10); }

// DAA after ADD or SUB of two BCD numbers gives their BCD sum or difference,
// with C as the decimal carry or borrow.
TEST_F(Z80Flags, DaaCorrectsEveryBcdSumAndDifference) {
    for (int x = 0; x < 100; x++)
        for (int y = 0; y < 100; y++) {
            int a = to_bcd(x), b = to_bcd(y);
            int r = (a + b) & 0xff;
            int f = z80_flags_add[a << 8 | r];
            // The index has N in bit 10, H in bit 9, C in bit 8 and the uncorrected result below;
            // the entry has the corrected A in its high byte and F in its low byte. 19 + 19 gives
            // 0x32 with H, so entry 0x232 holds 0x38 on top.
            uint16_t e = z80_daa[(f & 2) << 9 | (f & 0x10) << 5 | (f & 1) << 8 | r];
            ASSERT_EQ(e >> 8, to_bcd((x + y) % 100)) << x << "+" << y;
            ASSERT_EQ(e & 1, x + y > 99 ? 1 : 0) << x << "+" << y;
            r = (a - b) & 0xff;
            f = z80_flags_sub[a << 8 | r];
            e = z80_daa[(f & 2) << 9 | (f & 0x10) << 5 | (f & 1) << 8 | r];
            // Adding 100 keeps the remainder positive: 5 - 10 must read 95, with C as the borrow.
            ASSERT_EQ(e >> 8, to_bcd((x - y + 100) % 100)) << x << "-" << y;
            ASSERT_EQ(e & 1, x < y ? 1 : 0) << x << "-" << y;
            int na = e >> 8;
            // The mask picks S, Z, bits 5 and 3, and N. Bits 5 and 3 copy the corrected A, and N
            // stays set after a subtraction.
            ASSERT_EQ(e & 0xea, sz(na) | (na & 0x28) | 0x02) << x << "-" << y;
            ASSERT_EQ(e & 4, parity(na));
        }
    EXPECT_EQ(z80_daa[0], 0x0044);
    EXPECT_EQ(z80_daa[0x0a], 0x1010);
}

// The arithmetic and rotate rules, each one instruction.
TEST_F(Z80Flags, InstructionClassesFollowTheirFlagRules) {
    struct Row {
        const char *name, *code, *before, *after;
    } rows[] = {
        {"SUB A", "97", "A=45 F=00", "A=00 F=42"},
        {"CP A", "BF", "A=45 F=00", "F=42"},
        {"SBC A,A carry", "9F", "A=45 F=01", "A=FF F=93"},
        {"CP 28 clears 5 and 3", "FE 28", "A=30 F=00", "F=12"},
        {"ADC A,FF carry", "CE FF", "A=10 F=01", "A=10 F=11"},
        {"INC A 7F", "3C", "A=7F F=01", "A=80 F=95"},
        {"DEC A 80", "3D", "A=80 F=00", "A=7F F=16"},
        {"INC A FF", "3C", "A=FF F=00", "A=00 F=50"},
        {"RLCA keeps 5 and 3", "07", "A=01 F=28", "A=02 F=28"},
        {"RLCA keeps S Z PV", "07", "A=80 F=C4", "A=01 F=C5"},
        {"RRCA", "0F", "A=01 F=13", "A=80 F=01"},
        {"RLA", "17", "A=80 F=01", "A=01 F=01"},
        {"RRA", "1F", "A=01 F=00", "A=00 F=01"},
        {"SCF takes 5 and 3 from A", "37", "A=28 F=D6", "F=ED"},
        {"CCF", "3F", "A=00 F=01", "F=10"},
        {"CCF no carry", "3F", "A=FF F=10", "F=29"},
        {"CPL", "2F", "A=0F F=C5", "A=F0 F=F7"},
        {"DAA 19+19", "C6 19 27", "A=19 F=00", "A=38 F=28"},
        {"AND sets H", "E6 0F", "A=F0 F=FF", "A=00 F=54"},
        {"XOR", "EE FF", "A=0F F=FF", "A=F0 F=84"},
        {"OR", "F6 01", "A=00 F=FF", "A=01 F=00"},
        {"ADD HL,DE half carry", "19", "HL=0FFF DE=0001 F=EF", "HL=1000 F=D4"},
        {"ADD HL,HL carry", "29", "HL=8000 F=00", "HL=0000 F=01"},
        {"SBC HL,DE equal", "ED 52", "HL=1234 DE=1234 F=00", "HL=0000 F=42"},
        {"SBC HL,DE overflow", "ED 52", "HL=8000 DE=0001 F=00", "HL=7FFF F=16"},
        {"SBC HL,HL carry", "ED 62", "HL=1234 F=01", "HL=FFFF F=93"},
        {"ADC HL,BC overflow", "ED 4A", "HL=7FFF BC=0000 F=01", "HL=8000 F=94"},
        {"ADC HL,BC zero carry", "ED 4A", "HL=FFFF BC=0001 F=00", "HL=0000 F=51"},
        {"NEG 80", "ED 44", "A=80 F=00", "A=80 F=87"},
        {"NEG 00", "ED 44", "A=00 F=01", "A=00 F=42"},
        {"NEG 01", "ED 44", "A=01 F=00", "A=FF F=93"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        std::vector<uint8_t> code = hex_bytes(r.code);
        load(0x100, code);
        load(0x100 + static_cast<uint32_t>(code.size()), {0x76});
        z80_context.pc = 0x100;
        apply_live(r.before);
        // Taken after the setup, so whatever part of AF or HL a row does not name is expected to
        // stay unchanged.
        Snapshot want = take();
        apply(want, r.after);
        // Four cycles a byte is enough to start each instruction of a row. In the DAA row the
        // budget is 12 and ADD takes 7, which leaves 5 for DAA. Leftover cycles run into the HALT,
        // which changes neither AF nor HL.
        z80_run_cycles(static_cast<int>(code.size()) * 4);  // each row's code is one or two instructions
        Snapshot got = take();
        EXPECT_EQ(got.c.af, want.c.af);
        EXPECT_EQ(got.c.hl, want.c.hl);
    }
}

}  // namespace
