// Helpers for the instruction tests on the test machine.
#pragma once
#include <vector>

#include "cpu/m68000/machine.h"

namespace m68k_test {

// Flag bits of the CCR.
constexpr uint32_t C = 1, V = 2, Z = 4, N = 8, X = 16;

class Ops : public M68kMachine {
protected:
    static uint32_t ccr() { return m68k_get_sr() & 0x1f; }
    static uint32_t &d(int n) { return m68k.data_regs[n]; }
    static uint32_t &a(int n) { return m68k.address_regs[n]; }
    static uint32_t pc() { return m68k_fetch_pc(); }
    // Loads a program at PROGRAM, NOPs after it, and resets into it.
    void run(const std::vector<uint16_t> &program, uint32_t sr = 0x2700) {
        for (uint32_t i = 0; i < 8; i++) w16(PROGRAM + 2 * static_cast<uint32_t>(program.size() + i), 0x4e71);
        for (size_t i = 0; i < program.size(); i++) w16(PROGRAM + 2 * static_cast<uint32_t>(i), program[i]);
        boot();
        m68k_load_sr(sr);
    }
    // Runs the instruction at PC outside the execute loop, so that the
    // cycles it charges and those it owes stay apart; returns the charged ones.
    static int by_hand() {
        m68k.cycles_left = 1000;
        m68k.previous_pc = m68k.pc;
        m68k.ir = r16(m68k.pc);
        m68k.pc += 2;
        m68k_jump_table[m68k.ir]();
        return 1000 - m68k.cycles_left;
    }
};

}  // namespace m68k_test
