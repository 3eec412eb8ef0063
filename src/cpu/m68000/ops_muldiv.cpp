// MULU, MULS, DIVU and DIVS on word sources. Fixed times whatever the
// operands: 54, 140 and 158 plus the source's address time.
#include <cstdint>

#include "cpu/m68000/m68kea.h"

template <bool Signed, EaMode M> static void op_mul() {
    const uint32_t s = ea_read<M, 2, 0>();
    uint32_t &d = dreg<9>();
    const uint32_t p = Signed ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d)) *
                                                      static_cast<int32_t>(static_cast<int16_t>(s)))
                              : (d & 0xffff) * s;
    d = p;
    m68k.n_flag = p & 0x80000000;
    m68k.not_z_flag = p;
    m68k.v_flag = 0;
    m68k.c_flag = 0;
    m68k_charge(54 + ea_cycles(M, 2));
}

// On overflow Dn, N and Z stay as they were; the quotient is worked out in
// 64 bits, so 0x80000000 / -1 is an ordinary overflow.
template <bool Signed, EaMode M> static void op_div() {
    const uint32_t s = ea_read<M, 2, 0>();
    m68k.c_flag = 0;
    if (s == 0) return m68k_exception_after_instruction(5);
    uint32_t &d = dreg<9>();
    int64_t q, r;
    if constexpr (Signed) {
        const int64_t dividend = static_cast<int32_t>(d), divisor = static_cast<int16_t>(s);
        q = dividend / divisor;
        r = dividend % divisor;
    } else {
        q = d / s;
        r = d % s;
    }
    const bool overflow = Signed ? (q < -32768 || q > 32767) : q > 0xffff;
    if (overflow) {
        m68k.v_flag = 1;
    } else {
        const uint32_t quotient = static_cast<uint32_t>(q) & 0xffff;
        d = (static_cast<uint32_t>(r) & 0xffff) << 16 | quotient;
        m68k.n_flag = quotient & 0x8000;
        m68k.not_z_flag = quotient;
        m68k.v_flag = 0;
    }
    m68k_charge((Signed ? 158 : 140) + ea_cycles(M, 2));
}

static constexpr auto muldiv_patterns = [] {
    PatternList<44> l;
    DataModes::each([&]<EaMode M>() {
        const uint16_t mask = 0xf1c0 | ea_field_mask<M>(0);
        l.add(op_mul<false, M>, mask, 0xc0c0 | ea_code(M));
        l.add(op_mul<true, M>, mask, 0xc1c0 | ea_code(M));
        l.add(op_div<false, M>, mask, 0x80c0 | ea_code(M));
        l.add(op_div<true, M>, mask, 0x81c0 | ea_code(M));
    });
    return l;
}();
const OpcodePattern *const m68k_patterns_muldiv = muldiv_patterns.entries;
