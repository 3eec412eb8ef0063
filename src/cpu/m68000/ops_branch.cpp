// Program control: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR, NOP.
#include <utility>

#include "cpu/m68000/m68kea.h"

// Bcc (CC 2-15), BRA (0) and BSR (1) with an 8-bit displacement.
template <int CC> static void op_branch8() {
    // The opcode's low byte is the displacement, and pc already points just past the opcode word.
    // So 0x60fe gives -2 and branches to itself.
    const uint32_t disp = sign_extend8(m68k.ir);
    if constexpr (CC == 1) {
        // The return address is saved before the displacement is added; after the addition it
        // would be the target itself.
        m68k_push32(m68k.pc);
        m68k.pc += disp;
        m68k_charge(18);
    } else if (m68k_condition<CC>()) {
        m68k.pc += disp;
        m68k_charge(10);
    } else {
        m68k_charge(8);
    }
}

// The 16-bit displacement is read through the bus at its own address.
template <int CC> static void op_branch16() {
    if constexpr (CC == 1) {
        // pc still stands on the displacement word, so the return address is 2 further on. The
        // displacement counts from the word itself: with the opcode at 0x1000 and a displacement
        // of 0x10, 0x1004 is pushed and the target is 0x1012.
        m68k_push32(m68k.pc + 2);
        m68k.pc += sign_extend16(mem_read<2>(m68k.pc));
        m68k_charge(18);
    } else if (m68k_condition<CC>()) {
        m68k.pc += sign_extend16(mem_read<2>(m68k.pc));
        m68k_charge(10);
    } else {
        // An untaken branch steps over the displacement without reading it.
        m68k.pc += 2;
        m68k_charge(12);
    }
}

// A displacement byte of 0xff raises vector 4 whatever the condition, which is not tested first.
static void op_branch_odd() { m68k_exception_at_instruction(4); }

// A true condition ends the loop with the counter untouched. Otherwise the low word of Dn counts
// down, and the branch is taken until it passes zero, so a counter of n at the bottom of a loop
// gives n + 1 passes.
template <int CC> static void op_dbcc() {
    if (m68k_condition<CC>()) {
        m68k.pc += 2;
        return m68k_charge(12);
    }
    uint32_t &d = dreg<0>();
    // Only 16 bits count: 0x12340000 becomes 0x1234ffff, and the 0xffff ends the loop. The upper
    // half of Dn is put back unchanged.
    const uint32_t low = (d - 1) & 0xffff;
    d = (d & 0xffff0000) | low;
    if (low != 0xffff) {
        m68k.pc += sign_extend16(mem_read<2>(m68k.pc));
        m68k_charge(10);
    } else {
        m68k.pc += 2;
        m68k_charge(14);
    }
}

template <int CC, EaMode M> static void op_scc() {
    // Every bit of the byte follows the condition. The flags are only read, so several Scc in a
    // row can test the same result.
    const uint32_t v = m68k_condition<CC>() ? 0xff : 0;
    if constexpr (M == DN) {
        write_dreg<1>(dreg<0>(), v);
        m68k_charge(v ? 6 : 4);
    } else {
        // The byte is stored without reading the old value first, which matters when the address
        // is a device register.
        mem_write<1>(ea_address<M, 1, 0>(), v);
        m68k_charge(8 + ea_cycles(M, 1));
    }
}

// Jumps use the effective address as the target and never read an operand there, so they have
// their own times instead of ea_cycles. JSR adds 8 for pushing the return address.
constexpr int jump_cycles(EaMode m) {
    switch (m) {
    case AI: return 8;
    case AL: return 12;
    case IX: case PCX: return 14;
    default: return 10;
    }
}

template <EaMode M> static void op_jmp() {
    m68k_jump(ea_address<M, 4, 0>());
    m68k_charge(jump_cycles(M));
}

template <EaMode M> static void op_jsr() {
    // The target comes before the push for two reasons: its extension words must be consumed for
    // pc to be the return address, and a target based on A7 must use the stack pointer as it was
    // before the push.
    const uint32_t target = ea_address<M, 4, 0>();
    m68k_push32(m68k.pc);
    m68k_jump(target);
    m68k_charge(jump_cycles(M) + 8);
}

static void op_rts() {
    m68k_jump(m68k_pop32());
    m68k_charge(16);
}

static void op_rtr() {
    // The frame is a word of condition codes with the return address above it, so A7 rises by 6 in
    // all. Only the CCR is loaded, so no supervisor test is needed.
    m68k_set_ccr(mem_read<2>(m68k.address_regs[7]));
    m68k.address_regs[7] += 2;
    m68k_jump(m68k_pop32());
    m68k_charge(20);
}

static void op_nop() { m68k_charge(4); }

// CC lands in bits 11-8 of each code. Values 0 and 1 mean BRA and BSR for the branches, but plain
// true and false for DBcc and Scc.
template <int CC, class L> constexpr void add_condition_forms(L &l) {
    const uint16_t cc = static_cast<uint16_t>(CC << 8);
    // This mask takes in all 256 low bytes, including the 0x00 and 0xff that the next two entries
    // claim. Those two codes have to resolve to the full masks, or 16-bit branches would run as
    // 8-bit ones with displacement 0.
    l.add(op_branch8<CC>, 0xff00, 0x6000 | cc);
    l.add(op_branch16<CC>, 0xffff, 0x6000 | cc);
    l.add(op_branch_odd, 0xffff, 0x60ff | cc);
    l.add(op_dbcc<CC>, 0xfff8, 0x50c8 | cc);
    // AN is missing from the list because its mode field under 0x50c0 is DBcc, added just above.
    EaModes<DN, AI, PI, PD, DI, IX, AW, AL, PI7, PD7>::each(
        [&]<EaMode M>() { l.add(op_scc<CC, M>, 0xffc0 | ea_field_mask<M>(0), 0x50c0 | cc | ea_code(M)); });
}

template <class L, int... CC> constexpr void add_all_conditions(L &l, std::integer_sequence<int, CC...>) {
    (add_condition_forms<CC>(l), ...);
}

static constexpr auto branch_patterns = [] {
    PatternList<256> l;
    add_all_conditions(l, std::make_integer_sequence<int, 16>{});
    ControlModes::each([&]<EaMode M>() {
        l.add(op_jmp<M>, 0xffc0 | ea_field_mask<M>(0), 0x4ec0 | ea_code(M));
        l.add(op_jsr<M>, 0xffc0 | ea_field_mask<M>(0), 0x4e80 | ea_code(M));
    });
    l.add(op_rts, 0xffff, 0x4e75);
    l.add(op_rtr, 0xffff, 0x4e77);
    l.add(op_nop, 0xffff, 0x4e71);
    return l;
}();
const OpcodePattern *const m68k_patterns_branch = branch_patterns.entries;
