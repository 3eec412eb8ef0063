// Helpers for the instruction tests on the test machine.
#pragma once
#include "m68000/machine.h"

namespace m68k_test {

// Flag bits of the CCR.
constexpr uint32_t C = 1, V = 2, Z = 4, N = 8, X = 16;

class Ops : public M68kMachine {
protected:
    static uint32_t ccr() { return m68k_get_sr() & 0x1f; }
    static uint32_t &d(int n) { return m68k.data_regs[n]; }
    static uint32_t &a(int n) { return m68k.address_regs[n]; }
    static uint32_t pc() { return m68k_fetch_pc(); }
};

}  // namespace m68k_test
