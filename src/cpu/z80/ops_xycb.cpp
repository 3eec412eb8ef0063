// DD CB d op and FD CB d op: rotates, shifts, BIT, RES and SET on (IX+d) or
// (IY+d), the undocumented forms copying the result into a register too.
#include "cpu/z80/z80ops.h"

using namespace z80;

const uint8_t z80_cycles_xycb[256] = {
#define C16(v) v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v
    C16(23), C16(23), C16(23), C16(23), C16(20), C16(20), C16(20), C16(20),
    C16(23), C16(23), C16(23), C16(23), C16(23), C16(23), C16(23), C16(23),
#undef C16
};

// d and op come through the operand base and are not opcode fetches.
template <bool IY>
static inline void xycb_dispatch() {
    int8_t d = static_cast<int8_t>(operand_byte_bus16(ctx.pc));
    uint8_t op = operand_byte_bus16((ctx.pc + 1) & 0xffff);
    ctx.pc = (ctx.pc + 2) & 0xffff;
    z80_cycles_left -= z80_cycles_xycb[op];
    z80_ea = ((IY ? ctx.iy : ctx.ix) + d) & 0xffff;
    z80_ops_xycb[op]();
}

void z80_prefix_ddcb() { xycb_dispatch<false>(); }
void z80_prefix_fdcb() { xycb_dispatch<true>(); }

template <int OP>
static void xycb_op() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    uint8_t v = rm(z80_ea);
    if constexpr (x == 1) {
        bit8(y, v);
    } else {
        uint8_t r;
        if constexpr (x == 0) r = rot8<y>(v);
        if constexpr (x == 2) r = static_cast<uint8_t>(v & ~(1 << y));
        if constexpr (x == 3) r = static_cast<uint8_t>(v | (1 << y));
        if constexpr (z != 6) reg8<z>() = r;
        wm(z80_ea, r);
    }
}

// The eight codes of each BIT y behave as its (IX+d) form.
template <int OP>
constexpr Z80Handler xycb_entry = (OP >> 6) == 1 ? xycb_op<(OP & ~7) | 6> : xycb_op<OP>;

const Z80Handler z80_ops_xycb[256] = {Z80_TABLE(xycb_entry)};
