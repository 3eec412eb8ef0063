// MOVE, MOVEA and MOVEQ.
#include "cpu/m68000/m68kea.h"

// A MOVE destination costs what a source does, except -(An), which costs
// the same as (An).
constexpr int move_dst_cycles(EaMode m, int size) { return ea_cycles(m == PD || m == PD7 ? AI : m, size); }

template <int Sz> inline void move_flags(uint32_t v) {
    // Both flags look only at the operand's own bits, so anything above the size in v cannot
    // disturb them. X is not written.
    m68k.n_flag = v & size_msb<Sz>;
    m68k.not_z_flag = v & size_mask<Sz>;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
}

template <int Sz, EaMode S, EaMode D> static void op_move() {
    // The source is finished, steps and extension words included, before the destination address
    // is formed. MOVE.W (A0)+,(A0)+ with A0 = 0x1000 thus reads 0x1000 and writes 0x1002.
    const uint32_t v = ea_read<S, Sz, 0>();
    if constexpr (D == AN) {
        // MOVEA fills the whole register, so word 0x8000 becomes 0xffff8000, and it leaves the
        // flags alone.
        areg<9>() = sign_extend<Sz>(v);
    } else if constexpr (D == DN) {
        write_dreg<Sz>(dreg<9>(), v);
        move_flags<Sz>(v);
    } else {
        mem_write<Sz>(ea_address<D, Sz, 9>(), v);
        move_flags<Sz>(v);
    }
    m68k_charge(4 + ea_cycles(S, Sz) + move_dst_cycles(D, Sz));
}

static void op_moveq() {
    // The data is the opcode's low byte, and all 32 bits of Dn are replaced: 0x70ff loads
    // 0xffffffff into D0.
    const uint32_t v = sign_extend8(m68k.ir);
    dreg<9>() = v;
    m68k.n_flag = v & 0x80000000;
    m68k.not_z_flag = v;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    m68k_charge(4);
}

using ByteSources = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM, PI7, PD7>;
using WordSources = EaModes<DN, AN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM>;
using ByteDestinations = EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>;
using WordDestinations = EaModes<DN, AN, AI, PI, PD, DI, IX, AW, AL>;

template <int Sz, class Sources, class Destinations, class L> constexpr void add_moves(L &l) {
    // MOVE numbers its sizes in its own way, with word as 3 and long as 2.
    constexpr uint16_t line = Sz == 1 ? 0x1000 : Sz == 2 ? 0x3000 : 0x2000;
    Sources::each([&]<EaMode S>() {
        Destinations::each([&]<EaMode D>() {
            l.add(op_move<Sz, S, D>, 0xf000 | move_dst_mask<D>() | ea_field_mask<S>(0),
                  line | move_dst_match<D>() | ea_field_match<S>(0));
        });
    });
}

static constexpr auto move_patterns = [] {
    // The lists give 130 byte, 108 word and 108 long pairs plus MOVEQ, 347 entries in all. Added
    // modes must fit within the 400.
    PatternList<400> l;
    add_moves<1, ByteSources, ByteDestinations>(l);
    add_moves<2, WordSources, WordDestinations>(l);
    add_moves<4, WordSources, WordDestinations>(l);
    l.add(op_moveq, 0xf100, 0x7000);
    return l;
}();
const OpcodePattern *const m68k_patterns_move = move_patterns.entries;
