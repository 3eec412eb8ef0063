// Effective addresses and operand access, inline and templated by size and
// mode, so each instruction form has its addressing written out.
#pragma once
#include <bit>
#include <cstring>

#include "cpu/m68000/m68kzolt.h"
#include "memory/memory.h"

static_assert(std::endian::native == std::endian::little, "68000 memory is kept as host words");

constexpr uint32_t M68K_ADDRESS_MASK = 0xffffff;

// Addressing modes; the last two are the byte-size (A7)+ and -(A7), which
// step A7 by 2.
enum EaMode : int { DN, AN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM, PI7, PD7 };

// The 6-bit mode/register code of a mode (register 0 where it is free).
constexpr int ea_code(EaMode m) {
    switch (m) {
    case DN: return 000;
    case AN: return 010;
    case AI: return 020;
    case PI: return 030;
    case PD: return 040;
    case DI: return 050;
    case IX: return 060;
    case AW: return 070;
    case AL: return 071;
    case PCD: return 072;
    case PCX: return 073;
    case IM: return 074;
    case PI7: return 037;
    case PD7: return 047;
    }
    return 0;
}
constexpr bool ea_register_fixed(EaMode m) { return m >= AW; }
constexpr bool ea_is_memory(EaMode m) { return m != DN && m != AN && m != IM; }

// The published effective-address calculation time, byte/word or long.
constexpr int ea_cycles(EaMode m, int size) {
    const bool l = size == 4;
    switch (m) {
    case DN: case AN: return 0;
    case AI: case PI: case PI7: return l ? 8 : 4;
    case PD: case PD7: return l ? 10 : 6;
    case DI: case AW: case PCD: return l ? 12 : 8;
    case IX: case PCX: return l ? 14 : 10;
    case AL: return l ? 16 : 12;
    case IM: return l ? 8 : 4;
    }
    return 0;
}

template <int Sz> constexpr uint32_t size_mask = Sz == 1 ? 0xffu : Sz == 2 ? 0xffffu : 0xffffffffu;
template <int Sz> constexpr uint32_t size_msb = Sz == 1 ? 0x80u : Sz == 2 ? 0x8000u : 0x80000000u;

inline uint32_t sign_extend16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
inline uint32_t sign_extend8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }
template <int Sz> inline uint32_t sign_extend(uint32_t v) {
    if constexpr (Sz == 1) return sign_extend8(v);
    else if constexpr (Sz == 2) return sign_extend16(v);
    else return v;
}

// The register fields of the opcode: bits 2-0 (shift 0) or 11-9 (shift 9).
template <int Shift> inline uint32_t &dreg() { return m68k.data_regs[(m68k.ir >> Shift) & 7]; }
template <int Shift> inline uint32_t &areg() { return m68k.address_regs[(m68k.ir >> Shift) & 7]; }

// A byte or word result replaces only the low byte or word of Dn.
template <int Sz> inline void write_dreg(uint32_t &r, uint32_t v) {
    if constexpr (Sz == 4) r = v;
    else r = (r & ~size_mask<Sz>) | (v & size_mask<Sz>);
}

inline uintptr_t m68k_opcode_host(uint32_t address) {
    return reinterpret_cast<uintptr_t>(active_memory.opcode_base) + address;
}
// Whether the whole word at host address `p` lies in the fetch window.
inline bool m68k_window_holds(uintptr_t p) { return p - m68k_fetch_window.lo < m68k_fetch_window.len; }
inline uint32_t m68k_host_word(uintptr_t p) {
    uint16_t w;
    std::memcpy(&w, reinterpret_cast<const void *>(p), 2);
    return w;
}

// Opcode and extension words come straight from the opcode base while PC
// lies in the fetch window, otherwise through the bus.
inline uint32_t m68k_opcode_word(uint32_t address) {
    const uintptr_t p = m68k_opcode_host(address);
    if (m68k_window_holds(p)) return m68k_host_word(p);
    return m68k_slow_opcode_word(address);
}
inline uint32_t m68k_fetch_imm16() {
    const uint32_t a = m68k.pc & M68K_ADDRESS_MASK;
    m68k.pc += 2;
    return m68k_opcode_word(a);
}
inline uint32_t m68k_fetch_imm32() {
    const uint32_t hi = m68k_fetch_imm16();
    return hi << 16 | m68k_fetch_imm16();
}

// Retargets the opcode base when the new PC's page is under another handler.
inline void m68k_check_opcode_base(uint32_t pc) {
    const uint8_t *table = active_memory.read_table;
    const uint32_t a = pc & M68K_ADDRESS_MASK;
    if (table && table[a >> 9] != active_memory.opcode_handler) retarget_code_fetch_bus24(a);
}
inline void m68k_jump(uint32_t target) {
    m68k.pc = target;
    m68k_check_opcode_base(target);
}

// Bus access by operand size, the address cut to 24 bits. The bus's inline
// paths serve memory and banks in place and hand the rest to its functions.
template <int Sz> inline uint32_t mem_read(uint32_t a) {
    a &= M68K_ADDRESS_MASK;
    if constexpr (Sz == 1) return static_cast<uint32_t>(read_byte_bus24_inline(a)) & 0xff;
    else if constexpr (Sz == 2) return static_cast<uint32_t>(read_word_bus24_inline(a)) & 0xffff;
    else return read_long_bus24_inline(a);
}
template <int Sz> inline void mem_write(uint32_t a, uint32_t v) {
    a &= M68K_ADDRESS_MASK;
    if constexpr (Sz == 1) write_byte_bus24_inline(a, v & 0xff);
    else if constexpr (Sz == 2) write_word_bus24_inline(a, v & 0xffff);
    else write_long_bus24_inline(a, v);
}

inline void m68k_push32(uint32_t v) {
    m68k.address_regs[7] -= 4;
    mem_write<4>(m68k.address_regs[7], v);
}
inline uint32_t m68k_pop32() {
    const uint32_t v = mem_read<4>(m68k.address_regs[7]);
    m68k.address_regs[7] += 4;
    return v;
}

inline uint32_t index_register(uint32_t ext) {
    const uint32_t *bank = (ext & 0x8000) ? m68k.address_regs : m68k.data_regs;
    const uint32_t x = bank[(ext >> 12) & 7];
    return (ext & 0x800) ? x : sign_extend16(x);
}
template <int Shift> inline uint32_t index_address() {
    const uint32_t base = areg<Shift>();
    const uint32_t ext = m68k_fetch_imm16();
    return base + sign_extend8(ext) + index_register(ext);
}
// (d8,An,Xn) with An from bits 2-0, and from bits 11-9 (MOVE's destination).
inline uint32_t m68k_index_address() { return index_address<0>(); }
inline uint32_t m68k_index_address_dst() { return index_address<9>(); }
// (d8,PC,Xn): the extension word is read through the bus at its own address.
inline uint32_t m68k_pc_index_address() {
    const uint32_t base = m68k.pc;
    m68k.pc += 2;
    const uint32_t ext = mem_read<2>(base);
    return base + sign_extend8(ext) + index_register(ext);
}

// The address of a memory mode, with its register side effects and
// extension words.
template <EaMode M, int Sz, int Shift> inline uint32_t ea_address() {
    constexpr uint32_t step = (Sz == 1 && (M == PI7 || M == PD7)) ? 2 : Sz;
    if constexpr (M == AI) {
        return areg<Shift>();
    } else if constexpr (M == PI || M == PI7) {
        uint32_t &r = M == PI7 ? m68k.address_regs[7] : areg<Shift>();
        const uint32_t a = r;
        r += step;
        return a;
    } else if constexpr (M == PD || M == PD7) {
        uint32_t &r = M == PD7 ? m68k.address_regs[7] : areg<Shift>();
        r -= step;
        return r;
    } else if constexpr (M == DI) {
        const uint32_t base = areg<Shift>();
        return base + sign_extend16(m68k_fetch_imm16());
    } else if constexpr (M == IX) {
        return index_address<Shift>();
    } else if constexpr (M == AW) {
        return sign_extend16(m68k_fetch_imm16());
    } else if constexpr (M == AL) {
        return m68k_fetch_imm32();
    } else if constexpr (M == PCD) {
        const uint32_t base = m68k.pc;
        m68k.pc += 2;
        return base + sign_extend16(mem_read<2>(base));
    } else if constexpr (M == PCX) {
        return m68k_pc_index_address();
    } else {
        static_assert(M == AI, "mode has no address");
        return 0;
    }
}

// An immediate operand of the given size.
template <int Sz> inline uint32_t fetch_immediate() {
    if constexpr (Sz == 4) return m68k_fetch_imm32();
    else return m68k_fetch_imm16() & size_mask<Sz>;
}

// A source operand of any mode.
template <EaMode M, int Sz, int Shift> inline uint32_t ea_read() {
    if constexpr (M == DN) return dreg<Shift>() & size_mask<Sz>;
    else if constexpr (M == AN) return areg<Shift>() & size_mask<Sz>;
    else if constexpr (M == IM) return fetch_immediate<Sz>();
    else return mem_read<Sz>(ea_address<M, Sz, Shift>());
}

// Read, change and write back a destination (a data register or memory),
// addressed once.
template <EaMode M, int Sz, class Op> inline void ea_modify(Op op) {
    if constexpr (M == DN) {
        uint32_t &r = dreg<0>();
        write_dreg<Sz>(r, op(r & size_mask<Sz>));
    } else {
        const uint32_t a = ea_address<M, Sz, 0>();
        const uint32_t v = op(mem_read<Sz>(a));
        mem_write<Sz>(a, v);
    }
}

inline void m68k_charge(int cycles) { m68k.cycles_left -= cycles; }

// Condition codes of Bcc, DBcc and Scc.
template <int CC> inline bool m68k_condition() {
    const bool c = m68k.c_flag != 0, z = m68k.not_z_flag == 0, n = m68k.n_flag != 0, v = m68k.v_flag != 0;
    if constexpr (CC == 0) return true;
    else if constexpr (CC == 1) return false;
    else if constexpr (CC == 2) return !c && !z;
    else if constexpr (CC == 3) return c || z;
    else if constexpr (CC == 4) return !c;
    else if constexpr (CC == 5) return c;
    else if constexpr (CC == 6) return !z;
    else if constexpr (CC == 7) return z;
    else if constexpr (CC == 8) return !v;
    else if constexpr (CC == 9) return v;
    else if constexpr (CC == 10) return !n;
    else if constexpr (CC == 11) return n;
    else if constexpr (CC == 12) return n == v;
    else if constexpr (CC == 13) return n != v;
    else if constexpr (CC == 14) return !z && n == v;
    else return z || n != v;
}

// Pattern lists are built at compile time from the templates above.
template <int N> struct PatternList {
    OpcodePattern entries[N + 1] = {};
    int count = 0;
    constexpr void add(M68kHandler h, uint16_t mask, uint16_t match) {
        entries[count++] = {h, std::popcount(static_cast<unsigned>(mask)), mask, static_cast<uint16_t>(match & mask)};
    }
};

// Mask bits of an effective-address field at bits 5-0 (shift 0) or of MOVE's
// destination at bits 11-6 (shift 6): the register bits are free unless the
// mode fixes them.
template <EaMode M> constexpr uint16_t ea_field_mask(int shift) {
    return static_cast<uint16_t>((ea_register_fixed(M) || M == PI7 || M == PD7 ? 077 : 070) << shift);
}
template <EaMode M> constexpr uint16_t ea_field_match(int shift) { return static_cast<uint16_t>(ea_code(M) << shift); }
// MOVE's destination field is register then mode.
template <EaMode M> constexpr uint16_t move_dst_mask() {
    return static_cast<uint16_t>((ea_register_fixed(M) || M == PI7 || M == PD7 ? 07 << 9 : 0) | 07 << 6);
}
template <EaMode M> constexpr uint16_t move_dst_match() {
    const int code = ea_code(M);
    return static_cast<uint16_t>((code & 7) << 9 | (code >> 3) << 6);
}

// A list of modes, to add one pattern per mode while building a list.
template <EaMode... Ms> struct EaModes {
    template <class F> static constexpr void each(F f) { (f.template operator()<Ms>(), ...); }
};
// All data modes (every mode but An), memory alterable modes, and the
// alterable modes that Scc and the byte destinations accept with A7 forms.
using DataModes = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM>;
using DataAlterableModes = EaModes<DN, AI, PI, PD, DI, IX, AW, AL>;
using MemoryAlterableModes = EaModes<AI, PI, PD, DI, IX, AW, AL>;
using ControlModes = EaModes<AI, DI, IX, AW, AL, PCD, PCX>;
