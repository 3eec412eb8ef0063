// ADDX, SUBX, NEG, NEGX, CLR and EXT.
#include <type_traits>

#include "cpu/m68000/m68karith.h"

// The second template argument brings X into the sum or difference, which is what lets a chain of
// these carry from one part of a long number to the next.
template <int Sz, bool Sub> inline uint32_t add_or_sub_extended(uint32_t d, uint32_t s) {
    if constexpr (Sub) return m68k_sub<Sz, true>(d, s);
    else return m68k_add<Sz, true>(d, s);
}

template <int Sz, bool Sub> static void op_extended_registers() {
    // The source is copied by value, so naming the same register twice still uses its old contents
    // for both operands.
    const uint32_t s = dreg<0>() & size_mask<Sz>;
    uint32_t &d = dreg<9>();
    write_dreg<Sz>(d, add_or_sub_extended<Sz, Sub>(d & size_mask<Sz>, s));
    m68k_charge(Sz == 4 ? 8 : 4);
}

// -(Ay),-(Ax): the source register steps first, so one register steps twice.
template <int Sz, bool Sub, bool SrcA7, bool DstA7> static void op_extended_memory() {
    const uint32_t s = mem_read<Sz>(ea_address<SrcA7 ? PD7 : PD, Sz, 0>());
    // The address is kept so that the result goes back where the operand was read, without a
    // second step. With both registers A0 = 0x1000 and long size, the source is read at 0xffc, and
    // the destination is read and written at 0xff8.
    const uint32_t a = ea_address<DstA7 ? PD7 : PD, Sz, 9>();
    const uint32_t d = mem_read<Sz>(a);
    mem_write<Sz>(a, add_or_sub_extended<Sz, Sub>(d, s));
    m68k_charge(Sz == 4 ? 30 : 18);
}

// NEG, NEGX and CLR share these times. A register costs 4, or 6 for a long; memory costs 8 or 12
// plus the address time.
constexpr int negate_cycles(EaMode m, int size) {
    if (m == DN) return size == 4 ? 6 : 4;
    return (size == 4 ? 12 : 8) + ea_cycles(m, size);
}

template <int Sz, EaMode M> static void op_neg() {
    // Negation is 0 - d, so the borrow and overflow come from the ordinary subtraction. Byte 0x80
    // negates to itself and sets V.
    ea_modify<M, Sz>([](uint32_t d) { return m68k_sub<Sz>(0, d); });
    m68k_charge(negate_cycles(M, Sz));
}

template <int Sz, EaMode M> static void op_negx() {
    // X is subtracted as well: a zero byte with X set becomes 0xff. A multi-part number is
    // therefore negated from its lowest part upwards.
    ea_modify<M, Sz>([](uint32_t d) { return m68k_sub<Sz, true>(0, d); });
    m68k_charge(negate_cycles(M, Sz));
}

// One write of zero and no read.
template <int Sz, EaMode M> static void op_clr() {
    if constexpr (M == DN) write_dreg<Sz>(dreg<0>(), 0);
    else mem_write<Sz>(ea_address<M, Sz, 0>(), 0);
    m68k.n_flag = 0;
    // Zero here means that Z is set. X is left alone.
    m68k.not_z_flag = 0;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    m68k_charge(negate_cycles(M, Sz));
}

// Sz is the size of the result: 2 extends a byte to a word, 4 extends a word to a long.
template <int Sz> static void op_ext() {
    uint32_t &r = dreg<0>();
    uint32_t v;
    if constexpr (Sz == 2) {
        // Cutting to 16 bits keeps the flags to the word result: a low byte of 0x80 gives 0xff80,
        // with N taken from bit 15. The upper half of the register is not part of the operation.
        v = sign_extend8(r) & 0xffff;
        write_dreg<2>(r, v);
    } else {
        v = r = sign_extend16(r);
    }
    m68k.n_flag = v & size_msb<Sz>;
    m68k.not_z_flag = v;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    m68k_charge(4);
}

using ByteAlterable = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;

template <int Sz, bool Sub, class L> constexpr void add_extended(L &l) {
    constexpr uint16_t size = Sz == 1 ? 0 : Sz == 2 ? 0x40 : 0x80;
    constexpr uint16_t line = Sub ? 0x9100 : 0xd100;
    l.add(op_extended_registers<Sz, Sub>, 0xf1f8, line | size);
    // Bit 3 selects the memory form. ADDX and SUBX occupy the mode fields 0 and 1 that ADD and SUB
    // to memory cannot use.
    l.add(op_extended_memory<Sz, Sub, false, false>, 0xf1f8, line | size | 0x08);
    if constexpr (Sz == 1) {
        // These byte forms narrow the general entry above: source A7, destination A7, then both.
        // A7 steps by 2 for a byte, so each needs the PD7 mode on its side.
        l.add(op_extended_memory<1, Sub, true, false>, 0xf1ff, line | 0x0f);
        l.add(op_extended_memory<1, Sub, false, true>, 0xfff8, line | 0x0e08);
        l.add(op_extended_memory<1, Sub, true, true>, 0xffff, line | 0x0e0f);
    }
}

template <int Sz, class L> constexpr void add_sized(L &l) {
    constexpr uint16_t size = Sz == 1 ? 0 : Sz == 2 ? 0x40 : 0x80;
    add_extended<Sz, false>(l);
    add_extended<Sz, true>(l);
    using Modes = std::conditional_t<Sz == 1, ByteAlterable, DataAlterableModes>;
    Modes::each([&]<EaMode M>() {
        // Size value 3 is never generated on these lines; 0x40c0 and 0x44c0 are the moves from SR
        // and to CCR.
        l.add(op_negx<Sz, M>, 0xffc0 | ea_field_mask<M>(0), 0x4000 | size | ea_code(M));
        l.add(op_clr<Sz, M>, 0xffc0 | ea_field_mask<M>(0), 0x4200 | size | ea_code(M));
        l.add(op_neg<Sz, M>, 0xffc0 | ea_field_mask<M>(0), 0x4400 | size | ea_code(M));
    });
}

static constexpr auto extend_patterns = [] {
    PatternList<98> l;
    add_sized<1>(l);
    add_sized<2>(l);
    add_sized<4>(l);
    // EXT sits where MOVEM to memory would have a data register as its operand, a mode that
    // MOVEM's list leaves out.
    l.add(op_ext<2>, 0xfff8, 0x4880);
    l.add(op_ext<4>, 0xfff8, 0x48c0);
    return l;
}();
const OpcodePattern *const m68k_patterns_extend = extend_patterns.entries;
