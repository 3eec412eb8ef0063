// BTST, BCHG, BCLR and BSET with a register or immediate bit number, SWAP
// and TAS. A data register operand has 32 bits; any other operand is a byte.
#include "cpu/m68000/m68kea.h"

enum BitOp { BTST_OP, BCHG_OP, BCLR_OP, BSET_OP };

template <BitOp Op> constexpr uint32_t change_bit(uint32_t v, uint32_t bit) {
    if constexpr (Op == BCHG_OP) return v ^ bit;
    else if constexpr (Op == BCLR_OP) return v & ~bit;
    else if constexpr (Op == BSET_OP) return v | bit;
    else return v;
}

// Register forms charge the same whatever the bit number.
template <BitOp Op, EaMode M, bool Static> constexpr int bit_cycles() {
    const int base = Static ? 4 : 0;
    if constexpr (M == DN) {
        if constexpr (Op == BTST_OP) return base + 6;
        else if constexpr (Op == BCLR_OP) return base + 10;
        else return base + 8;
    } else if constexpr (Op == BTST_OP) {
        return base + 4 + ea_cycles(M, 1);
    } else {
        return base + 8 + ea_cycles(M, 1);
    }
}

// The number comes from Dn (bits 11-9) or from the word after the opcode,
// which is read before any extension word of the operand.
template <BitOp Op, EaMode M, bool Static> static void op_bit() {
    const uint32_t number = Static ? m68k_fetch_imm16() & 0xff : dreg<9>();
    if constexpr (M == DN) {
        uint32_t &d = dreg<0>();
        const uint32_t bit = 1u << (number & 31);
        m68k.not_z_flag = d & bit;
        d = change_bit<Op>(d, bit);
    } else if constexpr (M == IM) {
        m68k.not_z_flag = fetch_immediate<1>() & (1u << (number & 7));
    } else {
        const uint32_t a = ea_address<M, 1, 0>();
        const uint32_t v = mem_read<1>(a);
        const uint32_t bit = 1u << (number & 7);
        m68k.not_z_flag = v & bit;
        if constexpr (Op != BTST_OP) mem_write<1>(a, change_bit<Op>(v, bit));
    }
    m68k_charge(bit_cycles<Op, M, Static>());
}

static void op_swap() {
    uint32_t &d = dreg<0>();
    d = d >> 16 | d << 16;
    m68k.n_flag = d & 0x80000000;
    m68k.not_z_flag = d;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    m68k_charge(4);
}

// A read and then a write, as two ordinary bus accesses.
template <EaMode M> static void op_tas() {
    uint32_t v;
    if constexpr (M == DN) {
        uint32_t &d = dreg<0>();
        v = d & 0xff;
        d |= 0x80;
    } else {
        const uint32_t a = ea_address<M, 1, 0>();
        v = mem_read<1>(a);
        mem_write<1>(a, v | 0x80);
    }
    m68k.n_flag = v & 0x80;
    m68k.not_z_flag = v;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    m68k_charge(M == DN ? 4 : 14 + ea_cycles(M, 1));
}

using Alterable = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;
using PcRelative = EaModes<PCD, PCX>;

template <BitOp Op, class L> constexpr void add_bit(L &l) {
    const uint16_t dynamic = static_cast<uint16_t>(0x0100 | Op << 6), fixed = static_cast<uint16_t>(0x0800 | Op << 6);
    Alterable::each([&]<EaMode M>() {
        l.add(op_bit<Op, M, false>, 0xf1c0 | ea_field_mask<M>(0), dynamic | ea_code(M));
        l.add(op_bit<Op, M, true>, 0xffc0 | ea_field_mask<M>(0), fixed | ea_code(M));
    });
    if constexpr (Op == BTST_OP) {
        PcRelative::each([&]<EaMode M>() {
            l.add(op_bit<Op, M, false>, 0xf1c0 | ea_field_mask<M>(0), dynamic | ea_code(M));
            l.add(op_bit<Op, M, true>, 0xffc0 | ea_field_mask<M>(0), fixed | ea_code(M));
        });
        l.add(op_bit<Op, IM, false>, 0xf1ff, dynamic | ea_code(IM));
    }
}

static constexpr auto bits_patterns = [] {
    PatternList<96> l;
    add_bit<BTST_OP>(l);
    add_bit<BCHG_OP>(l);
    add_bit<BCLR_OP>(l);
    add_bit<BSET_OP>(l);
    l.add(op_swap, 0xfff8, 0x4840);
    Alterable::each([&]<EaMode M>() { l.add(op_tas<M>, 0xffc0 | ea_field_mask<M>(0), 0x4ac0 | ea_code(M)); });
    return l;
}();
const OpcodePattern *const m68k_patterns_bits = bits_patterns.entries;
