// ED: port I/O through BC, 16-bit ADC and SBC, the absolute word loads, NEG,
// RETN and RETI, IM, I and R, RRD and RLD, and the block instructions.
#include "cpu/z80/ops_base.h"

using namespace z80;

enum EdKind { ED_NONE, ED_IN, ED_OUT, ED_SBC, ED_ADC, ED_ST, ED_LD, ED_NEG, ED_RETN, ED_RETI, ED_IM, ED_OTHER, ED_BLOCK };

static constexpr EdKind ed_kind(int op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 2) return (y >= 4 && z <= 3) ? ED_BLOCK : ED_NONE;
    if (x != 1) return ED_NONE;
    switch (z) {
    case 0: return ED_IN;
    case 1: return ED_OUT;
    case 2: return (y & 1) ? ED_ADC : ED_SBC;
    case 3: return (y & 1) ? ED_LD : ED_ST;
    case 4: return ED_NEG;
    case 5: return y == 1 || y == 3 || y == 5 || y == 7 ? ED_RETI : ED_RETN;
    case 6: return ED_IM;
    default: return y < 6 ? ED_OTHER : ED_NONE;  // LD I,A ... RLD; 77 and 7F do nothing
    }
}

static constexpr uint8_t ed_cycles(int op) {
    switch (ed_kind(op)) {
    case ED_IN: case ED_OUT: return 12;
    case ED_SBC: case ED_ADC: return 15;
    case ED_ST: case ED_LD: return 20;
    case ED_OTHER: return (op == 0x67 || op == 0x6f) ? 18 : 9;
    case ED_BLOCK: return 16;
    default: return 8;
    }
}

const uint8_t z80_cycles_ed[256] = {
#define C(i) ed_cycles(i)
#define C16(h) C(h), C(h + 1), C(h + 2), C(h + 3), C(h + 4), C(h + 5), C(h + 6), C(h + 7), C(h + 8), C(h + 9), \
    C(h + 10), C(h + 11), C(h + 12), C(h + 13), C(h + 14), C(h + 15)
    C16(0x00), C16(0x10), C16(0x20), C16(0x30), C16(0x40), C16(0x50), C16(0x60), C16(0x70),
    C16(0x80), C16(0x90), C16(0xa0), C16(0xb0), C16(0xc0), C16(0xd0), C16(0xe0), C16(0xf0),
#undef C16
#undef C
};

// Register of an IN/OUT form by field y; 6 is the flags-only IN (C) / OUT (C),0.
template <int Y>
static inline uint8_t *io_reg() {
    if constexpr (Y == 6) return nullptr;
    if constexpr (Y != 6) return &reg8<Y>();
}

static inline void sbc16(uint32_t rr) {
    uint32_t hl = ctx.hl, c = hl - rr - (F() & FLAG_C);
    F() = static_cast<uint8_t>(((c >> 8) & FLAG_S) | ((c & 0xffff) ? 0 : FLAG_Z) | (((hl ^ rr ^ c) >> 8) & FLAG_H) |
                               ((((hl ^ rr) & (hl ^ c)) >> 13) & FLAG_V) | FLAG_N | ((c >> 16) & FLAG_C));
    ctx.hl = c & 0xffff;
}
static inline void adc16(uint32_t rr) {
    uint32_t hl = ctx.hl, c = hl + rr + (F() & FLAG_C);
    F() = static_cast<uint8_t>(((c >> 8) & FLAG_S) | ((c & 0xffff) ? 0 : FLAG_Z) | (((hl ^ rr ^ c) >> 8) & FLAG_H) |
                               (((~(hl ^ rr) & (rr ^ c)) >> 13) & FLAG_V) | ((c >> 16) & FLAG_C));
    ctx.hl = c & 0xffff;
}

// One step of a block instruction. Y: 4 the I forms, 5 the D forms; Z: 0 LD, 1 CP, 2 IN, 3 OUT.
template <int Y, int Z>
static inline void block_step() {
    constexpr uint32_t step = Y == 4 ? 1 : 0xffff;
    if constexpr (Z == 0) {
        uint8_t v = rm(ctx.hl);
        wm(ctx.de, v);
        ctx.hl = (ctx.hl + step) & 0xffff;
        ctx.de = (ctx.de + step) & 0xffff;
        ctx.bc = (ctx.bc - 1) & 0xffff;
        F() = static_cast<uint8_t>((F() & 0xe9) | (ctx.bc ? FLAG_V : 0));
    } else if constexpr (Z == 1) {
        uint8_t v = rm(ctx.hl), a = A();
        ctx.hl = (ctx.hl + step) & 0xffff;
        ctx.bc = (ctx.bc - 1) & 0xffff;
        uint8_t d = static_cast<uint8_t>(a - v);
        F() = static_cast<uint8_t>(z80_flags_sz[d] | ((d ^ v ^ a) & FLAG_H) | FLAG_N | (F() & FLAG_C) |
                                   (ctx.bc ? FLAG_V : 0));
    } else if constexpr (Z == 2) {
        // The port address carries the decremented B.
        uint8_t b = --hi(ctx.bc);
        uint8_t v = port_in(ctx.bc);
        wm(ctx.hl, v);
        ctx.hl = (ctx.hl + step) & 0xffff;
        F() = static_cast<uint8_t>(FLAG_N | (b ? 0 : FLAG_Z));
    } else {
        // The port address carries B before the decrement.
        uint8_t v = rm(ctx.hl);
        port_out(ctx.bc, v);
        uint8_t b = --hi(ctx.bc);
        ctx.hl = (ctx.hl + step) & 0xffff;
        F() = static_cast<uint8_t>(FLAG_N | (b ? 0 : FLAG_Z));
    }
}

template <int Z>
static inline bool block_done() {
    if constexpr (Z == 0) return ctx.bc == 0;
    if constexpr (Z == 1) return ctx.bc == 0 || (F() & FLAG_Z);
    if constexpr (Z >= 2) return hi(ctx.bc) == 0;
}

// The repeating forms run as many steps as the budget allows, resting pc on
// the ED byte between calls.
template <int Y, int Z>
static inline void block_repeat() {
    ctx.pc = (ctx.pc - 2) & 0xffff;
    refresh_opcode_base();  // the ED byte may lie before the fetch window
    z80_cycles_left -= 5;
    for (;;) {
        block_step<Y, Z>();
        if (block_done<Z>()) {
            z80_cycles_left += 5;
            ctx.pc = (ctx.pc + 2) & 0xffff;
            return;
        }
        if (z80_cycles_left <= 0) return;
        ctx.r = static_cast<uint8_t>(ctx.r + 2);
        z80_cycles_left -= 21;
        if (z80_cycles_left <= 0) return;
    }
}

template <int OP>
static void ed_op() {
    constexpr int y = (OP >> 3) & 7, z = OP & 7, p = y >> 1;
    constexpr EdKind kind = ed_kind(OP);
    if constexpr (kind == ED_IN) {
        uint8_t v = port_in(ctx.bc);
        F() = static_cast<uint8_t>(z80_flags_szp[v] | (F() & FLAG_C));
        if constexpr (y != 6) *io_reg<y>() = v;
    } else if constexpr (kind == ED_OUT) {
        if constexpr (y == 6)
            port_out(ctx.bc, 0);
        else
            port_out(ctx.bc, *io_reg<y>());
    } else if constexpr (kind == ED_SBC) {
        sbc16(pair<p>());
    } else if constexpr (kind == ED_ADC) {
        adc16(pair<p>());
    } else if constexpr (kind == ED_ST) {
        z80_ea = arg16();
        wm16(z80_ea, pair<p>());
    } else if constexpr (kind == ED_LD) {
        z80_ea = arg16();
        z80_read_word(z80_ea, pair<p>());
    } else if constexpr (kind == ED_NEG) {
        uint8_t r = static_cast<uint8_t>(0 - A());
        F() = z80_flags_sub[r];
        A() = r;
    } else if constexpr (kind == ED_RETN) {
        ctx.pc = pop();
        refresh_opcode_base();
        z80_cycles_left -= 6;
        if (!ctx.iff1 && ctx.iff2) {
            ctx.iff1 = 1;
            if (ctx.irq_line || ctx.daisy_requesting >= 0) z80_take_interrupt();
        } else {
            ctx.iff1 = ctx.iff2;
        }
    } else if constexpr (kind == ED_RETI) {
        int k = ctx.daisy_in_service;
        ctx.pc = pop();
        refresh_opcode_base();
        z80_cycles_left -= 6;
        if (k >= 0) ctx.daisy[k].reti_notify(ctx.daisy[k].param);
    } else if constexpr (kind == ED_IM) {
        ctx.im = (y & 3) == 2 ? 1 : (y & 3) == 3 ? 2 : 0;
    } else if constexpr (OP == 0x47) {
        ctx.i = A();
    } else if constexpr (OP == 0x4f) {
        ctx.r = A();
        ctx.r_bit7 = A() & 0x80;
    } else if constexpr (OP == 0x57 || OP == 0x5f) {
        A() = OP == 0x57 ? ctx.i : static_cast<uint8_t>((ctx.r & 0x7f) | ctx.r_bit7);
        F() = static_cast<uint8_t>(z80_flags_sz[A()] | ctx.iff2 << 2 | (F() & FLAG_C));
    } else if constexpr (OP == 0x67) {
        uint8_t m = rm(ctx.hl), a = A();
        wm(ctx.hl, static_cast<uint8_t>(a << 4 | m >> 4));
        A() = static_cast<uint8_t>((a & 0xf0) | (m & 0x0f));
        F() = static_cast<uint8_t>(z80_flags_szp[A()] | (F() & FLAG_C));
    } else if constexpr (OP == 0x6f) {
        uint8_t m = rm(ctx.hl), a = A();
        wm(ctx.hl, static_cast<uint8_t>(m << 4 | (a & 0x0f)));
        A() = static_cast<uint8_t>((a & 0xf0) | (m >> 4));
        F() = static_cast<uint8_t>(z80_flags_szp[A()] | (F() & FLAG_C));
    } else if constexpr (kind == ED_BLOCK) {
        constexpr int dir = (y & 1) ? 5 : 4;
        if constexpr (y >= 6)
            block_repeat<dir, z>();
        else
            block_step<dir, z>();
    } else {
        static_assert(kind == ED_NONE, "second byte without a handler");
    }
}

// ED 63 and ED 6B are LD (nn),HL and LD HL,(nn) of the unprefixed table.
template <int OP>
static void base_op() {
    op_base<OP>();
}
template <int OP>
constexpr Z80Handler ed_entry = OP == 0x63               ? base_op<0x22>
                                : OP == 0x6b             ? base_op<0x2a>
                                : ed_kind(OP) == ED_NONE ? empty_routine
                                                          : ed_op<OP>;

const Z80Handler z80_ops_ed[256] = {Z80_TABLE(ed_entry)};
