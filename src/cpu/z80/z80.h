// The Z80 core: the sound processor's CPU. The framework reaches it only
// through its row of the core table (z80_cpu_core); the rest is here for the
// core's own files, tests and benchmarks.
#pragma once
#include <array>
#include <cstdint>

#include "machine/cpuintrf.h"

// A device of the optional interrupt daisy chain.
struct Z80DaisyDevice {
    void (*reset)(int param);           // may be null
    int (*interrupt_entry)(int param);  // returns the vector
    void (*reti_notify)(int param);
    int param;                          // -1 ends a device list
};

// The whole state of the core, copied as one block by the context operations.
// Register pairs live in the low half of their word; the high half stays 0.
struct Z80Context {
    int32_t prev_pc;  // first byte of the running instruction; -1 after an interrupt entry
    uint32_t pc, sp;
    uint32_t af, bc, de, hl;
    uint32_t ix, iy;
    uint32_t af_alt, bc_alt, de_alt, hl_alt;
    uint8_t r;       // counts opcode fetches, all 8 bits
    uint8_t r_bit7;  // bit 7 of R as last written
    uint8_t iff1, iff2;
    uint8_t halted;
    uint8_t im;
    uint8_t i;
    uint8_t daisy_count;
    int8_t daisy_requesting;
    int8_t daisy_in_service;
    uint8_t nmi_line;
    uint8_t irq_line;
    uint8_t daisy_state[4];  // bit 0 request pending, bit 1 in service
    Z80DaisyDevice daisy[4];
    AcknowledgeHook irq_ack;
    int32_t owed_cycles;  // interrupt entries not yet charged to a run
};

using Z80Handler = void (*)();

// z80.cpp: the row, reset, the register interface and texts.
extern Z80Context z80_context;
extern int z80_cycles_left;
extern uint32_t z80_after_ei;
extern uint32_t z80_ea;
extern const CpuCore z80_cpu_core;
void empty_routine();
void z80_cold_reset(void *daisy_list);
void z80_release_tables();
int z80_consume_cycles(int n);
int z80_copy_state_out(void *dst);
void z80_copy_state_in(const void *src);
uint32_t z80_fetch_pc();
void z80_store_pc(uint32_t v);
uint32_t z80_fetch_sp();
void z80_store_sp(uint32_t v);
uint32_t z80_fetch_register(int id);
void z80_store_register(int id, uint32_t value);
const char *z80_describe(const void *context, int selector);
int z80_show_opcode(char *buf, uint32_t pc);
void z80_skip_loop_rounds(int cycles, int r_steps, int cycles_per_round);
void z80_read_word(uint32_t addr, uint32_t &pair);
void z80_write_word(uint32_t addr, uint32_t pair);

// z80loop.cpp: the execute loop and the prefix dispatchers.
int z80_run_cycles(int budget);
void z80_prefix_cb();
void z80_prefix_dd();
void z80_prefix_ed();
void z80_prefix_fd();

// z80irq.cpp: NMI, the IRQ line, acceptance of interrupts.
void z80_nmi_input(int state);
void z80_irq_input(int line, int state);
void z80_hook_vector_supplier(AcknowledgeHook ack);
void z80_take_interrupt();

// z80flags.cpp: flag tables. The two large ones exist from the first reset
// until z80_release_tables.
extern uint8_t z80_flags_sz[256];
extern uint8_t z80_flags_szp[256];
extern uint8_t z80_flags_bit[256];
extern uint8_t z80_flags_inc[256];
extern uint8_t z80_flags_dec[256];
extern uint8_t *z80_flags_add;  // [carry << 16 | old A << 8 | result]
extern uint8_t *z80_flags_sub;
extern const std::array<uint16_t, 2048> z80_daa;  // [N << 10 | H << 9 | C << 8 | A] -> A << 8 | F
bool z80_build_flag_tables();        // false when the large tables cannot be allocated
void z80_free_flag_tables();

// ops_base.cpp, ops_cb.cpp, ops_xy.cpp, ops_xycb.cpp, ops_ed.cpp: handlers and cycles.
extern const uint8_t z80_cycles_op[256];
extern const uint8_t z80_cycles_cb[256];
extern const uint8_t z80_cycles_xy[256];
extern const uint8_t z80_cycles_xycb[256];
extern const uint8_t z80_cycles_ed[256];
extern const Z80Handler z80_ops_base[256];
extern const Z80Handler z80_ops_cb[256];
extern const Z80Handler z80_ops_dd[256];
extern const Z80Handler z80_ops_fd[256];
extern const Z80Handler z80_ops_xycb[256];
extern const Z80Handler z80_ops_ed[256];
void z80_prefix_ddcb();
void z80_prefix_fdcb();
