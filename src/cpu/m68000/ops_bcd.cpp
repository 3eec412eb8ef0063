// ABCD, SBCD and NBCD: packed decimal with extend. The digit adjustments
// below also fix the result for bytes that are not valid decimal.
#include "cpu/m68000/m68kea.h"

// Z is only ever cleared, so a chain over several bytes tests them all.
static void decimal_flags(uint32_t result, bool carry) {
    m68k.c_flag = m68k.x_flag = carry ? 1 : 0;
    m68k.n_flag = result & 0x80;
    m68k.not_z_flag |= result & 0xff;
}

static uint32_t abcd(uint32_t dst, uint32_t src) {
    uint32_t low = (dst & 0x0f) + (src & 0x0f) + (m68k.x_flag ? 1 : 0);
    if (low > 9) low += 6;
    uint32_t result = low + (dst & 0xf0) + (src & 0xf0);
    const bool carry = result > 0x99;
    if (carry) result -= 0xa0;
    decimal_flags(result, carry);
    return result & 0xff;
}

// Unsigned: a borrow wraps the intermediate far above 9 or 0x99.
static uint32_t sbcd(uint32_t dst, uint32_t src) {
    uint32_t low = (dst & 0x0f) - (src & 0x0f) - (m68k.x_flag ? 1 : 0);
    if (low > 9) low -= 6;
    uint32_t result = low + (dst & 0xf0) - (src & 0xf0);
    const bool carry = result > 0x99;
    if (carry) result += 0xa0;
    decimal_flags(result, carry);
    return result & 0xff;
}

template <bool Sub> static void op_bcd_registers() {
    const uint32_t s = dreg<0>() & 0xff;
    uint32_t &d = dreg<9>();
    write_dreg<1>(d, Sub ? sbcd(d & 0xff, s) : abcd(d & 0xff, s));
    m68k_charge(6);
}

// -(Ay),-(Ax); a byte step through A7 is 2.
template <bool Sub, bool SrcA7, bool DstA7> static void op_bcd_memory() {
    const uint32_t s = mem_read<1>(ea_address<SrcA7 ? PD7 : PD, 1, 0>());
    const uint32_t a = ea_address<DstA7 ? PD7 : PD, 1, 9>();
    const uint32_t d = mem_read<1>(a);
    mem_write<1>(a, Sub ? sbcd(d, s) : abcd(d, s));
    m68k_charge(18);
}

// 0 - dst - X. A result of 0x9a means nothing to subtract: no write, no borrow.
template <EaMode M> static void op_nbcd() {
    uint32_t a = 0, dst;
    if constexpr (M == DN) dst = dreg<0>() & 0xff;
    else dst = mem_read<1>(a = ea_address<M, 1, 0>());
    uint32_t result = (0x9a - dst - (m68k.x_flag ? 1 : 0)) & 0xff;
    if (result == 0x9a) {
        m68k.c_flag = m68k.x_flag = 0;
    } else {
        if ((result & 0x0f) == 0x0a) result = (result & 0xf0) + 0x10;
        if constexpr (M == DN) write_dreg<1>(dreg<0>(), result);
        else mem_write<1>(a, result);
        m68k.not_z_flag |= result;  // 0x100 clears Z although 0 is stored
        m68k.c_flag = m68k.x_flag = 1;
    }
    if constexpr (M == DN) m68k_charge(6);
    else m68k_charge(8 + ea_cycles(M, 1));
}

template <bool Sub, class L> constexpr void add_bcd(L &l) {
    const uint16_t line = Sub ? 0x8100 : 0xc100;
    l.add(op_bcd_registers<Sub>, 0xf1f8, line);
    l.add(op_bcd_memory<Sub, false, false>, 0xf1f8, line | 0x08);
    l.add(op_bcd_memory<Sub, true, false>, 0xf1ff, line | 0x0f);
    l.add(op_bcd_memory<Sub, false, true>, 0xfff8, line | 0x0e08);
    l.add(op_bcd_memory<Sub, true, true>, 0xffff, line | 0x0e0f);
}

static constexpr auto bcd_patterns = [] {
    PatternList<20> l;
    add_bcd<false>(l);
    add_bcd<true>(l);
    EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>::each(
        [&]<EaMode M>() { l.add(op_nbcd<M>, 0xffc0 | ea_field_mask<M>(0), 0x4800 | ea_code(M)); });
    return l;
}();
const OpcodePattern *const m68k_patterns_bcd = bcd_patterns.entries;
