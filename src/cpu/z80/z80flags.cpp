// The flag tables: one read replaces the flag computation of every 8-bit
// arithmetic and logic operation. Bits 5 and 3 are 0 throughout, except in DAA.
#include <array>
#include <cstdlib>

#include "cpu/z80/z80.h"

// Precomputes F for the 8-bit operations, so a handler works out its result and then needs one
// lookup. The add and subtract tables are indexed by old A and result, from which fill_arith
// recovers the operand. z80_build_flag_tables allocates them and has to run before any arithmetic;
// they stay until z80_free_flag_tables. The DAA table is computed from constants and does not
// depend on that call.
uint8_t z80_flags_sz[256];
uint8_t z80_flags_szp[256];
uint8_t z80_flags_bit[256];
uint8_t z80_flags_inc[256];
uint8_t z80_flags_dec[256];
uint8_t *z80_flags_add;
uint8_t *z80_flags_sub;

static constexpr int sz(int v) { return v == 0 ? 0x40 : v & 0x80; }
static constexpr bool even_parity(int v) {
    int n = 0;
    for (; v; v >>= 1) n += v & 1;
    return (n & 1) == 0;
}

static constexpr std::array<uint16_t, 2048> build_daa() {
    std::array<uint16_t, 2048> t{};
    for (int idx = 0; idx < 2048; idx++) {
        int a = idx & 0xff, c = (idx >> 8) & 1, h = (idx >> 9) & 1, n = (idx >> 10) & 1;
        int fix = 0, new_c = 0, new_h;
        // Both tests look at the uncorrected A. 0x15 + 0x27 leaves 0x3c, which gives fix 0x06, r
        // 0x42 and the entry 0x4214; 0x9a needs both fixes and ends as 0x00 with carry.
        if (h || (a & 0x0f) > 9) fix = 0x06;
        if (c || a > 0x99) fix |= 0x60, new_c = 1;
        int r;
        if (!n) {
            r = (a + fix) & 0xff;
            new_h = (a & 0x0f) > 9;
        } else {
            r = (a - fix) & 0xff;
            // Taking 6 off borrows from the high digit only when the low digit is below 6.
            new_h = h && (a & 0x0f) < 6;
        }
        int f = sz(r) | (r & 0x28) | new_h << 4 | (even_parity(r) ? 0x04 : 0) | n << 1 | new_c;
        t[idx] = static_cast<uint16_t>(r << 8 | f);
    }
    return t;
}
extern const std::array<uint16_t, 2048> z80_daa = build_daa();

static void fill_arith(uint8_t *add, uint8_t *sub) {
    for (int a = 0; a < 256; a++)
        for (int n = 0; n < 256; n++) {
            int i = a << 8 | n;
            int v = n - a;  // addition without carry
            // A low digit or byte smaller than before has wrapped, hence H and C; V needs operands
            // of equal sign and a result of the other. Old A 0x7f with result 0x80 gives 0x94.
            add[i] = static_cast<uint8_t>(sz(n) | ((n & 0x0f) < (a & 0x0f) ? 0x10 : 0) | (n < a ? 1 : 0) |
                                          ((~(v ^ a) & (v ^ n) & 0x80) ? 0x04 : 0));
            // With the carry in, an operand of 0xff brings back the old A, so equality counts as a
            // carry here.
            v = n - a - 1;  // with carry in
            add[0x10000 | i] = static_cast<uint8_t>(sz(n) | ((n & 0x0f) <= (a & 0x0f) ? 0x10 : 0) | (n <= a ? 1 : 0) |
                                                    ((~(v ^ a) & (v ^ n) & 0x80) ? 0x04 : 0));
            v = a - n;  // subtraction without borrow
            sub[i] = static_cast<uint8_t>(sz(n) | 0x02 | ((n & 0x0f) > (a & 0x0f) ? 0x10 : 0) | (n > a ? 1 : 0) |
                                          (((v ^ a) & (n ^ a) & 0x80) ? 0x04 : 0));
            v = a - n - 1;  // with borrow in
            sub[0x10000 | i] = static_cast<uint8_t>(sz(n) | 0x02 | ((n & 0x0f) >= (a & 0x0f) ? 0x10 : 0) |
                                                    (n >= a ? 1 : 0) | (((v ^ a) & (n ^ a) & 0x80) ? 0x04 : 0));
        }
}

bool z80_build_flag_tables() {
    if (!z80_flags_add || !z80_flags_sub) {
        z80_free_flag_tables();
        z80_flags_add = static_cast<uint8_t *>(std::malloc(0x20000));
        z80_flags_sub = static_cast<uint8_t *>(std::malloc(0x20000));
        if (!z80_flags_add || !z80_flags_sub) {
            z80_free_flag_tables();
            return false;
        }
        fill_arith(z80_flags_add, z80_flags_sub);
    }
    for (int v = 0; v < 256; v++) {
        z80_flags_sz[v] = static_cast<uint8_t>(sz(v));
        z80_flags_szp[v] = static_cast<uint8_t>(sz(v) | (even_parity(v) ? 0x04 : 0));
        z80_flags_bit[v] = static_cast<uint8_t>(v == 0 ? 0x44 : v & 0x80);
        // Indexed by the result: 0x80 can only come from 0x7f, the one overflow of an increment. C
        // is left out, as inc8 and dec8 keep the old one.
        z80_flags_inc[v] = static_cast<uint8_t>(sz(v) | ((v & 0x0f) == 0 ? 0x10 : 0) | (v == 0x80 ? 0x04 : 0));
        z80_flags_dec[v] = static_cast<uint8_t>(sz(v) | 0x02 | ((v & 0x0f) == 0x0f ? 0x10 : 0) | (v == 0x7f ? 0x04 : 0));
    }
    return true;
}

void z80_free_flag_tables() {
    std::free(z80_flags_add);
    std::free(z80_flags_sub);
    z80_flags_add = nullptr;
    z80_flags_sub = nullptr;
}
