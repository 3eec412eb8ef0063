// MOVEM (registers to or from consecutive memory) and MOVEP (a data
// register to or from alternate bytes). Neither changes a flag.
#include "cpu/m68000/m68kea.h"

// The register served by each mask bit: D0-D7 then A0-A7, and the reverse
// for -(An).
static uint32_t *const forward_order[16] = {
    &m68k.data_regs[0],    &m68k.data_regs[1],    &m68k.data_regs[2],    &m68k.data_regs[3],
    &m68k.data_regs[4],    &m68k.data_regs[5],    &m68k.data_regs[6],    &m68k.data_regs[7],
    &m68k.address_regs[0], &m68k.address_regs[1], &m68k.address_regs[2], &m68k.address_regs[3],
    &m68k.address_regs[4], &m68k.address_regs[5], &m68k.address_regs[6], &m68k.address_regs[7],
};
static uint32_t *const reversed_order[16] = {
    &m68k.address_regs[7], &m68k.address_regs[6], &m68k.address_regs[5], &m68k.address_regs[4],
    &m68k.address_regs[3], &m68k.address_regs[2], &m68k.address_regs[1], &m68k.address_regs[0],
    &m68k.data_regs[7],    &m68k.data_regs[6],    &m68k.data_regs[5],    &m68k.data_regs[4],
    &m68k.data_regs[3],    &m68k.data_regs[2],    &m68k.data_regs[1],    &m68k.data_regs[0],
};

// Word transfers take the bus's inline path (memory and banks here, the
// rest through the bus functions, with the same results); longs call the
// bus functions.
template <int Sz> inline uint32_t transfer_read(uint32_t a) {
    if constexpr (Sz == 2) return sign_extend16(static_cast<uint32_t>(read_word_bus24_inline(a)));
    else return mem_read<4>(a);
}
template <int Sz> inline void transfer_write(uint32_t a, uint32_t v) {
    if constexpr (Sz == 2) write_word_bus24_inline(a, v & 0xffff);
    else mem_write<4>(a, v);
}

constexpr int movem_base_cycles(EaMode m, bool to_registers) {
    if (m == PD) return 8;
    if (m == PI) return 12;
    return ea_cycles(m, 2) + (to_registers ? 8 : 4);
}

template <int Sz, EaMode M> static void op_movem_to_memory() {
    const uint32_t mask = m68k_fetch_imm16();
    int n = 0;
    if constexpr (M == PD) {
        // Each register is read as it is stored; An itself moves only at the end.
        uint32_t a = areg<0>();
        for (int bit = 0; bit < 16; bit++) {
            if (!(mask >> bit & 1)) continue;
            a -= Sz;
            transfer_write<Sz>(a, *reversed_order[bit]);
            n++;
        }
        areg<0>() = a;
    } else {
        uint32_t a = ea_address<M, Sz, 0>();
        for (int bit = 0; bit < 16; bit++) {
            if (!(mask >> bit & 1)) continue;
            transfer_write<Sz>(a, *forward_order[bit]);
            a += Sz;
            n++;
        }
    }
    m68k_charge(movem_base_cycles(M, false) + n * (Sz == 4 ? 8 : 4));
}

template <int Sz, EaMode M> static void op_movem_to_registers() {
    const uint32_t mask = m68k_fetch_imm16();
    uint32_t a;
    if constexpr (M == PI) a = areg<0>();
    else a = ea_address<M, Sz, 0>();
    int n = 0;
    for (int bit = 0; bit < 16; bit++) {
        if (!(mask >> bit & 1)) continue;
        *forward_order[bit] = transfer_read<Sz>(a);
        a += Sz;
        n++;
    }
    // (An)+ ends past the block even when An was loaded from it.
    if constexpr (M == PI) areg<0>() = a;
    m68k_charge(movem_base_cycles(M, true) + n * (Sz == 4 ? 8 : 4));
}

// Bytes at the address and every second byte after it, most significant first.
template <int Sz, bool ToMemory> static void op_movep() {
    const uint32_t a = areg<0>() + sign_extend16(m68k_fetch_imm16());
    uint32_t &d = dreg<9>();
    if constexpr (ToMemory) {
        for (int i = 0; i < Sz; i++) mem_write<1>(a + 2 * static_cast<uint32_t>(i), d >> (8 * (Sz - 1 - i)));
    } else {
        uint32_t v = 0;
        for (int i = 0; i < Sz; i++) v = v << 8 | mem_read<1>(a + 2 * static_cast<uint32_t>(i));
        write_dreg<Sz>(d, v);
    }
    m68k_charge(Sz == 4 ? 24 : 16);
}

template <int Sz, class L> constexpr void add_movem(L &l) {
    constexpr uint16_t size = Sz == 4 ? 0x40 : 0;
    EaModes<AI, PD, DI, IX, AW, AL>::each([&]<EaMode M>() {
        l.add(op_movem_to_memory<Sz, M>, 0xffc0 | ea_field_mask<M>(0), 0x4880 | size | ea_code(M));
    });
    EaModes<AI, PI, DI, IX, AW, AL, PCD, PCX>::each([&]<EaMode M>() {
        l.add(op_movem_to_registers<Sz, M>, 0xffc0 | ea_field_mask<M>(0), 0x4c80 | size | ea_code(M));
    });
}

static constexpr auto movem_patterns = [] {
    PatternList<32> l;
    add_movem<2>(l);
    add_movem<4>(l);
    l.add(op_movep<2, false>, 0xf1f8, 0x0108);
    l.add(op_movep<4, false>, 0xf1f8, 0x0148);
    l.add(op_movep<2, true>, 0xf1f8, 0x0188);
    l.add(op_movep<4, true>, 0xf1f8, 0x01c8);
    return l;
}();
const OpcodePattern *const m68k_patterns_movem = movem_patterns.entries;
