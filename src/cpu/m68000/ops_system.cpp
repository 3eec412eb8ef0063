// System control and trap instructions: the status register, USP, RESET,
// RTE, STOP, CHK, TRAP, TRAPV, ILLEGAL and the line 1010/1111 emulators.
#include "cpu/m68000/m68kea.h"

// Unlike the other handlers, this one is not static, so code outside this translation unit can
// also use it as a handler.
void m68k_illegal() { m68k_exception_at_instruction(4); }
static void op_line_a() { m68k_exception_at_instruction(10); }
static void op_line_f() { m68k_exception_at_instruction(11); }

enum LogicOp { AND_OP, EOR_OP, OR_OP };
template <LogicOp Op> constexpr uint32_t combine(uint32_t a, uint32_t b) {
    if constexpr (Op == AND_OP) return a & b;
    else if constexpr (Op == EOR_OP) return a ^ b;
    else return a | b;
}

template <LogicOp Op> static void op_logic_to_ccr() {
    // The immediate is a full word in the instruction stream even though only five condition bits
    // are combined. ANDI with 0x1e clears C and keeps the other four.
    const uint32_t imm = m68k_fetch_imm16();
    m68k_set_ccr(combine<Op>(m68k_get_sr() & 0x1f, imm));
    m68k_charge(20);
}

template <LogicOp Op> static void op_logic_to_sr() {
    const uint32_t imm = m68k_fetch_imm16();
    // The immediate has already been fetched when the privilege test is made, but SR has not
    // changed, so in user mode the instruction has no effect beyond that fetch and the exception.
    if (!m68k.s_flag) return m68k_privilege_violation();
    m68k_set_sr(combine<Op>(m68k_get_sr(), imm));
    m68k_charge(20);
}

template <EaMode M> static void op_move_to_ccr() {
    m68k_set_ccr(ea_read<M, 2, 0>());
    m68k_charge(12 + ea_cycles(M, 2));
}

template <EaMode M> static void op_move_to_sr() {
    // A register source is refused at once. For the other modes the operand is read first and the
    // second test refuses afterwards, so in user mode the bus read and any (An)+ or -(An) step
    // still happen.
    if (M == DN && !m68k.s_flag) return m68k_privilege_violation();
    const uint32_t v = ea_read<M, 2, 0>();
    if (!m68k.s_flag) return m68k_privilege_violation();
    m68k_set_sr(v);
    m68k_charge(12 + ea_cycles(M, 2));
}

// There is no supervisor test: the 68000 lets user programs read SR.
template <EaMode M> static void op_move_from_sr() {
    if constexpr (M == DN) {
        write_dreg<2>(dreg<0>(), m68k_get_sr());
        m68k_charge(6);
    } else {
        const uint32_t a = ea_address<M, 2, 0>();
        mem_write<2>(a, m68k_get_sr());
        m68k_charge(8 + ea_cycles(M, 2));
    }
}

static void op_move_to_usp() {
    if (!m68k.s_flag) return m68k_privilege_violation();
    // Supervisor code runs on its own A7, so the user stack pointer is reached through this field.
    m68k.usp = areg<0>();
    m68k_charge(4);
}

static void op_move_from_usp() {
    if (!m68k.s_flag) return m68k_privilege_violation();
    areg<0>() = m68k.usp;
    m68k_charge(4);
}

static void op_reset() {
    if (!m68k.s_flag) return m68k_privilege_violation();
    // The handler only spends the time; registers and flags are unchanged.
    m68k_charge(132);
}

static void op_rte() {
    if (!m68k.s_flag) return m68k_privilege_violation();
    // The frame is the SR word with the return address above it, so A7 goes from 0x2000 to 0x2006.
    // SR is held back and set last: it may clear S and switch stacks, and both pops must come from
    // the supervisor stack.
    const uint32_t sr = mem_read<2>(m68k.address_regs[7]);
    m68k.address_regs[7] += 2;
    m68k_jump(m68k_pop32());
    m68k_set_sr(sr);
    m68k_charge(20);
}

static void op_stop() {
    const uint32_t imm = m68k_fetch_imm16();
    if (!m68k.s_flag) return m68k_privilege_violation();
    m68k.stopped = 1;
    // The immediate replaces the whole SR, interrupt mask included, and so decides which
    // interrupts can end the stop.
    m68k_set_sr(imm);
    // The remaining cycles are given up rather than charged, as a stopped CPU has nothing to run
    // in them.
    m68k.cycles_left = 0;
}

template <EaMode M> static void op_chk() {
    const int32_t bound = static_cast<int16_t>(ea_read<M, 2, 0>());
    const int32_t value = static_cast<int16_t>(dreg<9>());
    // The accepted range is 0 to the bound inclusive, both as signed words: with a bound of 10, 10
    // passes and 11 traps. N tells the handler which side failed, 1 for negative and 0 for too
    // large. A negative bound rejects every value.
    if (value < 0) {
        m68k.n_flag = 1;
        m68k_exception_after_instruction(6);
    } else if (value > bound) {
        m68k.n_flag = 0;
        m68k_exception_after_instruction(6);
    } else {
        m68k_charge(10 + ea_cycles(M, 2));
    }
}

// The low four bits choose vectors 32 to 47, so 0x4e4f uses 47.
static void op_trap() { m68k_exception_after_instruction(32 + static_cast<int>(m68k.ir & 15)); }

// V is tested but not cleared, so it is still set when the exception is raised.
static void op_trapv() {
    if (m68k.v_flag) m68k_exception_after_instruction(7);
    else m68k_charge(4);
}

static constexpr auto system_patterns = [] {
    PatternList<64> l;
    // Only the top four bits are compared, so each of these two lines takes all 4096 of its codes.
    l.add(op_line_a, 0xf000, 0xa000);
    l.add(op_line_f, 0xf000, 0xf000);
    // These six are the immediate-mode slots of ANDI, EORI and ORI: the byte-size code reaches CCR
    // and the word-size code reaches SR.
    l.add(op_logic_to_ccr<AND_OP>, 0xffff, 0x023c);
    l.add(op_logic_to_ccr<EOR_OP>, 0xffff, 0x0a3c);
    l.add(op_logic_to_ccr<OR_OP>, 0xffff, 0x003c);
    l.add(op_logic_to_sr<AND_OP>, 0xffff, 0x027c);
    l.add(op_logic_to_sr<EOR_OP>, 0xffff, 0x0a7c);
    l.add(op_logic_to_sr<OR_OP>, 0xffff, 0x007c);
    DataModes::each([&]<EaMode M>() { l.add(op_chk<M>, 0xf1c0 | ea_field_mask<M>(0), 0x4180 | ea_code(M)); });
    l.add(m68k_illegal, 0xffff, 0x4afc);
    // CCR and SR can be loaded from any data mode, immediates included, while the move from SR
    // below needs a destination that can be written.
    DataModes::each([&]<EaMode M>() { l.add(op_move_to_ccr<M>, 0xffc0 | ea_field_mask<M>(0), 0x44c0 | ea_code(M)); });
    DataAlterableModes::each(
        [&]<EaMode M>() { l.add(op_move_from_sr<M>, 0xffc0 | ea_field_mask<M>(0), 0x40c0 | ea_code(M)); });
    DataModes::each([&]<EaMode M>() { l.add(op_move_to_sr<M>, 0xffc0 | ea_field_mask<M>(0), 0x46c0 | ea_code(M)); });
    l.add(op_move_to_usp, 0xfff8, 0x4e60);
    l.add(op_move_from_usp, 0xfff8, 0x4e68);
    l.add(op_reset, 0xffff, 0x4e70);
    l.add(op_rte, 0xffff, 0x4e73);
    l.add(op_stop, 0xffff, 0x4e72);
    l.add(op_trap, 0xfff0, 0x4e40);
    l.add(op_trapv, 0xffff, 0x4e76);
    return l;
}();
const OpcodePattern *const m68k_patterns_system = system_patterns.entries;
