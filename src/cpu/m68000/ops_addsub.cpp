// ADD, ADDA, ADDI, ADDQ and their subtracting twins.
#include "cpu/m68000/m68karith.h"

// ADD/SUB <ea>,Dn.
template <int Sz, EaMode M, bool Sub> static void op_to_dreg() {
    const uint32_t s = ea_read<M, Sz, 0>();
    uint32_t &r = dreg<9>();
    write_dreg<Sz>(r, m68k_add_or_sub<Sz, Sub>(r & size_mask<Sz>, s));
    // A long operation costs 6 plus the operand's cycles, and 2 more when the source is a register
    // or an immediate.
    if constexpr (Sz == 4) m68k_charge(6 + ea_cycles(M, 4) + (M == DN || M == AN || M == IM ? 2 : 0));
    else m68k_charge(4 + ea_cycles(M, Sz));
}

// ADD/SUB Dn,<ea>: the memory operand is the destination.
template <int Sz, EaMode M, bool Sub> static void op_to_memory() {
    const uint32_t s = dreg<9>() & size_mask<Sz>;
    // The address is worked out once and used for both the read and the write, because the
    // postincrement and predecrement modes change the register each time they are evaluated.
    const uint32_t a = ea_address<M, Sz, 0>();
    mem_write<Sz>(a, m68k_add_or_sub<Sz, Sub>(mem_read<Sz>(a), s));
    m68k_charge((Sz == 4 ? 12 : 8) + ea_cycles(M, Sz));
}

// ADDA/SUBA: all 32 bits of An, a word source sign-extended, no flags.
template <int Sz, EaMode M, bool Sub> static void op_to_areg() {
    // A word of 0xfffe becomes 0xfffffffe, so adding it to 0x1000 gives 0xffe. The source is read
    // before An is used, so when a postincrement source names the same register, the sum starts
    // from the stepped value.
    const uint32_t s = sign_extend<Sz>(ea_read<M, Sz, 0>());
    uint32_t &r = areg<9>();
    r = Sub ? r - s : r + s;
    if constexpr (Sz == 4) m68k_charge(6 + ea_cycles(M, 4) + (M == DN || M == AN || M == IM ? 2 : 0));
    else m68k_charge(8 + ea_cycles(M, 2));
}

template <int Sz, EaMode M, bool Sub> static void op_immediate() {
    // The immediate follows the opcode directly, so it must be fetched before the operand's own
    // extension words.
    const uint32_t s = fetch_immediate<Sz>();
    ea_modify<M, Sz>([s](uint32_t d) { return m68k_add_or_sub<Sz, Sub>(d, s); });
    if constexpr (M == DN) m68k_charge(Sz == 4 ? 16 : 8);
    else m68k_charge((Sz == 4 ? 20 : 12) + ea_cycles(M, Sz));
}

template <int Sz, EaMode M, bool Sub> static void op_quick() {
    // A count field of 0 stands for 8: (0 - 1) & 7 is 7, plus 1 is 8, while a field of 3 stays 3.
    // The mask also drops the opcode bits above the field.
    const uint32_t q = (((m68k.ir >> 9) - 1) & 7) + 1;
    // An address register takes the whole 32-bit sum even for a word opcode, and no flags change.
    if constexpr (M == AN) {
        uint32_t &r = areg<0>();
        r = Sub ? r - q : r + q;
        m68k_charge(Sz == 2 && !Sub ? 4 : 8);
    } else {
        ea_modify<M, Sz>([q](uint32_t d) { return m68k_add_or_sub<Sz, Sub>(d, q); });
        if constexpr (M == DN) m68k_charge(Sz == 4 ? 8 : 4);
        else m68k_charge((Sz == 4 ? 12 : 8) + ea_cycles(M, Sz));
    }
}

using ByteSources = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM, PI7, PD7>;
using AllSources = EaModes<DN, AN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM>;
using ByteMemory = EaModes<AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;
using ByteAlterable = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;
using WordQuick = EaModes<DN, AN, AI, PI, PD, DI, IX, AW, AL>;

// Byte forms have their own lists because an address register is no byte operand, and because the
// stack pointer needs the separate PI7 and PD7 modes, where a byte step is 2.
template <int Sz, bool Sub, class L> constexpr void add_sized(L &l) {
    constexpr uint16_t size = Sz == 1 ? 0 : Sz == 2 ? 0x40 : 0x80;
    constexpr uint16_t line = Sub ? 0x9000 : 0xd000;
    using Sources = std::conditional_t<Sz == 1, ByteSources, AllSources>;
    using Memory = std::conditional_t<Sz == 1, ByteMemory, MemoryAlterableModes>;
    using Alterable = std::conditional_t<Sz == 1, ByteAlterable, DataAlterableModes>;
    using Quick = std::conditional_t<Sz == 1, ByteAlterable, WordQuick>;
    Sources::each([&]<EaMode M>() {
        l.add(op_to_dreg<Sz, M, Sub>, 0xf1c0 | ea_field_mask<M>(0), line | size | ea_code(M));
    });
    Memory::each([&]<EaMode M>() {
        // Bit 8 (0x100) marks the memory operand as the destination, and a word ADD gets 0xd000 |
        // 0x100 | 0x40 = 0xd140 before its mode code.
        l.add(op_to_memory<Sz, M, Sub>, 0xf1c0 | ea_field_mask<M>(0), line | 0x100 | size | ea_code(M));
    });
    Alterable::each([&]<EaMode M>() {
        l.add(op_immediate<Sz, M, Sub>, 0xffc0 | ea_field_mask<M>(0), (Sub ? 0x0400 : 0x0600) | size | ea_code(M));
    });
    Quick::each([&]<EaMode M>() {
        l.add(op_quick<Sz, M, Sub>, 0xf1c0 | ea_field_mask<M>(0), 0x5000 | (Sub ? 0x100 : 0) | size | ea_code(M));
    });
    // The address register forms use the size code 0xc0, which the other forms leave free, with
    // bit 8 choosing long: 0xd0c0 is the word ADDA and 0xd1c0 the long one.
    if constexpr (Sz != 1) {
        AllSources::each([&]<EaMode M>() {
            l.add(op_to_areg<Sz, M, Sub>, 0xf1c0 | ea_field_mask<M>(0), line | (Sz == 2 ? 0xc0 : 0x1c0) | ea_code(M));
        });
    }
}

static constexpr auto addsub_patterns = [] {
    // The capacity must cover all six calls and the null handler that ends the list.
    PatternList<300> l;
    add_sized<1, false>(l);
    add_sized<2, false>(l);
    add_sized<4, false>(l);
    add_sized<1, true>(l);
    add_sized<2, true>(l);
    add_sized<4, true>(l);
    return l;
}();
const OpcodePattern *const m68k_patterns_addsub = addsub_patterns.entries;
