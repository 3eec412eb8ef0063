// What the instruction files share: register bytes, memory and port access,
// fetches, the stack and the arithmetic with its flags. All inline: these sit
// on the hot path of every instruction.
#pragma once
#include <cstdint>

#include "cpu/z80/z80.h"
#include "memory/memory.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "register bytes assume a little-endian host");

namespace z80 {

inline Z80Context &ctx = z80_context;

constexpr uint8_t FLAG_S = 0x80, FLAG_Z = 0x40, FLAG_H = 0x10, FLAG_V = 0x04, FLAG_N = 0x02, FLAG_C = 0x01;

inline uint8_t &lo(uint32_t &w) { return reinterpret_cast<uint8_t *>(&w)[0]; }
inline uint8_t &hi(uint32_t &w) { return reinterpret_cast<uint8_t *>(&w)[1]; }
inline uint8_t &A() { return hi(ctx.af); }
inline uint8_t &F() { return lo(ctx.af); }

// Register byte by opcode field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6 is memory).
template <int R>
inline uint8_t &reg8() {
    static_assert(R >= 0 && R <= 7 && R != 6);
    if constexpr (R == 0) return hi(ctx.bc);
    if constexpr (R == 1) return lo(ctx.bc);
    if constexpr (R == 2) return hi(ctx.de);
    if constexpr (R == 3) return lo(ctx.de);
    if constexpr (R == 4) return hi(ctx.hl);
    if constexpr (R == 5) return lo(ctx.hl);
    if constexpr (R == 7) return hi(ctx.af);
}

// Register pair by opcode field: 0 BC, 1 DE, 2 HL, 3 SP (or AF for the stack forms).
template <int P, bool AF = false>
inline uint32_t &pair() {
    if constexpr (P == 0) return ctx.bc;
    if constexpr (P == 1) return ctx.de;
    if constexpr (P == 2) return ctx.hl;
    if constexpr (P == 3 && AF) return ctx.af;
    if constexpr (P == 3 && !AF) return ctx.sp;
}

// Memory: the 16-bit bus lookup done in place, a call only for handler pages.
inline uint8_t rm(uint32_t a) {
    uint32_t h = active_memory.read_table[a >> 4];
    if (h >= HANDLER_SUBTABLE) h = active_memory.read_subtables[h - HANDLER_SUBTABLE][a & 15];
    if (h == HANDLER_REGION) return active_memory.bank_base[0][a];
    return static_cast<uint8_t>(active_memory.read_fn[h](a - active_memory.read_start[h]));
}
inline void wm(uint32_t a, uint8_t v) {
    uint32_t h = active_memory.write_table[a >> 4];
    if (h >= HANDLER_SUBTABLE) h = active_memory.write_subtables[h - HANDLER_SUBTABLE][a & 15];
    if (h == HANDLER_REGION)
        active_memory.bank_base[0][a] = v;
    else
        active_memory.write_fn[h](a - active_memory.write_start[h], v);
}
inline uint32_t rm16(uint32_t a) { return rm(a) | rm((a + 1) & 0xffff) << 8; }
inline void wm16(uint32_t a, uint32_t v) {
    wm(a, static_cast<uint8_t>(v));
    wm((a + 1) & 0xffff, static_cast<uint8_t>(v >> 8));
}

// Fetches: opcodes through the opcode base, operands through the operand base,
// each from what the map holds at pc however pc got there.
inline uint8_t fetch_opcode() {
    uint8_t op = opcode_byte_bus16(ctx.pc);
    ctx.pc = (ctx.pc + 1) & 0xffff;
    return op;
}
inline uint8_t arg8() {
    uint8_t v = operand_byte_bus16(ctx.pc);
    ctx.pc = (ctx.pc + 1) & 0xffff;
    return v;
}
// Both bytes below the window's end: one check.
inline uint32_t arg16() {
    uint32_t pc = ctx.pc;
    if (pc + 1 < active_memory.fetch_end) [[likely]] {
        ctx.pc = (pc + 2) & 0xffff;
        return active_memory.operand_base[pc] | active_memory.operand_base[pc + 1] << 8;
    }
    uint32_t v = arg8();
    return v | arg8() << 8;
}

// After a jump: retarget only when pc's page is served by another handler; a pc
// below the fetch window (on another run of the same handler) closes the window,
// as fetches check only its end.
inline void refresh_opcode_base() {
    if (active_memory.read_table[ctx.pc >> 4] != active_memory.opcode_handler)
        retarget_code_fetch_bus16(ctx.pc);
    else if (ctx.pc < active_memory.fetch_first)
        active_memory.fetch_end = 0;
}

inline void push(uint32_t v) {
    ctx.sp = (ctx.sp - 2) & 0xffff;
    wm16(ctx.sp, v);
}
inline uint32_t pop() {
    uint32_t v = rm16(ctx.sp);
    ctx.sp = (ctx.sp + 2) & 0xffff;
    return v;
}

inline uint8_t port_in(uint32_t port) {
    port &= active_memory.port_mask;
    for (const PortRange *p = active_memory.port_read_map; p && p->first != MAP_END; p++)
        if (p->first <= port && port <= p->last) return p->read ? static_cast<uint8_t>(p->read(port - p->first)) : 0;
    return 0;
}
inline void port_out(uint32_t port, uint8_t v) {
    port &= active_memory.port_mask;
    for (const PortRange *p = active_memory.port_write_map; p && p->first != MAP_END; p++)
        if (p->first <= port && port <= p->last) {
            if (p->write) p->write(port - p->first, v);
            return;
        }
}

// 8-bit arithmetic and logic on A; the flags come from the tables.
inline void add8(uint8_t v) {
    uint32_t a = A(), r = (a + v) & 0xff;
    F() = z80_flags_add[a << 8 | r];
    A() = static_cast<uint8_t>(r);
}
inline void adc8(uint8_t v) {
    uint32_t a = A(), c = F() & FLAG_C, r = (a + v + c) & 0xff;
    F() = z80_flags_add[c << 16 | a << 8 | r];
    A() = static_cast<uint8_t>(r);
}
inline void sub8(uint8_t v) {
    uint32_t a = A(), r = (a - v) & 0xff;
    F() = z80_flags_sub[a << 8 | r];
    A() = static_cast<uint8_t>(r);
}
inline void sbc8(uint8_t v) {
    uint32_t a = A(), c = F() & FLAG_C, r = (a - v - c) & 0xff;
    F() = z80_flags_sub[c << 16 | a << 8 | r];
    A() = static_cast<uint8_t>(r);
}
inline void cp8(uint8_t v) {
    uint32_t a = A();
    F() = z80_flags_sub[a << 8 | ((a - v) & 0xff)];
}
inline void and8(uint8_t v) { F() = z80_flags_szp[A() &= v] | FLAG_H; }
inline void xor8(uint8_t v) { F() = z80_flags_szp[A() ^= v]; }
inline void or8(uint8_t v) { F() = z80_flags_szp[A() |= v]; }

// The eight operations of the 80-BF block by their field y.
template <int Y>
inline void alu8(uint8_t v) {
    if constexpr (Y == 0) add8(v);
    if constexpr (Y == 1) adc8(v);
    if constexpr (Y == 2) sub8(v);
    if constexpr (Y == 3) sbc8(v);
    if constexpr (Y == 4) and8(v);
    if constexpr (Y == 5) xor8(v);
    if constexpr (Y == 6) or8(v);
    if constexpr (Y == 7) cp8(v);
}

inline uint8_t inc8(uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    F() = z80_flags_inc[r] | (F() & FLAG_C);
    return r;
}
inline uint8_t dec8(uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    F() = z80_flags_dec[r] | (F() & FLAG_C);
    return r;
}

// ADD HL,rr (and IX, IY): S, Z and P/V kept, bits 5 and 3 cleared.
inline void add16(uint32_t &dst, uint32_t rr) {
    uint32_t sum = dst + rr;
    F() = static_cast<uint8_t>((F() & (FLAG_S | FLAG_Z | FLAG_V)) | (((dst ^ rr ^ sum) >> 8) & FLAG_H) |
                               ((sum >> 16) & FLAG_C));
    dst = sum & 0xffff;
}

// Rotates and shifts of the CB groups by their field y; F from the result.
template <int Y>
inline uint8_t rot8(uint8_t v) {
    uint32_t r, c;
    if constexpr (Y == 0) r = v << 1 | v >> 7, c = v >> 7;
    if constexpr (Y == 1) r = v >> 1 | v << 7, c = v & 1;
    if constexpr (Y == 2) r = v << 1 | (F() & FLAG_C), c = v >> 7;
    if constexpr (Y == 3) r = v >> 1 | (F() & FLAG_C) << 7, c = v & 1;
    if constexpr (Y == 4) r = v << 1, c = v >> 7;
    if constexpr (Y == 5) r = (v >> 1) | (v & 0x80), c = v & 1;
    if constexpr (Y == 6) r = v << 1 | 1, c = v >> 7;
    if constexpr (Y == 7) r = v >> 1, c = v & 1;
    r &= 0xff;
    F() = static_cast<uint8_t>(z80_flags_szp[r] | c);
    return static_cast<uint8_t>(r);
}

inline void bit8(int y, uint8_t v) {
    F() = static_cast<uint8_t>(z80_flags_bit[v & (1 << y)] | (F() & FLAG_C) | FLAG_H);
}

// Conditions by field y: NZ Z NC C PO PE P M.
template <int Y>
inline bool cond() {
    uint8_t f = F();
    if constexpr (Y == 0) return !(f & FLAG_Z);
    if constexpr (Y == 1) return f & FLAG_Z;
    if constexpr (Y == 2) return !(f & FLAG_C);
    if constexpr (Y == 3) return f & FLAG_C;
    if constexpr (Y == 4) return !(f & FLAG_V);
    if constexpr (Y == 5) return f & FLAG_V;
    if constexpr (Y == 6) return !(f & FLAG_S);
    if constexpr (Y == 7) return f & FLAG_S;
}

}  // namespace z80

// Spelling out all 256 instantiations of a handler template, in opcode order.
#define Z80_ROW(f, h)                                                                                               \
    f<0x##h##0>, f<0x##h##1>, f<0x##h##2>, f<0x##h##3>, f<0x##h##4>, f<0x##h##5>, f<0x##h##6>, f<0x##h##7>,         \
        f<0x##h##8>, f<0x##h##9>, f<0x##h##A>, f<0x##h##B>, f<0x##h##C>, f<0x##h##D>, f<0x##h##E>, f<0x##h##F>
#define Z80_TABLE(f)                                                                                                \
    Z80_ROW(f, 0), Z80_ROW(f, 1), Z80_ROW(f, 2), Z80_ROW(f, 3), Z80_ROW(f, 4), Z80_ROW(f, 5), Z80_ROW(f, 6),        \
        Z80_ROW(f, 7), Z80_ROW(f, 8), Z80_ROW(f, 9), Z80_ROW(f, A), Z80_ROW(f, B), Z80_ROW(f, C), Z80_ROW(f, D),    \
        Z80_ROW(f, E), Z80_ROW(f, F)
