// The 68000's register and flag record, shared by every instruction file.
#pragma once
#include <cstddef>
#include <cstdint>

using M68kHandler = void (*)();
using M68kAcknowledge = int (*)(int level);

// Flags are kept unpacked: X, N, V, C are nonzero when set, Z is kept
// inverted (the size-masked result itself); SR is packed only when read.
struct M68kState {
    int32_t cycles_left;
    uint32_t text_ring_index;
    uint32_t data_regs[8];
    uint32_t address_regs[8];  // A7 is the stack pointer of the current mode
    uint32_t previous_pc;
    uint32_t pc;
    uint32_t usp;
    uint32_t isp;
    uint32_t ir;
    uint32_t t_flag;
    uint32_t s_flag;
    uint32_t x_flag, n_flag, v_flag, c_flag;
    uint32_t not_z_flag;
    uint32_t int_mask;
    uint32_t pending_level;
    uint32_t stopped;
    int32_t owed_cycles;
    M68kAcknowledge acknowledge;
};

extern M68kState m68k;

// The saved register block exchanged through the core row's context slots.
struct M68kContext {
    uint32_t sr, pc;
    uint32_t d[8], a[8];
    uint32_t usp, isp, stopped, pending_level;
    int32_t owed_cycles;
    M68kAcknowledge acknowledge;
};
static_assert(offsetof(M68kContext, owed_cycles) == 22 * 4);

// The host memory range in which opcode words are read straight through the
// opcode base; outside it they go through the bus. `lo` is a host address,
// `len` the byte count less one, so that a word read never crosses the end.
struct M68kFetchWindow {
    uintptr_t lo;
    uintptr_t len;
};
extern M68kFetchWindow m68k_fetch_window;

// An interrupt asked for by a memory handler while an instruction runs is
// taken when that instruction has finished.
struct M68kDeferredInterrupt {
    uint32_t in_loop;
    uint32_t level;
};
extern M68kDeferredInterrupt m68k_deferred;

// One entry of the dispatch patterns.
struct OpcodePattern {
    M68kHandler handler;
    int mask_bits;
    uint16_t mask;
    uint16_t match;
};
