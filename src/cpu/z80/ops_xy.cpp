// DD and FD: the IX and IY forms, the undocumented IXH/IXL/IYH/IYL forms, and
// the fallback that drops the prefix for every other second byte.
#include "cpu/z80/z80ops.h"

using namespace z80;

// What a second byte does after DD or FD.
enum XyKind { XY_FALLBACK, XY_HALF, XY_INDEXED, XY_OTHER };

static constexpr bool is_half(int r) { return r == 4 || r == 5; }

static constexpr XyKind xy_kind(int op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) {
        if (op == 0x76) return XY_FALLBACK;
        if (y == 6 || z == 6) return XY_INDEXED;
        return is_half(y) || is_half(z) ? XY_HALF : XY_FALLBACK;
    }
    if (x == 2) return z == 6 ? XY_INDEXED : is_half(z) ? XY_HALF : XY_FALLBACK;
    switch (op) {
    case 0x24: case 0x25: case 0x26: case 0x2c: case 0x2d: case 0x2e: return XY_HALF;
    case 0x34: case 0x35: case 0x36: return XY_INDEXED;
    case 0x09: case 0x19: case 0x29: case 0x39: case 0x21: case 0x22: case 0x2a: case 0x23: case 0x2b:
    case 0xcb: case 0xe1: case 0xe3: case 0xe5: case 0xe9: case 0xf9:
        return XY_OTHER;
    default: return XY_FALLBACK;
    }
}

static constexpr uint8_t xy_cycles(int op) {
    switch (xy_kind(op)) {
    case XY_FALLBACK: return 4;
    case XY_HALF: return 9;
    case XY_INDEXED: return op == 0x34 || op == 0x35 ? 23 : 19;
    default: break;
    }
    switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39: return 15;
    case 0x21: return 14;
    case 0x22: case 0x2a: return 20;
    case 0x23: case 0x2b: return 10;
    case 0xcb: return 0;
    case 0xe1: return 14;
    case 0xe3: return 23;
    case 0xe5: return 15;
    case 0xe9: return 8;
    default: return 10;  // LD SP,IX
    }
}

const uint8_t z80_cycles_xy[256] = {
#define C(i) xy_cycles(i)
#define C16(h) C(h), C(h + 1), C(h + 2), C(h + 3), C(h + 4), C(h + 5), C(h + 6), C(h + 7), C(h + 8), C(h + 9), \
    C(h + 10), C(h + 11), C(h + 12), C(h + 13), C(h + 14), C(h + 15)
    C16(0x00), C16(0x10), C16(0x20), C16(0x30), C16(0x40), C16(0x50), C16(0x60), C16(0x70),
    C16(0x80), C16(0x90), C16(0xa0), C16(0xb0), C16(0xc0), C16(0xd0), C16(0xe0), C16(0xf0),
#undef C16
#undef C
};

// A register of an index form: H and L become the halves of the index register.
template <bool IY, int R>
static inline uint8_t &half_or_reg() {
    uint32_t &xy = IY ? ctx.iy : ctx.ix;
    if constexpr (R == 4) return hi(xy);
    if constexpr (R == 5) return lo(xy);
    if constexpr (R != 4 && R != 5) return reg8<R>();
}

template <bool IY>
static inline uint32_t indexed_address() {
    uint32_t xy = IY ? ctx.iy : ctx.ix;
    z80_ea = (xy + static_cast<int8_t>(arg8())) & 0xffff;
    return z80_ea;
}

template <bool IY, int OP>
static void xy_op() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    constexpr XyKind kind = xy_kind(OP);
    uint32_t &xy = IY ? ctx.iy : ctx.ix;
    if constexpr (kind == XY_FALLBACK) {
        ctx.pc = (ctx.pc - 1) & 0xffff;  // the byte runs again as an unprefixed instruction
    } else if constexpr (x == 1 && z == 6) {
        uint32_t a = indexed_address<IY>();
        reg8<y>() = rm(a);
    } else if constexpr (x == 1 && y == 6) {
        uint32_t a = indexed_address<IY>();
        wm(a, reg8<z>());
    } else if constexpr (x == 1) {
        half_or_reg<IY, y>() = half_or_reg<IY, z>();
    } else if constexpr (x == 2 && z == 6) {
        alu8<y>(rm(indexed_address<IY>()));
    } else if constexpr (x == 2) {
        alu8<y>(half_or_reg<IY, z>());
    } else if constexpr (OP == 0x24 || OP == 0x2c) {
        uint8_t &h = half_or_reg<IY, y>();
        h = inc8(h);
    } else if constexpr (OP == 0x25 || OP == 0x2d) {
        uint8_t &h = half_or_reg<IY, y>();
        h = dec8(h);
    } else if constexpr (OP == 0x26 || OP == 0x2e) {
        half_or_reg<IY, y>() = arg8();
    } else if constexpr (OP == 0x34) {
        uint32_t a = indexed_address<IY>();
        wm(a, inc8(rm(a)));
    } else if constexpr (OP == 0x35) {
        uint32_t a = indexed_address<IY>();
        wm(a, dec8(rm(a)));
    } else if constexpr (OP == 0x36) {
        uint32_t a = indexed_address<IY>();
        wm(a, arg8());
    } else if constexpr (OP == 0x09 || OP == 0x19 || OP == 0x39) {
        add16(xy, OP == 0x09 ? ctx.bc : OP == 0x19 ? ctx.de : ctx.sp);
    } else if constexpr (OP == 0x29) {
        add16(xy, xy);
    } else if constexpr (OP == 0x21) {
        xy = arg16();
    } else if constexpr (OP == 0x22) {
        z80_ea = arg16();
        wm16(z80_ea, xy);
    } else if constexpr (OP == 0x2a) {
        z80_ea = arg16();
        z80_read_word(z80_ea, xy);
    } else if constexpr (OP == 0x23) {
        xy = (xy + 1) & 0xffff;
    } else if constexpr (OP == 0x2b) {
        xy = (xy - 1) & 0xffff;
    } else if constexpr (OP == 0xcb) {
        if constexpr (IY)
            z80_prefix_fdcb();
        else
            z80_prefix_ddcb();
    } else if constexpr (OP == 0xe1) {
        xy = pop();
    } else if constexpr (OP == 0xe3) {
        uint32_t w = rm16(ctx.sp);
        wm16(ctx.sp, xy);
        xy = w;
    } else if constexpr (OP == 0xe5) {
        push(xy);
    } else if constexpr (OP == 0xe9) {
        ctx.pc = xy;
        refresh_opcode_base();
    } else if constexpr (OP == 0xf9) {
        ctx.sp = xy;
    } else {
        static_assert(OP < 0, "second byte without a handler");
    }
}

// One fallback serves every byte without an index form of both tables;
// LD IXH,IXH and LD IXL,IXL change nothing.
static void xy_fallback() { xy_op<false, 0x00>(); }
template <int OP, bool IY>
constexpr Z80Handler xy_entry = OP == 0x64 || OP == 0x6d          ? empty_routine
                                : xy_kind(OP) == XY_FALLBACK ? xy_fallback
                                                             : xy_op<IY, OP>;
template <int OP>
constexpr Z80Handler dd_entry = xy_entry<OP, false>;
template <int OP>
constexpr Z80Handler fd_entry = xy_entry<OP, true>;

const Z80Handler z80_ops_dd[256] = {Z80_TABLE(dd_entry)};
const Z80Handler z80_ops_fd[256] = {Z80_TABLE(fd_entry)};
