// The Z80's row of the core table, its state, reset and the register interface.
#include "cpu/z80/z80.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/z80/z80ops.h"

using namespace z80;

// Keeps the registers in one global block that the loop, the handlers and the interrupt code
// change in place, and lets the framework reset, copy, inspect and alter it. Reset has to come
// first, since it builds the flag tables as well as clearing the block. Access by register id and
// the text output both read through register_of, so they agree on ids 1 to 24. Code here that
// replaces pc finishes with refresh_opcode_base, because fetches use a cached window that does not
// follow pc by itself.
Z80Context z80_context;
int z80_cycles_left;
uint32_t z80_after_ei;
uint32_t z80_ea;

// Texts are formatted into 32 rotating buffers, so one returned by z80_describe stays intact
// through the next 31 calls and is overwritten by the 32nd.
static char z80_info_ring[32][48];
static int z80_info_index;

void empty_routine() {}

void z80_cold_reset(void *daisy_list) {
    if (!z80_build_flag_tables()) {
        // Nothing can run without them; stopping here beats crashing on the first ADD.
        std::fputs("Z80: not enough memory for the flag tables\n", stderr);
        std::exit(1);
    }
    // This also clears the acknowledge hook and the owed cycles, so a hook has to be installed
    // again after a reset.
    std::memset(&ctx, 0, sizeof ctx);
    ctx.ix = 0xffff;
    ctx.iy = 0xffff;
    ctx.af = 0x40;
    ctx.daisy_requesting = -1;
    ctx.daisy_in_service = -1;
    const Z80DaisyDevice *list = static_cast<const Z80DaisyDevice *>(daisy_list);
    if (list) {
        // Stops at the entry with param -1 or after four devices, the size of ctx.daisy. With a
        // null list daisy_count stays 0, which sends interrupts down the route without a chain.
        for (; list->param != -1 && ctx.daisy_count < 4; list++) {
            ctx.daisy[ctx.daisy_count] = *list;
            if (list->reset) list->reset(list->param);
            ctx.daisy_count++;
        }
    }
    refresh_opcode_base();
}

void z80_release_tables() { z80_free_flag_tables(); }

// Charges time in units of 4 cycles, rounded up, with one R step per unit: n = 5 gives q = 2, so 8
// cycles go and R rises by 2, yet 5 is returned. Zero or negative n changes nothing.
int z80_consume_cycles(int n) {
    if (n > 0) {
        int q = (n + 3) / 4;
        z80_cycles_left -= 4 * q;
        ctx.r = static_cast<uint8_t>(ctx.r + q);
    }
    return n;
}

// A null dst only asks for the size. The block holds the devices' function pointers, so a copy is
// usable only within the same process.
int z80_copy_state_out(void *dst) {
    if (dst) std::memcpy(dst, &ctx, sizeof ctx);
    return sizeof ctx;
}

// The copy can move pc to another page, hence the refresh after it. z80_cycles_left lies outside
// the block and keeps its value.
void z80_copy_state_in(const void *src) {
    if (src) std::memcpy(&ctx, src, sizeof ctx);
    refresh_opcode_base();
}

uint32_t z80_fetch_pc() { return ctx.pc; }
void z80_store_pc(uint32_t v) {
    ctx.pc = v & 0xffff;
    refresh_opcode_base();
}
uint32_t z80_fetch_sp() { return ctx.sp; }
void z80_store_sp(uint32_t v) { ctx.sp = v & 0xffff; }

// The counter runs through all 8 bits, but bit 7 reads as last written: after storing 0x85 and
// 0x7b further steps r is 0x00 and the result 0x80.
static uint8_t visible_r(const Z80Context &c) { return static_cast<uint8_t>((c.r & 0x7f) | c.r_bit7); }

// Stack word k = -2 - id lies at sp + 2k; words past 0xfffe read 0 and are not written.
static bool stack_word_address(int id, uint32_t &a) {
    // 64-bit arithmetic keeps extreme ids from overflowing. With sp = 0xfffc, id -3 gives 0xfffe
    // and is accepted; id -4 gives 0x10000 and is refused instead of wrapping to 0.
    int64_t addr = static_cast<int64_t>(ctx.sp) - 2 * static_cast<int64_t>(id) - 4;
    if (addr > 0xfffe) return false;
    a = static_cast<uint32_t>(addr);
    return true;
}

static uint32_t register_of(const Z80Context &c, int id) {
    switch (id) {
    case 1: return c.pc;
    case 2: return c.sp;
    case 3: return c.af;
    case 4: return c.bc;
    case 5: return c.de;
    case 6: return c.hl;
    case 7: return c.ix;
    case 8: return c.iy;
    case 9: return c.af_alt;
    case 10: return c.bc_alt;
    case 11: return c.de_alt;
    case 12: return c.hl_alt;
    case 13: return visible_r(c);
    case 14: return c.i;
    case 15: return c.im;
    case 16: return c.iff1;
    case 17: return c.iff2;
    case 18: return c.halted;
    case 19: return c.nmi_line;
    case 20: return c.irq_line;
    case 21: case 22: case 23: case 24: return c.daisy_state[id - 21];
    default: return 0;
    }
}

uint32_t z80_fetch_register(int id) {
    if (id == -1) return static_cast<uint32_t>(ctx.prev_pc) & 0xffff;
    if (id <= -2) {
        uint32_t a;
        return stack_word_address(id, a) ? rm16(a) : 0;
    }
    return register_of(ctx, id);
}

void z80_store_register(int id, uint32_t value) {
    uint32_t w = value & 0xffff;
    uint8_t b = static_cast<uint8_t>(value);
    switch (id) {
    case 1: z80_store_pc(value); break;
    case 2: ctx.sp = w; break;
    case 3: ctx.af = w; break;
    case 4: ctx.bc = w; break;
    case 5: ctx.de = w; break;
    case 6: ctx.hl = w; break;
    case 7: ctx.ix = w; break;
    case 8: ctx.iy = w; break;
    case 9: ctx.af_alt = w; break;
    case 10: ctx.bc_alt = w; break;
    case 11: ctx.de_alt = w; break;
    case 12: ctx.hl_alt = w; break;
    case 13: ctx.r = b, ctx.r_bit7 = b & 0x80; break;
    case 14: ctx.i = b; break;
    case 15: ctx.im = b; break;
    case 16: ctx.iff1 = b; break;
    case 17: ctx.iff2 = b; break;
    case 18: ctx.halted = b; break;
    // Both lines go through their input functions, so a store here can enter an interrupt at once,
    // with its push and new pc.
    case 19: z80_nmi_input(static_cast<int>(value)); break;
    case 20: z80_irq_input(0, static_cast<int>(value)); break;
    case 21: case 22: case 23: case 24: ctx.daisy_state[id - 21] = b; break;
    default:
        if (id <= -2) {
            uint32_t a;
            if (stack_word_address(id, a)) wm16(a, w);
        }
        break;
    }
}

static const char *const register_formats[25] = {
    "",        "PC:%04X", "SP:%04X", "AF:%04X", "BC:%04X", "DE:%04X", "HL:%04X", "IX:%04X", "IY:%04X",
    "AF'%04X", "BC'%04X", "DE'%04X", "HL'%04X", "R:%02X",  "I:%02X",  "IM:%X",   "IFF1:%X", "IFF2:%X",
    "HALT:%X", "NMI:%X",  "IRQ:%X",  "DC0:%X",  "DC1:%X",  "DC2:%X",  "DC3:%X",
};
// Register ids a line at a time; 0xff ends a line, the terminating 0 the list.
static const char register_layout[] =
    "\x01\x02\x03\x04\x05\x06\xff\x07\x08\x09\x0a\x0b\x0c\xff\x0d\x0e\x0f\x10\x11\xff\x13\x14\x15\x16\x17\x18";
static const char window_layout[] = {27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1};

const char *z80_describe(const void *context, int selector) {
    z80_info_index = (z80_info_index + 1) % 32;
    char *buf = z80_info_ring[z80_info_index];
    buf[0] = 0;
    const Z80Context &c = context ? *static_cast<const Z80Context *>(context) : ctx;
    if (selector >= 1 && selector <= 24) {
        if (selector >= 21 && ctx.daisy_count <= selector - 21) return buf;
        std::snprintf(buf, sizeof z80_info_ring[0], register_formats[selector], register_of(c, selector));
        return buf;
    }
    switch (selector) {
    case CPU_TEXT_FLAGS: {
        static const char letters[] = "SZ5H3PNC";
        for (int bit = 0; bit < 8; bit++) buf[bit] = (c.af & (0x80 >> bit)) ? letters[bit] : '.';
        buf[8] = 0;
        return buf;
    }
    case CPU_TEXT_NAME: return "Z80";
    case CPU_TEXT_FAMILY: return "Zilog Z80";
    case CPU_TEXT_VERSION: return "2.7";
    case CPU_TEXT_SOURCE: return ".\\cpu\\z80\\z80";
    case CPU_TEXT_CREDITS: return "Z80 core of dravenlok";
    case CPU_TEXT_REGISTER_LAYOUT: return register_layout;
    case CPU_TEXT_WINDOW_LAYOUT: return window_layout;
    default: return buf;
    }
}

int z80_show_opcode(char *buf, uint32_t pc) {
    std::snprintf(buf, 8, "$%02X", code_byte_at_bus16(pc & 0xffff, true));
    return 1;
}

// Charges as many whole rounds as fit into cycles and leaves the rest on the counter: 50 cycles at
// 12 a round take off 48 and add 4 * r_steps to R. cycles_per_round must not be 0.
void z80_skip_loop_rounds(int cycles, int r_steps, int cycles_per_round) {
    int rounds = cycles / cycles_per_round;
    z80_cycles_left -= rounds * cycles_per_round;
    ctx.r = static_cast<uint8_t>(ctx.r + rounds * r_steps);
}

// addr is a copy, so pair may be the very register the address came from. Only the low two bytes
// of pair are written; its high half stays as it was.
void z80_read_word(uint32_t addr, uint32_t &pair) {
    lo(pair) = rm(addr);
    hi(pair) = rm((addr + 1) & 0xffff);
}

void z80_write_word(uint32_t addr, uint32_t pair) { wm16(addr, pair); }

const CpuCore z80_cpu_core = {
    .core_id = 1,
    .reset_core = z80_cold_reset,
    .shutdown = z80_release_tables,
    .run_cycles = z80_run_cycles,
    .consume_cycles = z80_consume_cycles,
    .save_registers = z80_copy_state_out,
    .load_registers = z80_copy_state_in,
    .read_pc = z80_fetch_pc,
    .write_pc = z80_store_pc,
    .read_sp = z80_fetch_sp,
    .write_sp = z80_store_sp,
    .read_register = z80_fetch_register,
    .write_register = z80_store_register,
    .drive_nmi = z80_nmi_input,
    .drive_irq = z80_irq_input,
    .install_ack_hook = z80_hook_vector_supplier,
    .optional_hooks = {nullptr, empty_routine, empty_routine},
    .describe = z80_describe,
    .decode_instruction = z80_show_opcode,
    .irq_lines = 1,
    .fallback_vector = 0xff,
    .cycles_left_ptr = &z80_cycles_left,
    .speed_factor = 1.0,
    .code_no_interrupt = -1,
    .code_irq = -1000,
    .code_nmi = -2,
    .bus_read8 = read_byte_bus16,
    .bus_write8 = write_byte_bus16,
    .change_opcode_page = retarget_code_fetch_bus16,
    .address_unit_shift = 0,
    .address_width = 16,
    .big_endian = 0,
    .data_width_bytes = 1,
    .longest_opcode_bytes = 4,
    .table1_bits = 12,
    .table2_bits = 4,
    .ignored_low_bits = 0,
};
