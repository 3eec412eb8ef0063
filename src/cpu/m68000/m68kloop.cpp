// Reset, the execute loop, cycle accounting, context and register access,
// and the information texts.
#include <cstdio>
#include <cstring>

#include "cpu/m68000/m68kea.h"
#include "machine/driver.h"

// Runs the 68000 on one global processor record that the instruction handlers change directly. A
// reset loads the stack pointer and program counter from addresses 0 and 4 and, the first time,
// builds the dispatch table, so it must come before any run. The loop then fetches an opcode word,
// calls the handler the table holds for it, and repeats until the cycle count is used up. Opcode
// words come straight from host memory while they lie in the fetch window, and the slow path moves
// that window or falls back to the bus. The context and register functions copy parts of the same
// record in and out between runs.
M68kState m68k;
M68kFetchWindow m68k_fetch_window;
M68kDeferredInterrupt m68k_deferred;

// The buffers are handed out in turn, so a text returned by m68k_describe stays intact through the
// next 31 calls and is overwritten by the 32nd.
static char text_ring[32][48];
static M68kContext own_context;

int m68k_default_acknowledge(int) { return -1; }

// The extent of region memory or a bank under the opcode base: the run of
// whole pages around `address` served by the recorded opcode handler; region
// memory is further bounded by its region, since pages beyond it are backed
// by other blocks.
static bool compute_fetch_window(uint32_t address) {
    // The table has one entry per 512-byte page, so address 0x1234 is looked up in entry 9.
    const uint8_t *table = active_memory.read_table;
    const unsigned h = active_memory.opcode_handler;
    if (!table || h > HANDLER_BANK16 || table[address >> 9] != h) return false;
    uint8_t *base = active_memory.bank_base[h];
    if (!base || active_memory.opcode_base != active_memory.operand_base) return false;
    // The opcode base must be biased so that base plus a 68000 address gives the host byte. For a
    // block that starts at 0x200000 the base lies 0x200000 below the block. The sum is done on
    // integers because such a pointer may lie outside the block.
    if (reinterpret_cast<uintptr_t>(active_memory.opcode_base) !=
        reinterpret_cast<uintptr_t>(base) - active_memory.read_start[h])
        return false;
    uint32_t limit = 0x1000000;
    if (h == HANDLER_REGION) {
        limit = 0;
        // The size is found by comparing base pointers. When no region matches, the limit stays 0
        // and the next test refuses every address.
        for (int i = 0; i < MAX_REGIONS; i++)
            if (machine_state.region_base[i] == base) limit = machine_state.region_size[i];
        if (address >= limit) return false;
    }
    uint32_t first = address >> 9, last = address >> 9;
    while (first > 0 && table[first - 1] == h) first--;
    while (last < 0x7fff && table[last + 1] == h) last++;
    // Pages 2 and 3 give lo 0x400 and hi 0x800, so len becomes 0x3ff, and the last offset at which
    // a whole word fits is 0x3fe.
    uint32_t lo = first << 9, hi = (last + 1) << 9;
    if (h == HANDLER_REGION && hi > limit) hi = limit;
    if (hi - lo < 2) return false;
    // The window is written only after every test has passed, so a refused address leaves the
    // former window in place.
    m68k_fetch_window.lo = reinterpret_cast<uintptr_t>(active_memory.opcode_base) + lo;
    m68k_fetch_window.len = hi - lo - 1;
    return true;
}

// A word that the window does not hold whole, such as one at a block's last
// byte, is read through the bus, which takes each byte from where it lies.
uint32_t m68k_slow_opcode_word(uint32_t address) {
    if (compute_fetch_window(address) && m68k_window_holds(m68k_opcode_host(address)))
        return m68k_host_word(m68k_opcode_host(address));
    return static_cast<uint32_t>(read_word_bus24(address)) & 0xffff;
}

void m68k_reset_core() {
    m68k.stopped = 0;
    m68k.pending_level = 0;
    m68k.t_flag = 0;
    m68k.s_flag = 1;
    m68k.int_mask = 7;
    // An emptied window makes the next opcode fetch work out its range again from the current
    // memory map.
    m68k_fetch_window = {};
    m68k.address_regs[7] = mem_read<4>(0);
    m68k_jump(mem_read<4>(4));
    m68k.cycles_left = 0;
    // The default acknowledge is set only on the first pass, so a callback installed later
    // survives further resets.
    if (!m68k_jump_table_built) {
        m68k_build_jump_table();
        m68k.acknowledge = m68k_default_acknowledge;
        m68k_jump_table_built = true;
    }
}

void m68k_cold_reset(void *) { m68k_reset_core(); }

// Returns the cycles used, which may exceed the budget because the last instruction is always
// finished. With a budget of 100 and 12 owed, 88 remain to run; ending at -4 returns 104.
int m68k_run_loop(int budget) {
    // A stopped processor executes nothing but reports the whole budget as used, so time still
    // passes for the caller.
    if (m68k.stopped) {
        m68k.cycles_left = 0;
        return budget;
    }
    m68k.cycles_left = budget - m68k.owed_cycles;
    m68k.owed_cycles = 0;
    m68k_deferred.in_loop = 1;
    // The test comes at the end, so one instruction runs even when the owed cycles already exceed
    // the budget.
    do {
        m68k.previous_pc = m68k.pc;
        const uint32_t a = m68k.pc & M68K_ADDRESS_MASK;
        // The counter moves past the opcode before the handler runs, because the handler reads its
        // extension words from there.
        m68k.pc += 2;
        m68k.ir = m68k_opcode_word(a);
        m68k_jump_table[m68k.ir]();
        if (m68k_deferred.level) [[unlikely]]
            m68k_take_deferred_interrupt();
    } while (m68k.cycles_left > 0);
    m68k_deferred.in_loop = 0;
    // Between runs the previous counter equals the current one, so register -1 then names the next
    // instruction.
    m68k.previous_pc = m68k.pc;
    // Cycles that became owed while the loop ran are settled here and so count in the returned
    // total.
    m68k.cycles_left -= m68k.owed_cycles;
    m68k.owed_cycles = 0;
    return budget - m68k.cycles_left;
}

int m68k_run_cycles(int budget) { return m68k_run_loop(budget); }

void m68k_pack_context(M68kContext *b) {
    b->sr = m68k_get_sr();
    b->pc = m68k.pc;
    std::memcpy(b->d, m68k.data_regs, sizeof b->d);
    std::memcpy(b->a, m68k.address_regs, sizeof b->a);
    b->usp = m68k.usp;
    b->isp = m68k.isp;
    b->stopped = m68k.stopped;
    b->pending_level = m68k.pending_level;
    b->owed_cycles = m68k.owed_cycles;
    b->acknowledge = m68k.acknowledge;
}

void m68k_unpack_context(const M68kContext *b) {
    // The status register goes in first, so anything a mode change does to A7, usp or isp is
    // overwritten by the saved values below.
    m68k_load_sr(b->sr);
    m68k_store_pc(b->pc);
    std::memcpy(m68k.data_regs, b->d, sizeof b->d);
    std::memcpy(m68k.address_regs, b->a, sizeof b->a);
    m68k.usp = b->usp;
    m68k.isp = b->isp;
    m68k.stopped = b->stopped;
    m68k.pending_level = b->pending_level;
    m68k.owed_cycles = b->owed_cycles;
    m68k.acknowledge = b->acknowledge ? b->acknowledge : m68k_default_acknowledge;
    // The mask table holds one bit per level for each mask value. The test comes last because
    // servicing an interrupt needs the restored stack pointer, program counter and acknowledge
    // callback.
    if (m68k_interrupt_mask_table[m68k.int_mask] >> (m68k.pending_level & 7) & 1)
        m68k_service_interrupt(static_cast<int>(m68k.pending_level));
}

// A null block only asks for the size.
int m68k_copy_state_out(void *block) {
    if (block) m68k_pack_context(static_cast<M68kContext *>(block));
    return sizeof(M68kContext);
}

void m68k_copy_state_in(const void *block) {
    if (block) m68k_unpack_context(static_cast<const M68kContext *>(block));
}

uint32_t m68k_fetch_pc() { return m68k.pc & M68K_ADDRESS_MASK; }

void m68k_store_pc(uint32_t address) { m68k_jump(address & M68K_ADDRESS_MASK); }

// Gives the supervisor stack pointer in either mode: it is in A7 while the S flag is set and
// parked in isp otherwise.
uint32_t m68k_fetch_sp() { return m68k.s_flag ? m68k.address_regs[7] : m68k.isp; }

void m68k_store_sp(uint32_t value) {
    if (m68k.s_flag) m68k.address_regs[7] = value;
    else m68k.isp = value;
}

// The address of stack long k below the supervisor stack pointer, or -1 when
// a long there would run past the 24-bit space.
static int64_t stack_slot(int id) {
    // Register -2 is the long at the stack pointer and each lower number is four bytes higher, so
    // with the pointer at 0x1000 register -4 is at 0x1008. The 64-bit sum cannot wrap back into
    // range, and 0xfffffc is the last address accepted.
    const int64_t a = static_cast<int64_t>(m68k_fetch_sp()) + 4 * static_cast<int64_t>(-2 - id);
    return a < 0xfffffd ? a : -1;
}

uint32_t m68k_fetch_register(int id) {
    if (id <= -2) {
        const int64_t a = stack_slot(id);
        return a < 0 ? 0 : read_long_bus24(static_cast<uint32_t>(a));
    }
    switch (id) {
    case -1: return m68k.previous_pc & M68K_ADDRESS_MASK;
    case 1: return m68k_fetch_pc();
    case 2: return m68k_fetch_sp();
    case 3: return m68k.s_flag ? m68k.usp : m68k.address_regs[7];
    case 4: return m68k_get_sr();
    default:
        if (id >= 8 && id <= 15) return m68k.data_regs[id - 8];
        if (id >= 16 && id <= 23) return m68k.address_regs[id - 16];
        return 0;
    }
}

// Unknown numbers are ignored, and so is -1, since the previous counter can only be read.
void m68k_store_register(int id, uint32_t value) {
    if (id <= -2) {
        const int64_t a = stack_slot(id);
        if (a >= 0) write_long_bus24(static_cast<uint32_t>(a), value);
        return;
    }
    switch (id) {
    case 1: m68k_store_pc(value); break;
    case 2: m68k_store_sp(value); break;
    case 3:
        if (m68k.s_flag) m68k.usp = value;
        else m68k.address_regs[7] = value;
        break;
    case 4: m68k_set_sr(value); break;
    default:
        if (id >= 8 && id <= 15) m68k.data_regs[id - 8] = value;
        else if (id >= 16 && id <= 23) m68k.address_regs[id - 16] = value;
        break;
    }
}

const char *m68k_describe(const void *context, int selector) {
    const M68kContext *c = static_cast<const M68kContext *>(context);
    // Without a saved block the live registers are packed into a static one, which the next such
    // call overwrites.
    if (!c) {
        m68k_pack_context(&own_context);
        c = &own_context;
    }
    m68k.text_ring_index = (m68k.text_ring_index + 1) % 32;
    char *t = text_ring[m68k.text_ring_index];
    // Keeps the result an empty string for a selector that no case handles.
    t[0] = 0;
    const size_t n = sizeof text_ring[0];
    switch (selector) {
    case 1: std::snprintf(t, n, "PC :%06X", c->pc & M68K_ADDRESS_MASK); break;
    case 2: std::snprintf(t, n, "ISP:%08X", c->isp); break;
    case 3: std::snprintf(t, n, "USP:%08X", c->usp); break;
    case 4: std::snprintf(t, n, "SR :%08X", c->sr); break;
    case 5: std::snprintf(t, n, "VBR:%08X", 0u); break;
    case 6: std::snprintf(t, n, "SFC:%08X", 0u); break;
    case 7: std::snprintf(t, n, "DFC:%08X", 0u); break;
    case CPU_TEXT_FLAGS:
        // Bit 15 comes first, so an SR of 0x2704 reads "..S..III.....Z..".
        for (int bit = 15, i = 0; bit >= 0; bit--, i++) {
            const char *names = "T?S??III???XNZVC";
            t[i] = (c->sr >> bit & 1) ? names[i] : '.';
        }
        t[16] = 0;
        break;
    case CPU_TEXT_NAME: return std::strcpy(t, "68000");
    case CPU_TEXT_FAMILY: return std::strcpy(t, "Motorola 68K");
    case CPU_TEXT_VERSION: return std::strcpy(t, "2.1");
    case CPU_TEXT_SOURCE: return std::strcpy(t, ".\\cpu\\m68000\\m68kzolt");
    case CPU_TEXT_CREDITS: return std::strcpy(t, "68000 interpreter of the dravenlok project");
    case CPU_TEXT_REGISTER_LAYOUT: {
        int i = 0;
        const unsigned char head[] = {1, 2, 0xff, 4, 3, 0xff};
        for (unsigned char b : head) t[i++] = static_cast<char>(b);
        for (int r = 0; r < 8; r++) {
            t[i++] = static_cast<char>(8 + r);
            t[i++] = static_cast<char>(16 + r);
            // The 0xff goes between the pairs but not after the last, which the zero ends; the
            // list takes 30 of the 48 bytes.
            if (r < 7) t[i++] = static_cast<char>(0xff);
        }
        t[i] = 0;
        break;
    }
    case CPU_TEXT_WINDOW_LAYOUT: {
        const unsigned char layout[20] = {48, 0, 32, 13, 0, 0, 47, 13, 0, 14, 47, 8, 48, 14, 32, 8, 0, 23, 80, 1};
        // The layout contains zero bytes, so it is copied by size and its reader cannot treat it
        // as a string.
        std::memcpy(t, layout, sizeof layout);
        break;
    }
    default:
        if (selector >= 8 && selector <= 15) std::snprintf(t, n, "D%d :%08X", selector - 8, c->d[selector - 8]);
        else if (selector >= 16 && selector <= 23) std::snprintf(t, n, "A%d :%08X", selector - 16, c->a[selector - 16]);
        break;
    }
    return t;
}

// The buffer must have room for 8 bytes. Only the opcode word is shown, and the length returned is
// 2 whatever operands follow.
int m68k_show_opcode(char *buffer, uint32_t address) {
    address &= M68K_ADDRESS_MASK;
    m68k_check_opcode_base(address);
    std::snprintf(buffer, 8, "$%04X", m68k_opcode_word(address));
    return 2;
}
