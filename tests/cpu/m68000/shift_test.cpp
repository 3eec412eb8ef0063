// Shifts and rotates against a model that moves one bit at a time, for the
// counts around each width, every operation and size.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

// Compares shifts and rotates on the emulated 68000 with a model that repeats a one-bit step. The
// register tests build an opcode with register_form(), load it, set D0 and the flags, and expect
// the value and CCR that model() returns for the same input. Cycle counts are worked out from the
// operand size and the count. Memory shifts, which move a word by one bit, are checked against a
// table of fixed results instead.
class Shifts : public Ops {};

// The order is part of the opcode encoding: register_form() takes the direction from bit 0 (odd is
// left) and the operation from k / 2, so ROL = 7 gives operation 3, left. kind_names follows the
// same order.
enum Kind { ASR, ASL, LSR, LSL, ROXR, ROXL, ROR, ROL };
const char *const kind_names[] = {"ASR", "ASL", "LSR", "LSL", "ROXR", "ROXL", "ROR", "ROL"};

struct Outcome {
    uint32_t value, ccr;
};

// One bit per step, as the manual describes each instruction.
Outcome model(Kind k, int bytes, uint32_t src, int n, uint32_t ccr_in) {
    const int w = 8 * bytes;
    // Long operands need their own mask because shifting a 32-bit 1 by 32 is undefined.
    const uint32_t mask = bytes == 4 ? 0xffffffffu : (1u << w) - 1, msb = 1u << (w - 1);
    // x starts from the incoming X, so a zero count and the plain rotates, which do not assign it,
    // hand it back unchanged.
    uint32_t v = src & mask, x = ccr_in & X ? 1 : 0, c = 0, vf = 0;
    const bool rotate_through = k == ROXR || k == ROXL;
    for (int i = 0; i < n; i++) {
        const uint32_t top = v & msb ? 1 : 0, bottom = v & 1;
        switch (k) {
        // V is sticky: it records a sign change at any step, not just between start and end. Byte
        // 0x40 shifted twice goes to 0x80 and then 0, and V stays set although the sign is back to
        // 0.
        case ASL: v = (v << 1) & mask; vf |= top != (v & msb ? 1u : 0u); c = x = top; break;
        case ASR: v = (v >> 1) | (v & msb); c = x = bottom; break;
        case LSL: v = (v << 1) & mask; c = x = top; break;
        case LSR: v >>= 1; c = x = bottom; break;
        case ROL: v = ((v << 1) | top) & mask; c = top; break;
        case ROR: v = (v >> 1) | (bottom ? msb : 0); c = bottom; break;
        // The old X enters at the bottom before the top bit replaces it, so a byte and X form a
        // ring of nine bits and a count of 9 restores both.
        case ROXL: v = ((v << 1) | x) & mask; c = x = top; break;
        case ROXR: v = (v >> 1) | (x ? msb : 0); c = x = bottom; break;
        }
    }
    if (n == 0) c = rotate_through ? x : 0;
    if (rotate_through) c = x;
    return {v, (x ? X : 0) | (v & msb ? N : 0) | (v == 0 ? Z : 0) | (vf ? V : 0) | (c ? C : 0)};
}

// The field holds the number of the count register or an immediate count, where 8 is encoded as 0.
// The low three bits stay 0, so the operand is D0. ASL.L D1,D0 comes out as 0xe3a0.
uint16_t register_form(Kind k, int bytes, bool count_in_register, int field) {
    const int size = bytes == 1 ? 0 : bytes == 2 ? 1 : 2;
    return static_cast<uint16_t>(0xe000 | (field & 7) << 9 | (k & 1) << 8 | size << 6 | (count_in_register ? 0x20 : 0) |
                                 (k / 2) << 3);
}

const uint32_t sources[] = {0, 1, 0x80, 0x8000, 0x80000000, 0xffffffff, 0x5a5ac3c3, 0xa5a5813c, 0x7fffffff, 0x40};

TEST_F(Shifts, RegisterCountsAroundEachWidth) {
    for (int k = ASR; k <= ROL; k++)
        for (int bytes : {1, 2, 4}) {
            const int w = 8 * bytes;
            for (int n : {0, 1, w - 1, w, w + 1, 32, 33, 63, 64 + 1}) {
                for (uint32_t src : sources)
                    for (uint32_t x : {0u, X}) {
                        SCOPED_TRACE(testing::Message() << kind_names[k] << "." << bytes << " count " << n << " of "
                                                        << std::hex << src << " X " << x);
                        start({register_form(static_cast<Kind>(k), bytes, true, 1)});
                        d(0) = src;
                        d(1) = 0xffffff00u | static_cast<uint32_t>(n);  // only bits 5-0 count
                        // V goes in set, so operations other than ASL must clear it. C goes in as
                        // the opposite of X, so taking one for the other shows up.
                        m68k_set_ccr(x | V | (x ? 0 : C));
                        const int counted = n & 63;
                        const Outcome want = model(static_cast<Kind>(k), bytes, src, counted, x);
                        // The time follows the masked count: 65 counts as 1, so a long shift takes
                        // 8 + 2 = 10 cycles.
                        ASSERT_EQ(step(), (bytes == 4 ? 8 : 6) + 2 * counted);
                        const uint32_t mask = bytes == 4 ? 0xffffffffu : (1u << w) - 1;
                        // Bits above the operand size must survive, so they are taken from the
                        // source.
                        ASSERT_EQ(d(0), (src & ~mask) | want.value);
                        ASSERT_EQ(ccr(), want.ccr);
                    }
            }
        }
}

TEST_F(Shifts, ImmediateCountsOneToEight) {
    for (int k = ASR; k <= ROL; k++)
        for (int bytes : {1, 2, 4})
            for (int n = 1; n <= 8; n++)
                for (uint32_t src : sources)
                    for (uint32_t x : {0u, X}) {
                        SCOPED_TRACE(testing::Message() << kind_names[k] << "." << bytes << " #" << n << " of "
                                                        << std::hex << src << " X " << x);
                        start({register_form(static_cast<Kind>(k), bytes, false, n)});
                        d(0) = src;
                        m68k_set_ccr(x);
                        const Outcome want = model(static_cast<Kind>(k), bytes, src, n, x);
                        // ROXL.L alone keeps the byte and word time.
                        const int base = bytes == 4 && k != ROXL ? 8 : 6;
                        ASSERT_EQ(step(), base + 2 * n);
                        const uint32_t mask = bytes == 4 ? 0xffffffffu : (1u << 8 * bytes) - 1;
                        ASSERT_EQ(d(0), (src & ~mask) | want.value);
                        ASSERT_EQ(ccr(), want.ccr);
                    }
}

TEST_F(Shifts, CountRegisterIsReadBeforeTheOperandWhenTheyAreOne) {
    start({0xe1a0});  // ASL.L D0,D0
    d(0) = 0x00000021;  // count 33: everything shifted out
    step();
    EXPECT_EQ(d(0), 0u);
    // The two one bits passing bit 31 set V. After 32 steps the value is 0, so the 33rd shifts out
    // a 0 and leaves C and X clear.
    EXPECT_EQ(ccr(), Z | V);
}

TEST_F(Shifts, MemoryWordsShiftByOne) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t word, ccr_in, result, ccr_out;
        int cycles;
    } rows[] = {
        {"ASR (A0)", {0xe0d0}, 0x8001, 0, 0xc000, X | C | N, 12},
        {"ASL (A0)+", {0xe1d8}, 0x4000, 0, 0x8000, N | V, 12},
        {"LSR -(A0)", {0xe2e0}, 0x8001, 0, 0x4000, X | C, 14},
        {"LSL (d16,A0)", {0xe3e8, 0x0000}, 0x8000, 0, 0x0000, X | C | Z, 16},
        {"ROXR (d8,A0,Xn)", {0xe4f0, 0x0000}, 0x0002, X, 0x8001, N, 18},
        {"ROXL (xxx).W", {0xe5f8, 0x2000}, 0x8000, 0, 0x0000, X | C | Z, 16},
        {"ROR (xxx).L", {0xe6f9, 0x0000, 0x2000}, 0x0001, 0, 0x8000, N | C, 20},
        {"ROL (A0)", {0xe7d0}, 0x8000, X, 0x0001, X | C, 12},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        // The predecrement row starts a word higher so that it too works on 0x2000.
        a(0) = r.program[0] == 0xe2e0 ? 0x2002 : 0x2000;
        d(0) = 0;
        w16(0x2000, r.word);
        m68k_set_ccr(r.ccr_in);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(r16(0x2000), r.result);
        EXPECT_EQ(ccr(), r.ccr_out);
    }
    start({0xe0e7});  // ASR -(A7) steps A7 by 2 like every word access
    step();
    EXPECT_EQ(a(7), STACK - 2);
}

}  // namespace
}  // namespace m68k_test
