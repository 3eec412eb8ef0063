// ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR: by an immediate count, by a
// register count (0-63) and, on a memory word, by one. Every count that can
// reach the operand width has its own case: no host shift is ever as wide
// as the value shifted.
#include <array>

#include "cpu/m68000/m68kea.h"

// Entry n has the top min(n, width) bits set: the sign fill of ASR and the
// bits ASL tests for overflow.
template <class T, int W> constexpr std::array<T, 65> fill_masks() {
    std::array<T, 65> t{};
    for (int n = 0; n <= 64; n++) {
        uint64_t v = 0;
        for (int b = 0; b < (n < W ? n : W); b++) v |= uint64_t{1} << (W - 1 - b);
        t[n] = static_cast<T>(v);
    }
    return t;
}
static constexpr auto m68k_fill_masks_8 = fill_masks<uint8_t, 8>();
static constexpr auto m68k_fill_masks_16 = fill_masks<uint16_t, 16>();
static constexpr auto m68k_fill_masks_32 = fill_masks<uint32_t, 32>();

template <int Sz> inline uint32_t fill_mask(uint32_t n) {
    if constexpr (Sz == 1) return m68k_fill_masks_8[n];
    else if constexpr (Sz == 2) return m68k_fill_masks_16[n];
    else return m68k_fill_masks_32[n];
}

enum ShiftOp { ASR_OP, ASL_OP, LSR_OP, LSL_OP, ROXR_OP, ROXL_OP, ROR_OP, ROL_OP };

// The result of shifting `src` (already cut to the size) by n (0-63), with
// every flag set.
template <ShiftOp Op, int Sz> inline uint32_t shift(uint32_t src, uint32_t n) {
    constexpr uint32_t w = Sz * 8, mask = size_mask<Sz>, msb = size_msb<Sz>;
    uint32_t r = src;
    m68k.v_flag = 0;
    if (n == 0) {
        m68k.c_flag = (Op == ROXR_OP || Op == ROXL_OP) ? m68k.x_flag : 0;
    } else if constexpr (Op == ASR_OP) {
        if (n < w) {
            r = src >> n;
            if (src & msb) r |= fill_mask<Sz>(n);
            m68k.c_flag = m68k.x_flag = (src >> (n - 1)) & 1;
        } else {
            r = (src & msb) ? mask : 0;
            m68k.c_flag = m68k.x_flag = src & msb;
        }
    } else if constexpr (Op == ASL_OP) {
        if (n < w) {
            r = (src << n) & mask;
            m68k.c_flag = m68k.x_flag = (src >> (w - n)) & 1;
            const uint32_t top = src & fill_mask<Sz>(n + 1);
            m68k.v_flag = top != 0 && top != fill_mask<Sz>(n + 1);
        } else {
            r = 0;
            m68k.c_flag = m68k.x_flag = n == w ? src & 1 : 0;
            m68k.v_flag = src != 0;
        }
    } else if constexpr (Op == LSR_OP) {
        r = n < w ? src >> n : 0;
        m68k.c_flag = m68k.x_flag = n <= w ? (src >> (n - 1)) & 1 : 0;
    } else if constexpr (Op == LSL_OP) {
        r = n < w ? (src << n) & mask : 0;
        m68k.c_flag = m68k.x_flag = n <= w ? (src >> (w - n)) & 1 : 0;
    } else if constexpr (Op == ROR_OP || Op == ROL_OP) {
        const uint32_t k = n & (w - 1);
        if (k) r = Op == ROR_OP ? ((src >> k) | (src << (w - k))) & mask : ((src << k) | (src >> (w - k))) & mask;
        m68k.c_flag = Op == ROR_OP ? r & msb : r & 1;
    } else {
        // Through X: a rotation of w+1 bits, done in 64 bits.
        const uint32_t k = n % (w + 1);
        if (k == 0) {
            m68k.c_flag = m68k.x_flag;
        } else {
            const uint64_t v = uint64_t{m68k.x_flag ? 1u : 0u} << w | src;
            const uint64_t all = (uint64_t{1} << (w + 1)) - 1;
            const uint64_t rot = Op == ROXR_OP ? ((v >> k) | (v << (w + 1 - k))) & all
                                               : ((v << k) | (v >> (w + 1 - k))) & all;
            r = static_cast<uint32_t>(rot) & mask;
            m68k.c_flag = m68k.x_flag = static_cast<uint32_t>(rot >> w) & 1;
        }
    }
    m68k.n_flag = r & msb;
    m68k.not_z_flag = r;
    return r;
}

template <ShiftOp Op, int Sz> static void op_shift_immediate() {
    const uint32_t n = (((m68k.ir >> 9) - 1) & 7) + 1;
    uint32_t &d = dreg<0>();
    write_dreg<Sz>(d, shift<Op, Sz>(d & size_mask<Sz>, n));
    m68k_charge((Sz == 4 && Op != ROXL_OP ? 8 : 6) + 2 * static_cast<int>(n));
}

// The count register is read whole before the operand (they may be one).
template <ShiftOp Op, int Sz> static void op_shift_register() {
    const uint32_t n = dreg<9>() & 63;
    uint32_t &d = dreg<0>();
    write_dreg<Sz>(d, shift<Op, Sz>(d & size_mask<Sz>, n));
    m68k_charge((Sz == 4 ? 8 : 6) + 2 * static_cast<int>(n));
}

template <ShiftOp Op, EaMode M> static void op_shift_memory() {
    ea_modify<M, 2>([](uint32_t v) { return shift<Op, 2>(v, 1); });
    m68k_charge(8 + ea_cycles(M, 2));
}

// Bits 4-3 (register forms) or 10-9 (memory forms) of each type, and bit 8.
template <ShiftOp Op, class L> constexpr void add_shift(L &l) {
    constexpr uint16_t type = Op / 2, left = Op & 1;
    const uint16_t reg = static_cast<uint16_t>(0xe000 | left << 8 | type << 3);
    l.add(op_shift_immediate<Op, 1>, 0xf1f8, reg);
    l.add(op_shift_immediate<Op, 2>, 0xf1f8, reg | 0x40);
    l.add(op_shift_immediate<Op, 4>, 0xf1f8, reg | 0x80);
    l.add(op_shift_register<Op, 1>, 0xf1f8, reg | 0x20);
    l.add(op_shift_register<Op, 2>, 0xf1f8, reg | 0x60);
    l.add(op_shift_register<Op, 4>, 0xf1f8, reg | 0xa0);
    const uint16_t memory = static_cast<uint16_t>(0xe0c0 | type << 9 | left << 8);
    MemoryAlterableModes::each(
        [&]<EaMode M>() { l.add(op_shift_memory<Op, M>, 0xffc0 | ea_field_mask<M>(0), memory | ea_code(M)); });
}

static constexpr auto shift_patterns = [] {
    PatternList<104> l;
    add_shift<ASR_OP>(l);
    add_shift<ASL_OP>(l);
    add_shift<LSR_OP>(l);
    add_shift<LSL_OP>(l);
    add_shift<ROXR_OP>(l);
    add_shift<ROXL_OP>(l);
    add_shift<ROR_OP>(l);
    add_shift<ROL_OP>(l);
    return l;
}();
const OpcodePattern *const m68k_patterns_shift = shift_patterns.entries;
