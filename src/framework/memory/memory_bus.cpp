// The bus access functions: the 24-bit big-endian bus, the 16-bit byte bus, ports,
// and moving the opcode base after a jump.
#include <cstdint>

#include "memory/memory.h"

// 24-bit bus memory holds host-order words: the byte at address a lies at offset a ^ 1.

int read_byte_bus24(uint32_t address) {
    uint32_t a = address & 0xffffff;
    uint8_t h = read_handler_bus24(a);
    if (h <= HANDLER_BANK16) return active_memory.bank_base[h][(a ^ 1) - active_memory.read_start[h]];
    int w = active_memory.read_fn[h]((a & ~1u) - active_memory.read_start[h]);
    return (a & 1 ? w : w >> 8) & 0xff;
}

// Odd addresses split into bytes; kept apart so the word path needs no stack frame.
[[gnu::noinline]] static int read_word_odd(uint32_t a) {
    return (read_byte_bus24(a) << 8) | (read_byte_bus24(a + 1) & 0xff);
}

int read_word_bus24(uint32_t address) {
    uint32_t a = address & 0xffffff;
    if (a & 1) return read_word_odd(a);
    uint8_t h = read_handler_bus24(a);
    if (h <= HANDLER_BANK16) {
        uint16_t w;
        std::memcpy(&w, active_memory.bank_base[h] + (a - active_memory.read_start[h]), 2);
        return w;
    }
    return active_memory.read_fn[h](a - active_memory.read_start[h]);
}

static uint32_t read_half(uint32_t a, uint8_t h) {
    if (h <= HANDLER_BANK16) {
        uint16_t w;
        std::memcpy(&w, active_memory.bank_base[h] + (a - active_memory.read_start[h]), 2);
        return w;
    }
    return static_cast<uint32_t>(active_memory.read_fn[h](a - active_memory.read_start[h])) & 0xffff;
}

uint32_t read_long_bus24(uint32_t address) {
    uint32_t a = address & 0xffffff;
    if (a & 1) {
        uint32_t high = static_cast<uint32_t>(read_byte_bus24(a)) << 24;
        // A handler's bits above its word must not reach the top byte.
        uint32_t middle = (static_cast<uint32_t>(read_word_bus24(a + 1)) & 0xffff) << 8;
        return high | middle | (static_cast<uint32_t>(read_byte_bus24(a + 3)) & 0xff);
    }
    uint32_t b = (a + 2) & 0xffffff;
    uint8_t h1 = read_handler_bus24(a), h2 = read_handler_bus24(b);
    uint32_t hi = read_half(a, h1);
    return hi << 16 | read_half(b, h2);
}

void write_byte_bus24(uint32_t address, uint32_t data) {
    uint32_t a = address & 0xffffff;
    uint8_t h = write_handler_bus24(a);
    if (h <= HANDLER_BANK16) {
        active_memory.bank_base[h][(a ^ 1) - active_memory.write_start[h]] = static_cast<uint8_t>(data);
        return;
    }
    // The high half tells the handler which lane of the old word to keep.
    uint32_t v = a & 1 ? (data & 0xff) | 0xff000000u : ((data & 0xff) << 8) | 0x00ff0000u;
    active_memory.write_fn[h]((a & ~1u) - active_memory.write_start[h], v);
}

[[gnu::noinline]] static void write_word_odd(uint32_t a, uint32_t data) {
    write_byte_bus24(a, data >> 8);
    write_byte_bus24(a + 1, data & 0xff);
}

void write_word_bus24(uint32_t address, uint32_t data) {
    uint32_t a = address & 0xffffff;
    if (a & 1) return write_word_odd(a, data);
    uint8_t h = write_handler_bus24(a);
    if (h <= HANDLER_BANK16) {
        uint16_t w = static_cast<uint16_t>(data);
        std::memcpy(active_memory.bank_base[h] + (a - active_memory.write_start[h]), &w, 2);
        return;
    }
    active_memory.write_fn[h](a - active_memory.write_start[h], data & 0xffff);
}

static void write_half(uint32_t a, uint8_t h, uint32_t data) {
    if (h <= HANDLER_BANK16) {
        uint16_t w = static_cast<uint16_t>(data);
        std::memcpy(active_memory.bank_base[h] + (a - active_memory.write_start[h]), &w, 2);
        return;
    }
    active_memory.write_fn[h](a - active_memory.write_start[h], data & 0xffff);
}

void write_long_bus24(uint32_t address, uint32_t data) {
    uint32_t a = address & 0xffffff;
    if (a & 1) {
        write_byte_bus24(a, data >> 24);
        write_word_bus24(a + 1, (data >> 8) & 0xffff);
        write_byte_bus24(a + 3, data & 0xff);
        return;
    }
    uint32_t b = (a + 2) & 0xffffff;
    uint8_t h1 = write_handler_bus24(a), h2 = write_handler_bus24(b);
    write_half(a, h1, data >> 16);
    write_half(b, h2, data);
}

// The opcode base keeps its distance from the operand base; the operand base is put
// where address 0 would lie in the memory or bank that holds pc.
static void retarget(uint8_t h) {
    // The window holds pages of the recorded handler; it stays while that stays, a bank
    // switch moving only the base.
    if (h != active_memory.opcode_handler) active_memory.fetch_end = 0;
    active_memory.opcode_handler = h;
    if (h > HANDLER_BANK16) return;
    intptr_t base = reinterpret_cast<intptr_t>(active_memory.bank_base[h]) - active_memory.read_start[h];
    intptr_t moved = base - reinterpret_cast<intptr_t>(active_memory.operand_base);
    active_memory.opcode_base = reinterpret_cast<uint8_t *>(reinterpret_cast<intptr_t>(active_memory.opcode_base) + moved);
    active_memory.operand_base = reinterpret_cast<uint8_t *>(base);
}

// A hook result of -1 leaves the bases alone; any other result is the pc to use.
static bool hooked_pc(uint32_t &pc) {
    if (!current_opcode_page_hook) return true;
    int result = current_opcode_page_hook(pc);
    if (result == -1) return false;
    pc = static_cast<uint32_t>(result);
    return true;
}

void retarget_code_fetch_bus24(uint32_t pc) {
    if (!hooked_pc(pc)) return;
    retarget(read_handler_bus24(pc & 0xffffff));
}

// The 16-bit bus has sixteen address lines.

int read_byte_bus16(uint32_t address) {
    uint32_t a = address & 0xffff;
    uint8_t h = read_handler_bus16(a);
    if (h == HANDLER_REGION) return active_memory.bank_base[0][a];
    return active_memory.read_fn[h](a - active_memory.read_start[h]);
}

void write_byte_bus16(uint32_t address, uint32_t data) {
    uint32_t a = address & 0xffff;
    uint8_t h = write_handler_bus16(a);
    if (h == HANDLER_REGION) {
        active_memory.bank_base[0][a] = static_cast<uint8_t>(data);
        return;
    }
    active_memory.write_fn[h](a - active_memory.write_start[h], data);
}

void retarget_code_fetch_bus16(uint32_t pc) {
    if (!hooked_pc(pc)) return;
    retarget(read_handler_bus16(pc & 0xffff));
}

// The run of whole pages of handler h from a's page on, back to where the run
// starts; nothing when a's page is split. Past 0xffff pc wraps to 0, which such a
// window must not take for its own unless it starts there.
static void open_fetch_window(uint32_t a, uint8_t h) {
    const uint8_t *table = active_memory.read_table;
    uint32_t first = a >> 4, last = a >> 4;
    active_memory.fetch_end = 0;
    if (table[first] != h) return;
    while (first > 0 && table[first - 1] == h) first--;
    while (last < 0xfff && table[last + 1] == h) last++;
    uint32_t end = (last + 1) << 4;
    if (end == 0x10000 && first > 0) end = 0xffff;
    active_memory.fetch_first = first << 4;
    if (a < end) active_memory.fetch_end = end;
}

uint8_t read_code_byte_bus16(uint32_t address, bool opcode) {
    uint32_t a = address & 0xffff;
    uint8_t h = read_handler_bus16(a);
    if (h > HANDLER_BANK16) return static_cast<uint8_t>(active_memory.read_fn[h](a - active_memory.read_start[h]));
    const uint8_t *memory = active_memory.bank_base[h] + (a - active_memory.read_start[h]);
    if (opcode) memory += active_memory.opcode_base - active_memory.operand_base;
    return *memory;
}

uint8_t fetch_code_byte_bus16(uint32_t address, bool opcode) {
    uint32_t a = address & 0xffff;
    uint8_t h = read_handler_bus16(a);
    if (h > HANDLER_BANK16) return read_code_byte_bus16(a, opcode);
    if (h != active_memory.opcode_handler) retarget_code_fetch_bus16(a);
    if (h != active_memory.opcode_handler) return read_code_byte_bus16(a, opcode);  // the hook kept the bases
    open_fetch_window(a, h);
    return (opcode ? active_memory.opcode_base : active_memory.operand_base)[a];
}

// Ports: the first entry of the current CPU's map that holds the masked port decides.

int read_port(uint32_t port) {
    const PortRange *r = active_memory.port_read_map;
    if (!r) return 0;
    port &= active_memory.port_mask;
    for (; r->first != MAP_END; r++)
        if (r->first <= port && port <= r->last) return r->read ? r->read(port - r->first) : 0;
    return 0;
}

void write_port(uint32_t port, uint32_t data) {
    const PortRange *r = active_memory.port_write_map;
    if (!r) return;
    port &= active_memory.port_mask;
    for (; r->first != MAP_END; r++) {
        if (r->first <= port && port <= r->last) {
            if (r->write) r->write(port - r->first, data);
            return;
        }
    }
}
