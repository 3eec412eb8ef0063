// The unprefixed instructions, one instantiation per opcode. The execute loop
// inlines the register-only ones; the handler table holds all 256.
#pragma once
#include "cpu/z80/z80ops.h"

namespace z80 {

// The opcodes the execute loop performs in place (registers only, immediates, the stack).
constexpr bool runs_inline(int op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) return op != 0x76 && y != 6 && z != 6;  // LD r,r'
    if (x == 2) return z != 6;                          // ALU A,r
    if (x == 0) {
        if (z == 1) return true;                          // LD rr,nn / ADD HL,rr
        if (z == 3) return op != 0x0b && op != 0x1b && op != 0x2b;  // INC rr, DEC SP
        if (z == 4 || z == 5 || z == 6) return y != 6;    // INC r, DEC r, LD r,n
        if (z == 7) return y != 4;                        // rotates of A, CPL, SCF, CCF (not DAA)
        return op == 0x00 || op == 0x08;
    }
    switch (op) {
    case 0xc1: case 0xd1: case 0xe1: case 0xf1:
    case 0xc5: case 0xd5: case 0xe5: case 0xf5:
    case 0xe6: case 0xee: case 0xf6:
    case 0xd9: case 0xeb: case 0xf9: case 0xf3:
        return true;
    default: return false;
    }
}

// Idle-loop skips after JR d or JP nn: j is the jump's address, the target is pc.
template <int JUMP_CYCLES>
inline void idle_loop_skip(uint32_t j) {
    int left = z80_cycles_left;
    uint32_t t = ctx.pc;
    if (t == j) {
        if (!z80_after_ei && left > 0) {
            ctx.r = static_cast<uint8_t>(ctx.r + left / JUMP_CYCLES);
            z80_cycles_left = left % JUMP_CYCLES;
        }
    } else if (t == ((j - 1) & 0xffff)) {
        uint8_t op = code_byte_at_bus16(t, true);
        if ((op == 0x00 || op == 0xfb) && !z80_after_ei && left - 4 > 0)
            z80_skip_loop_rounds(left - 4, 2, 4 + JUMP_CYCLES);
    } else if (t == ((j - 3) & 0xffff)) {
        if (code_byte_at_bus16(t, true) == 0x31 && !z80_after_ei && left - JUMP_CYCLES > 0)
            z80_skip_loop_rounds(left - JUMP_CYCLES, 2, 10 + JUMP_CYCLES);  // LD SP,nn and the jump
    }
}

// DEC BC/DE/HL, then the skip of a countdown loop: DEC; LD A,hi; OR lo; JR NZ or JP NZ back.
template <int P>
inline void dec_pair_with_skip() {
    uint32_t &rr = pair<P>();
    rr = (rr - 1) & 0xffff;
    if (rr <= 1) return;
    uint32_t pc = ctx.pc;
    if (pc >= 0xfffc) return;
    auto code = [pc](uint32_t k) { return code_byte_at_bus16(pc + k, true); };
    auto operand = [pc](uint32_t k) { return code_byte_at_bus16(pc + k, false); };
    constexpr uint8_t ld_hi = 0x78 + 2 * P, ld_lo = 0x79 + 2 * P;  // LD A,B / LD A,C ...
    constexpr uint8_t or_hi = 0xb0 + 2 * P, or_lo = 0xb1 + 2 * P;  // OR B / OR C ...
    const uint8_t ld = code(0);
    if (!((ld == ld_hi && code(1) == or_lo) || (ld == ld_lo && code(1) == or_hi))) return;
    int round;
    if (code(2) == 0x20 && code(3) == 0xfb)
        round = 26;
    else if (code(2) == 0xc2 && static_cast<uint32_t>(operand(3) | operand(4) << 8) == ((pc - 1) & 0xffff))
        round = 24;
    else
        return;
    uint32_t tested = 0x10000;  // BC as the last skipped LD A and OR saw it
    while (z80_cycles_left > round) {
        tested = rr;
        rr = (rr - 1) & 0xffff;
        ctx.r = static_cast<uint8_t>(ctx.r + 4);
        z80_cycles_left -= round;
        if (rr == 0) break;
    }
    // A and F as those skipped rounds leave them, so that a run ending on the
    // next LD A cannot tell that rounds were skipped.
    if (tested != 0x10000) {
        uint8_t h = static_cast<uint8_t>(tested >> 8), l = static_cast<uint8_t>(tested);
        A() = ld == ld_hi ? h : l;
        F() = z80_flags_szp[h | l];
    }
}

inline void ei();
inline void halt();

template <int OP>
inline void op_base() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (OP == 0x00) {
    } else if constexpr (OP == 0x08) {
        uint32_t t = ctx.af;
        ctx.af = ctx.af_alt;
        ctx.af_alt = t;
    } else if constexpr (OP == 0x10) {  // DJNZ
        int8_t d = static_cast<int8_t>(arg8());
        if (--hi(ctx.bc) != 0) {
            ctx.pc = (ctx.pc + d) & 0xffff;
            z80_cycles_left -= 5;
            refresh_opcode_base();
        }
    } else if constexpr (OP == 0x18) {  // JR d
        uint32_t j = (ctx.pc - 1) & 0xffff;
        int8_t d = static_cast<int8_t>(arg8());
        ctx.pc = (ctx.pc + d) & 0xffff;
        refresh_opcode_base();
        idle_loop_skip<12>(j);
    } else if constexpr (x == 0 && z == 0) {  // JR cc,d
        int8_t d = static_cast<int8_t>(arg8());
        if (cond<y - 4>()) {
            ctx.pc = (ctx.pc + d) & 0xffff;
            z80_cycles_left -= 5;
            refresh_opcode_base();
        }
    } else if constexpr (x == 0 && z == 1 && q == 0) {
        pair<p>() = arg16();
    } else if constexpr (x == 0 && z == 1) {
        add16(ctx.hl, pair<p>());
    } else if constexpr (OP == 0x02) {
        wm(ctx.bc, A());
    } else if constexpr (OP == 0x12) {
        wm(ctx.de, A());
    } else if constexpr (OP == 0x0a) {
        A() = rm(ctx.bc);
    } else if constexpr (OP == 0x1a) {
        A() = rm(ctx.de);
    } else if constexpr (OP == 0x22) {
        z80_ea = arg16();
        wm16(z80_ea, ctx.hl);
    } else if constexpr (OP == 0x2a) {
        z80_ea = arg16();
        z80_read_word(z80_ea, ctx.hl);
    } else if constexpr (OP == 0x32) {
        z80_ea = arg16();
        wm(z80_ea, A());
    } else if constexpr (OP == 0x3a) {
        z80_ea = arg16();
        A() = rm(z80_ea);
    } else if constexpr (x == 0 && z == 3 && q == 0) {
        uint32_t &rr = pair<p>();
        rr = (rr + 1) & 0xffff;
    } else if constexpr (OP == 0x3b) {
        ctx.sp = (ctx.sp - 1) & 0xffff;
    } else if constexpr (x == 0 && z == 3) {
        dec_pair_with_skip<p>();
    } else if constexpr (OP == 0x34) {
        wm(ctx.hl, inc8(rm(ctx.hl)));
    } else if constexpr (OP == 0x35) {
        wm(ctx.hl, dec8(rm(ctx.hl)));
    } else if constexpr (OP == 0x36) {
        wm(ctx.hl, arg8());
    } else if constexpr (x == 0 && z == 4) {
        reg8<y>() = inc8(reg8<y>());
    } else if constexpr (x == 0 && z == 5) {
        reg8<y>() = dec8(reg8<y>());
    } else if constexpr (x == 0 && z == 6) {
        reg8<y>() = arg8();
    } else if constexpr (OP == 0x07) {
        uint8_t a = A();
        F() = static_cast<uint8_t>((F() & 0xec) | (a >> 7));
        A() = static_cast<uint8_t>(a << 1 | a >> 7);
    } else if constexpr (OP == 0x0f) {
        uint8_t a = A();
        F() = static_cast<uint8_t>((F() & 0xec) | (a & 1));
        A() = static_cast<uint8_t>(a >> 1 | a << 7);
    } else if constexpr (OP == 0x17) {
        uint8_t a = A(), c = F() & FLAG_C;
        F() = static_cast<uint8_t>((F() & 0xec) | (a >> 7));
        A() = static_cast<uint8_t>(a << 1 | c);
    } else if constexpr (OP == 0x1f) {
        uint8_t a = A(), c = F() & FLAG_C;
        F() = static_cast<uint8_t>((F() & 0xec) | (a & 1));
        A() = static_cast<uint8_t>(a >> 1 | c << 7);
    } else if constexpr (OP == 0x27) {
        ctx.af = z80_daa[(F() & FLAG_N) << 9 | (F() & FLAG_H) << 5 | (F() & FLAG_C) << 8 | A()];
    } else if constexpr (OP == 0x2f) {
        A() = static_cast<uint8_t>(~A());
        F() = static_cast<uint8_t>((F() & 0xc5) | FLAG_H | FLAG_N | (A() & 0x28));
    } else if constexpr (OP == 0x37) {
        F() = static_cast<uint8_t>((F() & 0xc4) | (A() & 0x28) | FLAG_C);
    } else if constexpr (OP == 0x3f) {
        uint8_t f = F();
        F() = static_cast<uint8_t>((f & 0xc4) | (A() & 0x28) | (f & FLAG_C) << 4 | (~f & FLAG_C));
    } else if constexpr (OP == 0x76) {
        halt();
    } else if constexpr (x == 1 && z == 6) {
        reg8<y>() = rm(ctx.hl);
    } else if constexpr (x == 1 && y == 6) {
        wm(ctx.hl, reg8<z>());
    } else if constexpr (x == 1) {
        if constexpr (y != z) reg8<y>() = reg8<z>();
    } else if constexpr (x == 2 && z == 6) {
        alu8<y>(rm(ctx.hl));
    } else if constexpr (x == 2) {
        alu8<y>(reg8<z>());
    } else if constexpr (x == 3 && z == 6) {
        alu8<y>(arg8());
    } else if constexpr (x == 3 && z == 0) {  // RET cc
        if (cond<y>()) {
            ctx.pc = pop();
            refresh_opcode_base();
            z80_cycles_left -= 6;
        }
    } else if constexpr (OP == 0xc9) {
        ctx.pc = pop();
        refresh_opcode_base();
        z80_cycles_left -= 6;
    } else if constexpr (x == 3 && z == 1 && q == 0) {
        z80_read_word(ctx.sp, pair<p, true>());
        ctx.sp = (ctx.sp + 2) & 0xffff;
    } else if constexpr (x == 3 && z == 5 && q == 0) {
        push(pair<p, true>());
    } else if constexpr (x == 3 && z == 2) {  // JP cc,nn
        uint32_t nn = arg16();
        if (cond<y>()) {
            ctx.pc = nn;
            refresh_opcode_base();
        }
    } else if constexpr (OP == 0xc3) {
        uint32_t j = (ctx.pc - 1) & 0xffff;
        ctx.pc = arg16();
        refresh_opcode_base();
        idle_loop_skip<10>(j);
    } else if constexpr (x == 3 && z == 4) {  // CALL cc,nn
        uint32_t nn = arg16();
        if (cond<y>()) {
            z80_ea = nn;
            push(ctx.pc);
            z80_cycles_left -= 7;
            ctx.pc = nn;
            refresh_opcode_base();
        }
    } else if constexpr (OP == 0xcd) {
        uint32_t nn = arg16();
        z80_ea = nn;
        push(ctx.pc);
        z80_cycles_left -= 7;
        ctx.pc = nn;
        refresh_opcode_base();
    } else if constexpr (x == 3 && z == 7) {
        push(ctx.pc);
        ctx.pc = OP & 0x38;
        refresh_opcode_base();
    } else if constexpr (OP == 0xcb) {
        z80_prefix_cb();
    } else if constexpr (OP == 0xdd) {
        z80_prefix_dd();
    } else if constexpr (OP == 0xed) {
        z80_prefix_ed();
    } else if constexpr (OP == 0xfd) {
        z80_prefix_fd();
    } else if constexpr (OP == 0xd3) {
        uint32_t n = arg8();
        port_out(n | A() << 8, A());
    } else if constexpr (OP == 0xdb) {
        uint32_t n = arg8();
        A() = port_in(n | A() << 8);
    } else if constexpr (OP == 0xd9) {
        uint32_t t = ctx.bc;
        ctx.bc = ctx.bc_alt, ctx.bc_alt = t;
        t = ctx.de;
        ctx.de = ctx.de_alt, ctx.de_alt = t;
        t = ctx.hl;
        ctx.hl = ctx.hl_alt, ctx.hl_alt = t;
    } else if constexpr (OP == 0xe3) {
        uint32_t w = rm16(ctx.sp);
        wm16(ctx.sp, ctx.hl);
        ctx.hl = w;
    } else if constexpr (OP == 0xe9) {
        ctx.pc = ctx.hl;
        refresh_opcode_base();
    } else if constexpr (OP == 0xeb) {
        uint32_t t = ctx.de;
        ctx.de = ctx.hl, ctx.hl = t;
    } else if constexpr (OP == 0xf3) {
        ctx.iff1 = ctx.iff2 = 0;
    } else if constexpr (OP == 0xf9) {
        ctx.sp = ctx.hl;
    } else if constexpr (OP == 0xfb) {
        ei();
    } else {
        static_assert(OP < 0, "opcode without a handler");
    }
}

inline void halt() {
    ctx.pc = (ctx.pc - 1) & 0xffff;
    ctx.halted = 1;
    if (z80_after_ei) return;
    int left = z80_cycles_left;
    if (left > 0) {
        int q = (left + 3) / 4;
        ctx.r = static_cast<uint8_t>(ctx.r + q);
        z80_cycles_left -= 4 * q;
    }
}

// EI: the next instruction runs before any interrupt is accepted.
inline void ei() {
    ctx.iff2 = 1;
    if (ctx.iff1) return;
    ctx.iff1 = 1;
    ctx.prev_pc = static_cast<int32_t>(ctx.pc);
    ctx.r++;
    uint8_t op = fetch_opcode();
    z80_cycles_left -= z80_cycles_op[op];
    if (ctx.irq_line || ctx.daisy_requesting >= 0) {
        z80_after_ei = 1;
        z80_ops_base[op]();
        z80_after_ei = 0;
        z80_take_interrupt();
    } else {
        z80_ops_base[op]();
    }
}

}  // namespace z80
