// Interrupts: the NMI and IRQ lines, the daisy chain and the three modes.
#include "cpu/z80/z80ops.h"

using namespace z80;

// The vector of the framework's acknowledge callback; without one, RST 38h.
static int acknowledge(int line) { return ctx.irq_ack ? ctx.irq_ack(line) : 0xff; }

// Acts only when the state changes to a nonzero one; dropping to 0 just lets the next rise count.
// The entry ignores iff1 and clears it, but leaves iff2 holding its setting. The 11 cycles go to
// owed_cycles, which z80_run_cycles settles at its start or end.
void z80_nmi_input(int state) {
    if (state == ctx.nmi_line) return;
    ctx.nmi_line = static_cast<uint8_t>(state);
    if (state == 0) return;
    ctx.prev_pc = -1;
    if (ctx.halted) {
        ctx.halted = 0;
        ctx.pc = (ctx.pc + 1) & 0xffff;
    }
    ctx.iff1 = 0;
    push(ctx.pc);
    ctx.pc = 0x0066;
    ctx.owed_cycles += 11;
    refresh_opcode_base();
}

void z80_irq_input(int line, int state) {
    ctx.irq_line = static_cast<uint8_t>(state);
    if (state == 0) return;
    if (ctx.daisy_count == 0) {
        z80_take_interrupt();
        return;
    }
    if (!ctx.irq_ack) return;
    // The answer carries the device index above bit 7 and its new state below: 0x0201 gives device
    // 2 the state 1, a pending request.
    int v = ctx.irq_ack(line);
    int k = v >> 8;
    // A device the chain does not hold is ignored.
    if (k < 0 || k >= ctx.daisy_count) return;
    uint8_t s = static_cast<uint8_t>(v & 0xff);
    if (ctx.daisy_state[k] == s) return;
    ctx.daisy_state[k] = s;
    ctx.daisy_in_service = -1;
    ctx.daisy_requesting = -1;
    // Later devices take precedence, and one in service cancels requests from lower indexes.
    // States 1, 2, 0 leave nothing to take; 0, 2, 1 leave device 2 requesting.
    for (int i = 0; i < ctx.daisy_count; i++) {
        if (ctx.daisy_state[i] & 2) {
            ctx.daisy_requesting = -1;
            ctx.daisy_in_service = static_cast<int8_t>(i);
        }
        if (ctx.daisy_state[i] & 1) ctx.daisy_requesting = static_cast<int8_t>(i);
    }
    if (ctx.daisy_requesting < 0) return;
    z80_take_interrupt();
}

void z80_hook_vector_supplier(AcknowledgeHook ack) { ctx.irq_ack = ack; }

void z80_take_interrupt() {
    if (!ctx.iff1) return;
    ctx.prev_pc = -1;
    if (ctx.halted) {
        ctx.halted = 0;
        ctx.pc = (ctx.pc + 1) & 0xffff;
    }
    int vector;
    if (ctx.daisy_count) {
        if (ctx.daisy_requesting < 0) return;
        ctx.iff1 = ctx.iff2 = 0;
        const Z80DaisyDevice &d = ctx.daisy[ctx.daisy_requesting];
        vector = d.interrupt_entry(d.param);
        ctx.daisy_requesting = -1;
    } else {
        ctx.iff1 = ctx.iff2 = 0;
        vector = acknowledge(0);
    }
    if (ctx.im == 2) {
        // pc has to be pushed first, as z80_read_word overwrites it: i = 0x12 and vector 0x34 load
        // it from 0x1234.
        push(ctx.pc);
        z80_read_word(static_cast<uint32_t>(ctx.i << 8 | (vector & 0xff)), ctx.pc);
        ctx.owed_cycles += 19;
    } else if (ctx.im == 1) {
        push(ctx.pc);
        ctx.pc = 0x0038;
        ctx.owed_cycles += 13;
    } else {
        // 0xcd1234 acts as a call to 0x1234, and 0xc3 in place of 0xcd as a jump without a push.
        // Other values restart at vector & 0x38, so 0xff goes to 0x38.
        int opcode = (vector >> 16) & 0xff;
        if (opcode == 0xc3) {
            ctx.pc = vector & 0xffff;
            ctx.owed_cycles += 12;
        } else if (opcode == 0xcd) {
            push(ctx.pc);
            ctx.pc = vector & 0xffff;
            ctx.owed_cycles += 17;
        } else {
            push(ctx.pc);
            ctx.pc = vector & 0x38;
            ctx.owed_cycles += 13;
        }
    }
    refresh_opcode_base();
}
