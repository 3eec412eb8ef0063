// CMP, CMPA, CMPI, CMPM and TST: condition codes only.
#include <type_traits>

#include "cpu/m68000/m68karith.h"

// Flags of D - S with X kept.
template <int Sz> inline void compare(uint32_t d, uint32_t s) {
    // The subtraction updates X along with the other flags, but a comparison must leave it for a
    // later ADDX or SUBX. The difference itself is dropped.
    const uint32_t x = m68k.x_flag;
    m68k_sub<Sz>(d, s);
    m68k.x_flag = x;
}

// Encodings in these lines that the 68000 lacks: vector 4 before any fetch.
static void op_not_on_68000() { m68k_exception_at_instruction(4); }

// Dn is cut to the operand size so that its upper bits can't affect the result: a byte compare of
// 0x12345680 uses 0x80.
template <int Sz, EaMode M> static void op_cmp() {
    const uint32_t s = ea_read<M, Sz, 0>();
    compare<Sz>(dreg<9>() & size_mask<Sz>, s);
    m68k_charge((Sz == 4 ? 6 : 4) + ea_cycles(M, Sz));
}

template <int Sz, EaMode M> static void op_cmpa() {
    // The whole address register takes part even for a word source, which is sign-extended first:
    // 0x8000 is compared as 0xffff8000. Reading the source before An also means that CMPA (A0)+,A0
    // compares against the stepped A0.
    const uint32_t s = sign_extend<Sz>(ea_read<M, Sz, 0>());
    compare<4>(areg<9>(), s);
    m68k_charge(6 + ea_cycles(M, Sz));
}

template <int Sz, EaMode M> static void op_cmpi() {
    // The immediate comes before the operand's extension words in the instruction stream, so it
    // must be fetched before ea_read runs.
    const uint32_t s = fetch_immediate<Sz>();
    compare<Sz>(ea_read<M, Sz, 0>(), s);
    if constexpr (M == DN) m68k_charge(Sz == 4 ? 14 : 8);
    else m68k_charge((Sz == 4 ? 12 : 8) + ea_cycles(M, Sz));
}

// (Ay)+,(Ax)+: with Ax = Ay the destination is read at the stepped address.
template <int Sz, bool SrcA7, bool DstA7> static void op_cmpm() {
    // A byte step through A7 moves it by 2 to keep the stack pointer even, hence the separate PI7
    // mode. The source must be read first, as its step can move the destination.
    const uint32_t s = mem_read<Sz>(ea_address<SrcA7 ? PI7 : PI, Sz, 0>());
    const uint32_t d = mem_read<Sz>(ea_address<DstA7 ? PI7 : PI, Sz, 9>());
    compare<Sz>(d, s);
    m68k_charge(Sz == 4 ? 20 : 12);
}

template <int Sz, EaMode M> static void op_tst() {
    const uint32_t v = ea_read<M, Sz, 0>();
    // Flags are kept as raw values: any nonzero n_flag means N is set, while not_z_flag is
    // inverted, so Z is set when it is 0. A byte of 0x80 stores 0x80 in both, giving N set and Z
    // clear.
    m68k.n_flag = v & size_msb<Sz>;
    m68k.not_z_flag = v;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    m68k_charge(4 + ea_cycles(M, Sz));
}

using ByteSources = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM, PI7, PD7>;
using AllSources = EaModes<DN, AN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM>;
using ByteAlterable = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;

template <int Sz, class L> constexpr void add_sized(L &l) {
    constexpr uint16_t size = Sz == 1 ? 0 : Sz == 2 ? 0x40 : 0x80;
    using Sources = std::conditional_t<Sz == 1, ByteSources, AllSources>;
    using Alterable = std::conditional_t<Sz == 1, ByteAlterable, DataAlterableModes>;
    Sources::each([&]<EaMode M>() {
        // Mask 0xf1c0 leaves bits 11-9 open, so one entry serves all eight Dn.
        l.add(op_cmp<Sz, M>, 0xf1c0 | ea_field_mask<M>(0), 0xb000 | size | ea_code(M));
    });
    Alterable::each([&]<EaMode M>() {
        l.add(op_cmpi<Sz, M>, 0xffc0 | ea_field_mask<M>(0), 0x0c00 | size | ea_code(M));
        l.add(op_tst<Sz, M>, 0xffc0 | ea_field_mask<M>(0), 0x4a00 | size | ea_code(M));
    });
    EaModes<PCD, PCX>::each([&]<EaMode M>() {
        l.add(op_not_on_68000, 0xffc0 | ea_field_mask<M>(0), 0x0c00 | size | ea_code(M));
    });
    using TstLacking = std::conditional_t<Sz == 1, EaModes<PCD, PCX, IM>, EaModes<AN, PCD, PCX, IM>>;
    // The word and long lists also refuse AN, which the byte list leaves out.
    TstLacking::each([&]<EaMode M>() {
        l.add(op_not_on_68000, 0xffc0 | ea_field_mask<M>(0), 0x4a00 | size | ea_code(M));
    });
    // For bytes this entry also matches codes that name A7, which the three entries below claim
    // with fuller masks. 0xbf0f fits all four and belongs to the last, where both registers are
    // A7.
    l.add(op_cmpm<Sz, false, false>, 0xf1f8, 0xb108 | size);
    if constexpr (Sz == 1) {
        l.add(op_cmpm<1, true, false>, 0xf1ff, 0xb10f);
        l.add(op_cmpm<1, false, true>, 0xfff8, 0xbf08);
        l.add(op_cmpm<1, true, true>, 0xffff, 0xbf0f);
    } else {
        AllSources::each([&]<EaMode M>() {
            // CMPA has no byte form, and its size sits in bit 8: 0xb0c0 is word and 0xb1c0 is
            // long.
            l.add(op_cmpa<Sz, M>, 0xf1c0 | ea_field_mask<M>(0), (Sz == 2 ? 0xb0c0 : 0xb1c0) | ea_code(M));
        });
    }
}

static constexpr auto compare_patterns = [] {
    PatternList<136> l;
    add_sized<1>(l);
    add_sized<2>(l);
    add_sized<4>(l);
    return l;
}();
const OpcodePattern *const m68k_patterns_compare = compare_patterns.entries;
