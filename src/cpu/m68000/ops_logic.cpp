// AND, OR, EOR, their immediate forms, and NOT.
#include <type_traits>

#include "cpu/m68000/m68kea.h"

// The values only select a branch at compile time; the opcode bits are given separately in
// add_sized.
enum LogicOp { AND_OP, OR_OP, EOR_OP };

template <LogicOp Op> constexpr uint32_t combine(uint32_t a, uint32_t b) {
    if constexpr (Op == AND_OP) return a & b;
    else if constexpr (Op == OR_OP) return a | b;
    else return a ^ b;
}

template <int Sz> inline uint32_t logic_flags(uint32_t r) {
    // Callers pass full 32-bit results, so the cut must come before the flags. NOT of the byte
    // 0xff arrives as 0xffffff00 and must count as zero. X is not touched.
    r &= size_mask<Sz>;
    m68k.n_flag = r & size_msb<Sz>;
    m68k.not_z_flag = r;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    return r;
}

template <int Sz, EaMode M, LogicOp Op> static void op_to_dreg() {
    const uint32_t s = ea_read<M, Sz, 0>();
    uint32_t &r = dreg<9>();
    // The whole register goes into the operation, and logic_flags discards the bits above the
    // size. write_dreg is given the size so that the rest of Dn stays as it was.
    write_dreg<Sz>(r, logic_flags<Sz>(combine<Op>(r, s)));
    // A long operation whose source is a register or an immediate takes 2 more cycles than the
    // address time accounts for, so AND.L Dn,Dn costs 8.
    if constexpr (Sz == 4) m68k_charge(6 + ea_cycles(M, 4) + (M == DN || M == IM ? 2 : 0));
    else m68k_charge(4 + ea_cycles(M, Sz));
}

// Dn,<ea>: EOR's register form lands here too, its destination in bits 2-0.
template <int Sz, EaMode M, LogicOp Op> static void op_to_ea() {
    // The source is left uncut, since logic_flags trims the combined value before it is stored.
    const uint32_t s = dreg<9>();
    ea_modify<M, Sz>([s](uint32_t d) { return logic_flags<Sz>(combine<Op>(d, s)); });
    if constexpr (M == DN) m68k_charge(Sz == 4 ? 8 : 4);
    else m68k_charge((Sz == 4 ? 12 : 8) + ea_cycles(M, Sz));
}

template <int Sz, EaMode M, LogicOp Op> static void op_immediate() {
    // The immediate words precede any extension words of the destination, so this fetch has to
    // come before ea_modify works out the address.
    const uint32_t s = fetch_immediate<Sz>();
    ea_modify<M, Sz>([s](uint32_t d) { return logic_flags<Sz>(combine<Op>(d, s)); });
    // On a data register, a long AND takes 14 cycles while OR and EOR take 16; smaller sizes take
    // 8 for all three.
    if constexpr (M == DN) m68k_charge(Sz != 4 ? 8 : Op == AND_OP ? 14 : 16);
    else m68k_charge((Sz == 4 ? 20 : 12) + ea_cycles(M, Sz));
}

template <int Sz, EaMode M> static void op_not() {
    // The complement also inverts the bits above the operand size; logic_flags removes them before
    // they can reach Z.
    ea_modify<M, Sz>([](uint32_t d) { return logic_flags<Sz>(~d); });
    if constexpr (M == DN) m68k_charge(Sz == 4 ? 6 : 4);
    else m68k_charge((Sz == 4 ? 12 : 8) + ea_cycles(M, Sz));
}

using ByteSources = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM, PI7, PD7>;
using ByteAlterable = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;
using ByteMemory = EaModes<AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;

template <int Sz, class L> constexpr void add_sized(L &l) {
    // The size goes in bits 7-6. Value 3 on the AND and OR lines belongs to the multiplies and
    // divides.
    constexpr uint16_t size = Sz == 1 ? 0 : Sz == 2 ? 0x40 : 0x80;
    using Sources = std::conditional_t<Sz == 1, ByteSources, DataModes>;
    using Alterable = std::conditional_t<Sz == 1, ByteAlterable, DataAlterableModes>;
    using Memory = std::conditional_t<Sz == 1, ByteMemory, MemoryAlterableModes>;
    Sources::each([&]<EaMode M>() {
        const uint16_t mask = 0xf1c0 | ea_field_mask<M>(0);
        l.add(op_to_dreg<Sz, M, AND_OP>, mask, 0xc000 | size | ea_code(M));
        l.add(op_to_dreg<Sz, M, OR_OP>, mask, 0x8000 | size | ea_code(M));
    });
    Memory::each([&]<EaMode M>() {
        const uint16_t mask = 0xf1c0 | ea_field_mask<M>(0);
        // Only memory destinations are listed: with a register mode, these codes are other
        // instructions such as ABCD, SBCD and EXG.
        l.add(op_to_ea<Sz, M, AND_OP>, mask, 0xc100 | size | ea_code(M));
        l.add(op_to_ea<Sz, M, OR_OP>, mask, 0x8100 | size | ea_code(M));
    });
    Alterable::each([&]<EaMode M>() {
        const uint16_t mask = 0xffc0 | ea_field_mask<M>(0);
        // A data register is allowed here, unlike for AND and OR, because EOR has no <ea>,Dn form.
        // AN is left out because those codes are CMPM.
        l.add(op_to_ea<Sz, M, EOR_OP>, 0xf1c0 | ea_field_mask<M>(0), 0xb100 | size | ea_code(M));
        // No immediate mode is listed as a destination: 0x023c and its relatives are the CCR and
        // SR forms, handled with the system instructions.
        l.add(op_immediate<Sz, M, AND_OP>, mask, 0x0200 | size | ea_code(M));
        l.add(op_immediate<Sz, M, OR_OP>, mask, 0x0000 | size | ea_code(M));
        l.add(op_immediate<Sz, M, EOR_OP>, mask, 0x0a00 | size | ea_code(M));
        l.add(op_not<Sz, M>, mask, 0x4600 | size | ea_code(M));
    });
}

static constexpr auto logic_patterns = [] {
    PatternList<246> l;
    add_sized<1>(l);
    add_sized<2>(l);
    add_sized<4>(l);
    return l;
}();
const OpcodePattern *const m68k_patterns_logic = logic_patterns.entries;
