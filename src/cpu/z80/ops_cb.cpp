// CB: rotates and shifts, BIT, RES and SET on a register or (HL).
#include "cpu/z80/z80ops.h"

using namespace z80;

static constexpr std::array<uint8_t, 256> cb_cycles() {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; op++) t[op] = (op & 7) != 6 ? 8 : ((op >> 6) == 1 ? 12 : 15);
    return t;
}
static constexpr std::array<uint8_t, 256> cb_cycle_table = cb_cycles();
const uint8_t z80_cycles_cb[256] = {
#define C(i) cb_cycle_table[i]
#define C16(h) C(h), C(h + 1), C(h + 2), C(h + 3), C(h + 4), C(h + 5), C(h + 6), C(h + 7), C(h + 8), C(h + 9), \
    C(h + 10), C(h + 11), C(h + 12), C(h + 13), C(h + 14), C(h + 15)
    C16(0x00), C16(0x10), C16(0x20), C16(0x30), C16(0x40), C16(0x50), C16(0x60), C16(0x70),
    C16(0x80), C16(0x90), C16(0xa0), C16(0xb0), C16(0xc0), C16(0xd0), C16(0xe0), C16(0xf0),
#undef C16
#undef C
};

template <int Y, int X>
static inline uint8_t cb_apply(uint8_t v) {
    if constexpr (X == 0) return rot8<Y>(v);
    if constexpr (X == 2) return static_cast<uint8_t>(v & ~(1 << Y));
    if constexpr (X == 3) return static_cast<uint8_t>(v | (1 << Y));
}

template <int OP>
static void cb_op() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    if constexpr (z == 6) {
        uint32_t a = ctx.hl;
        uint8_t v = rm(a);
        if constexpr (x == 1)
            bit8(y, v);
        else
            wm(a, cb_apply<y, x>(v));
    } else {
        uint8_t &r = reg8<z>();
        if constexpr (x == 1)
            bit8(y, r);
        else
            r = cb_apply<y, x>(r);
    }
}

const Z80Handler z80_ops_cb[256] = {Z80_TABLE(cb_op)};
