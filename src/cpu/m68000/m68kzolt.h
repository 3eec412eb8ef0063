// The 68000 core: its row of the core table and, grouped by the file that
// defines them, the operations its files share.
#pragma once
#include "machine/cpuintrf.h"
#include "cpu/m68000/m68kstate.h"

// m68kzolt.cpp: the core's row (row 2 of the core table).

// m68kloop.cpp: reset, the execute loop, context, registers and texts.
void m68k_cold_reset(void *reset_context);
void m68k_reset_core();
int m68k_run_cycles(int budget);
int m68k_run_loop(int budget);
int m68k_copy_state_out(void *block);
void m68k_copy_state_in(const void *block);
void m68k_pack_context(M68kContext *block);
void m68k_unpack_context(const M68kContext *block);
uint32_t m68k_fetch_pc();
void m68k_store_pc(uint32_t address);
uint32_t m68k_fetch_sp();
void m68k_store_sp(uint32_t value);
uint32_t m68k_fetch_register(int id);
void m68k_store_register(int id, uint32_t value);
const char *m68k_describe(const void *context, int selector);
int m68k_show_opcode(char *buffer, uint32_t address);
int m68k_default_acknowledge(int level);
// Opcode words outside the fetch window (m68kea.h reads inside it).
uint32_t m68k_slow_opcode_word(uint32_t address);

// m68kexcept.cpp: the status register, exceptions and interrupts.
extern const uint8_t m68k_interrupt_mask_table[8];
extern const uint8_t m68k_exception_cycles[256];
uint32_t m68k_get_sr();
void m68k_set_ccr(uint32_t value);
void m68k_set_supervisor(uint32_t s);
void m68k_load_sr(uint32_t value);
void m68k_set_sr(uint32_t value);
void m68k_exception_at_instruction(int vector);
void m68k_exception_after_instruction(int vector);
void m68k_privilege_violation();
void m68k_service_interrupt(int level);
void m68k_take_deferred_interrupt();
void m68k_nmi_input(int state);
void m68k_irq_input(int line, int state);
void m68k_hook_vector_supplier(AcknowledgeHook callback);

// m68ktable.cpp: the dispatch patterns and the 65,536-entry table.
extern M68kHandler m68k_jump_table[65536];
extern bool m68k_jump_table_built;
// Each instruction group's patterns, ending with a null handler.
struct M68kPatternGroup {
    const char *name;
    const OpcodePattern *patterns;
};
extern const M68kPatternGroup m68k_pattern_groups[];
extern const int m68k_pattern_group_count;
void m68k_build_jump_table();
int m68k_compare_patterns(const void *first, const void *second);
void m68k_illegal();  // ILLEGAL and every opcode without a form

// One pattern list per instruction group (ops_<group>.cpp).
extern const OpcodePattern *const m68k_patterns_branch;   // ops_branch.cpp
extern const OpcodePattern *const m68k_patterns_system;   // ops_system.cpp
extern const OpcodePattern *const m68k_patterns_move;     // ops_move.cpp
extern const OpcodePattern *const m68k_patterns_addsub;   // ops_addsub.cpp
extern const OpcodePattern *const m68k_patterns_bcd;      // ops_bcd.cpp
extern const OpcodePattern *const m68k_patterns_movem;    // ops_movem.cpp
extern const OpcodePattern *const m68k_patterns_address;  // ops_address.cpp
extern const OpcodePattern *const m68k_patterns_extend;   // ops_extend.cpp
extern const OpcodePattern *const m68k_patterns_compare;  // ops_compare.cpp
extern const OpcodePattern *const m68k_patterns_muldiv;   // ops_muldiv.cpp
extern const OpcodePattern *const m68k_patterns_logic;    // ops_logic.cpp
extern const OpcodePattern *const m68k_patterns_shift;    // ops_shift.cpp
extern const OpcodePattern *const m68k_patterns_bits;     // ops_bits.cpp
extern const OpcodePattern *const m68k_patterns_later;    // ops_later.cpp
