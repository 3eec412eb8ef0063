// Addition and subtraction with their flags, written once for every form
// (ADD, ADDI, ADDQ and the extended forms; likewise for SUB).
#pragma once
#include "cpu/m68000/m68kea.h"

// Extend adds X in, and leaves Z set only when it was set and R is zero.
template <int Sz, bool Extend = false> inline uint32_t m68k_add(uint32_t d, uint32_t s) {
    const uint32_t x = Extend ? (m68k.x_flag ? 1 : 0) : 0;
    const uint32_t r = (d + s + x) & size_mask<Sz>;
    m68k.n_flag = r & size_msb<Sz>;
    if constexpr (Extend) m68k.not_z_flag |= r;
    else m68k.not_z_flag = r;
    m68k.v_flag = ((s & d & ~r) | (~s & ~d & r)) & size_msb<Sz>;
    m68k.c_flag = m68k.x_flag = ((s & d) | ((s | d) & ~r)) & size_msb<Sz>;
    return r;
}

// R = D - S (- X).
template <int Sz, bool Extend = false> inline uint32_t m68k_sub(uint32_t d, uint32_t s) {
    const uint32_t x = Extend ? (m68k.x_flag ? 1 : 0) : 0;
    const uint32_t r = (d - s - x) & size_mask<Sz>;
    m68k.n_flag = r & size_msb<Sz>;
    if constexpr (Extend) m68k.not_z_flag |= r;
    else m68k.not_z_flag = r;
    m68k.v_flag = ((~s & d & ~r) | (s & ~d & r)) & size_msb<Sz>;
    m68k.c_flag = m68k.x_flag = (((s | r) & ~d) | (s & r)) & size_msb<Sz>;
    return r;
}

template <int Sz, bool Sub> inline uint32_t m68k_add_or_sub(uint32_t d, uint32_t s) {
    if constexpr (Sub) return m68k_sub<Sz>(d, s);
    else return m68k_add<Sz>(d, s);
}
