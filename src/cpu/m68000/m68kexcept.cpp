// The status register, exception entry and interrupts.
#include "cpu/m68000/m68kea.h"

// Bit L of entry M: level L may interrupt at mask M (level 7 always).
const uint8_t m68k_interrupt_mask_table[8] = {0xfe, 0xfc, 0xf8, 0xf0, 0xe0, 0xc0, 0x80, 0x80};

// The tests run upwards, so each range starts just after the one before: vectors 24 to 31 cost 44
// cycles, 32 to 47 cost 34.
static constexpr uint8_t exception_cycles_of(int v) {
    if (v <= 1) return 40;
    if (v <= 3) return 50;
    if (v == 4) return 34;
    if (v == 5) return 38;
    if (v == 6) return 40;
    if (v <= 9) return 34;
    if (v <= 14) return 4;
    if (v == 15) return 44;
    if (v <= 23) return 4;
    if (v <= 31) return 44;
    if (v <= 47) return 34;
    return 4;
}
const uint8_t m68k_exception_cycles[256] = {
#define R4(v) exception_cycles_of(v), exception_cycles_of(v + 1), exception_cycles_of(v + 2), exception_cycles_of(v + 3)
#define R16(v) R4(v), R4(v + 4), R4(v + 8), R4(v + 12)
#define R64(v) R16(v), R16(v + 16), R16(v + 32), R16(v + 48)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R16
#undef R4
};

// Flags are held as zero or any nonzero value, so each is tested, not shifted into place; Z is
// held inverted.
uint32_t m68k_get_sr() {
    return (m68k.t_flag ? 0x8000u : 0) | (m68k.s_flag ? 0x2000u : 0) | (m68k.int_mask & 7) << 8 |
           (m68k.x_flag ? 0x10u : 0) | (m68k.n_flag ? 8u : 0) | (m68k.not_z_flag ? 0 : 4u) |
           (m68k.v_flag ? 2u : 0) | (m68k.c_flag ? 1u : 0);
}

void m68k_set_ccr(uint32_t value) {
    m68k.x_flag = value & 0x10;
    m68k.n_flag = value & 8;
    m68k.not_z_flag = (value & 4) ? 0 : 1;
    m68k.v_flag = value & 2;
    m68k.c_flag = value & 1;
}

void m68k_set_supervisor(uint32_t s) {
    s = s ? 1 : 0;
    // Without this return, entering supervisor mode twice would save the supervisor stack pointer
    // over the user one.
    if (s == m68k.s_flag) return;
    if (s) {
        m68k.usp = m68k.address_regs[7];
        m68k.address_regs[7] = m68k.isp;
    } else {
        m68k.isp = m68k.address_regs[7];
        m68k.address_regs[7] = m68k.usp;
    }
    m68k.s_flag = s;
}

void m68k_load_sr(uint32_t value) {
    // Keeps only T, S, the interrupt mask and the five condition codes: 0xffff loads as 0xa71f.
    value &= 0xa71f;
    m68k.t_flag = value & 0x8000;
    m68k.int_mask = (value >> 8) & 7;
    m68k_set_ccr(value);
    m68k_set_supervisor((value >> 13) & 1);
}

void m68k_set_sr(uint32_t value) {
    const uint32_t old_mask = m68k.int_mask;
    m68k_load_sr(value);
    // Lowering the mask can let a waiting interrupt in: with level 4 pending and the mask going
    // from 5 to 3, entry 3 (0xf0) has bit 4 set. Level 0 means nothing pending, and bit 0 is clear
    // in every entry.
    if (m68k.int_mask != old_mask && (m68k_interrupt_mask_table[m68k.int_mask] >> m68k.pending_level & 1))
        m68k_service_interrupt(static_cast<int>(m68k.pending_level));
}

static void enter_exception(int vector, uint32_t return_pc) {
    // Taken before T and S change, because the stacked word must describe the interrupted state.
    const uint32_t sr = m68k_get_sr();
    m68k.stopped = 0;
    m68k.t_flag = 0;
    // Must come before the pushes, so that A7 is the supervisor stack when the frame is written.
    m68k_set_supervisor(1);
    m68k.address_regs[7] -= 4;
    mem_write<4>(m68k.address_regs[7], return_pc);
    // The finished frame is six bytes: SR at A7, the return address at A7 + 2.
    m68k.address_regs[7] -= 2;
    mem_write<2>(m68k.address_regs[7], sr);
    m68k_jump(mem_read<4>(static_cast<uint32_t>(vector) * 4));
}

void m68k_exception_at_instruction(int vector) {
    m68k.cycles_left -= m68k_exception_cycles[vector & 255];
    // Stacks the address held in previous_pc, where the variant below stacks the current PC and
    // adds its cycles to owed_cycles.
    enter_exception(vector, m68k.previous_pc);
}

void m68k_exception_after_instruction(int vector) {
    m68k.owed_cycles += m68k_exception_cycles[vector & 255];
    enter_exception(vector, m68k.pc);
}

void m68k_privilege_violation() { m68k_exception_at_instruction(8); }

void m68k_service_interrupt(int level) {
    // The answer picks the vector: -1 gives 24 + level (level 4 uses vector 28), -2 gives 24, and
    // 2 to 255 is used as it stands. Any other code leaves without an exception.
    const int code = m68k.acknowledge(level);
    int vector;
    if (code == -1) vector = 24 + level;
    else if (code == -2) vector = 24;
    else if (code >= 2 && code <= 255) vector = code;
    else return;
    // An empty vector entry falls back to vector 15, whose own entry is not tested.
    if (mem_read<4>(static_cast<uint32_t>(vector) * 4) == 0) vector = 15;
    m68k_exception_after_instruction(vector);
    // Raised only after entry, so that the stacked SR still holds the old mask for the handler's
    // return to restore.
    m68k.int_mask = static_cast<uint32_t>(level) & 7;
}

// Taken now, or when the running instruction ends if one is running (a
// memory handler raised it): an interrupt entered mid-instruction would
// stack a half-done instruction's state.
static void take_or_defer(uint32_t level) {
    // One level is kept; a later one raised in the same instruction replaces it.
    if (m68k_deferred.in_loop) m68k_deferred.level = level;
    else m68k_service_interrupt(static_cast<int>(level));
}

void m68k_take_deferred_interrupt() {
    const uint32_t level = m68k_deferred.level;
    // Cleared first, so that a level deferred during the entry below is not wiped. The mask is
    // tested again because the instruction may have raised it since.
    m68k_deferred.level = 0;
    if (m68k_interrupt_mask_table[m68k.int_mask] >> level & 1) m68k_service_interrupt(static_cast<int>(level));
}

void m68k_irq_input(int line, int state) {
    if (!state) {
        m68k.pending_level = 0;
        return;
    }
    const uint32_t old = m68k.pending_level;
    const uint32_t level = static_cast<uint32_t>(line) & 7;
    m68k.pending_level = level;
    if (level == 7) {
        // Level 7 passes any mask, so it is taken only on the change to 7; a line held there does
        // not interrupt again until the pending level has been something else.
        if (old != 7) take_or_defer(7);
    } else if (m68k_interrupt_mask_table[m68k.int_mask] >> level & 1) {
        take_or_defer(level);
    }
}

void m68k_nmi_input(int state) {
    if (state) m68k_irq_input(7, 1);
    else m68k_irq_input(0, 0);
}

void m68k_hook_vector_supplier(AcknowledgeHook callback) {
    // Null puts the default acknowledge back, since servicing an interrupt calls the hook without
    // testing it.
    m68k.acknowledge = callback ? callback : m68k_default_acknowledge;
}
