// memory/: memory maps, the lookup tables built from them and the bus functions.
#pragma once
#include <cstdint>
#include <cstring>

constexpr int MAX_CPUS = 8;

using ReadHandler = int (*)(uint32_t offset);
using WriteHandler = void (*)(uint32_t offset, uint32_t data);
using PortReadHandler = int (*)(uint32_t offset);
using PortWriteHandler = void (*)(uint32_t offset, uint32_t data);

// MapHandlerCode: the special values of a map entry's access word.
enum class MapHandlerCode : int32_t {
    Nothing = 0,
    Ram = -1,
    Rom = -2,
    RamOpcodeCopy = -3,  // write maps only
    Bank1 = -10,         // banks 1-16 are -10 to -25
    Bank16 = -25,
};

constexpr MapHandlerCode map_bank(int n) { return static_cast<MapHandlerCode>(-9 - n); }

// A map entry's access: either a special code or a handler function, never both.
template <class Fn>
struct MapAccess {
    Fn fn = nullptr;
    MapHandlerCode code = MapHandlerCode::Nothing;
    constexpr MapAccess() = default;
    constexpr MapAccess(MapHandlerCode c) : code(c) {}
    constexpr MapAccess(Fn f) : fn(f) {}
    constexpr bool is_function() const { return fn != nullptr; }
};
using ReadAccess = MapAccess<ReadHandler>;
using WriteAccess = MapAccess<WriteHandler>;

constexpr uint32_t MAP_END = 0xffffffffu;

struct ReadRange {
    uint32_t first, last;  // inclusive
    ReadAccess access;
};

struct WriteRange {
    uint32_t first, last;
    WriteAccess access;
    uint8_t **base_out;   // receives the memory that backs `first`, or null
    uint32_t *size_out;   // receives last - first + 1, or null
};

struct PortRange {
    uint32_t first, last;
    PortReadHandler read;    // set in port read maps
    PortWriteHandler write;  // set in port write maps
};

// MemoryHandlerNumber: one byte per lookup-table entry.
enum MemoryHandlerNumber : uint8_t {
    HANDLER_REGION = 0,
    HANDLER_BANK1 = 1,
    HANDLER_BANK16 = 16,
    HANDLER_UNMAPPED = 17,
    HANDLER_NOTHING = 18,
    HANDLER_RAM_OPCODE_COPY = 19,
    HANDLER_ROM = 20,
    HANDLER_FIRST_FUNCTION = 21,
    HANDLER_LAST_FUNCTION = 63,
    HANDLER_SUBTABLE = 64,
    HANDLER_NONE_RECORDED = 255,
};

struct CpuMemoryContext {
    uint8_t *region_base;
    uint32_t port_mask;
    uint32_t port_read_bytes, port_write_bytes;
    uint8_t *read_table, *write_table;
    PortRange *port_read_map, *port_write_map;
    uint8_t *opcode_rom_base;
    int (*opcode_page_hook)(uint32_t pc);
    uint32_t region_size;  // bytes behind region_base
};

struct ExtraBlock {
    uint32_t start, end;
    uint32_t region_kind;
    uint8_t *memory;
};

constexpr int MAX_SUBTABLES = 64;
constexpr int MAX_EXTRA_BLOCKS = 64;

struct ActiveMemoryMap {
    uint8_t *bank_base[17];
    PortRange *port_write_map, *port_read_map;
    ReadHandler read_fn[64];
    uint8_t *read_table;
    uint8_t opcode_handler;
    uint32_t port_mask;
    WriteHandler write_fn[64];
    uint32_t level_mask[MAX_CPUS][3];
    uint8_t *operand_base;
    uint32_t read_start[64];
    uint8_t *opcode_base;
    // Code addresses from fetch_first up to fetch_end lie on whole pages of
    // opcode_handler, so both bases serve them; a code byte anywhere else goes
    // through the bus functions below. fetch_end 0 holds nothing.
    uint32_t fetch_first, fetch_end;
    uint8_t *write_table;
    uint32_t write_start[64];
    ExtraBlock extra_blocks[MAX_EXTRA_BLOCKS];
    uint8_t read_subtables[MAX_SUBTABLES][256];
    uint8_t write_subtables[MAX_SUBTABLES][256];
    int read_subtables_used, write_subtables_used;
    int next_read_handler, next_write_handler;
    uint32_t level_shift[MAX_CPUS][3];
    uint32_t region_size;  // bytes behind bank_base[0]
};

extern ActiveMemoryMap active_memory;
// Indexed by bank number 1-16 like bank_base; element 0 is unused.
extern uint32_t bank_read_start[17];
extern uint32_t bank_write_start[17];
// The current CPU's opcode-page hook, or null.
extern int (*current_opcode_page_hook)(uint32_t pc);

// Building and switching the tables.
int build_memory_lookup_tables();  // nonzero on success
void release_memory_tables();
void load_cpu_memory_context(int cpu);
uint8_t *attach_read_range(int cpu, uint32_t first, uint32_t last, ReadAccess access);
uint8_t *attach_write_range(int cpu, uint32_t first, uint32_t last, WriteAccess access);
// Sets table entries for indices first..last (address >> ignored_low_bits), splitting
// partly covered pages into sub-tables. Returns 0, changing nothing, when the sub-tables
// the range needs are not left.
int fill_lookup_range(int cpu, uint8_t *table, uint32_t first, uint32_t last, uint8_t handler,
                      uint8_t (*subtables)[256], int *used);
int allocate_extra_blocks();  // nonzero on success

// The 24-bit big-endian bus (68000).
int read_byte_bus24(uint32_t address);
int read_word_bus24(uint32_t address);
uint32_t read_long_bus24(uint32_t address);
void write_byte_bus24(uint32_t address, uint32_t data);
void write_word_bus24(uint32_t address, uint32_t data);
void write_long_bus24(uint32_t address, uint32_t data);
void retarget_code_fetch_bus24(uint32_t pc);

// The 16-bit byte bus (Z80 and the dummy core).
int read_byte_bus16(uint32_t address);
void write_byte_bus16(uint32_t address, uint32_t data);
void retarget_code_fetch_bus16(uint32_t pc);
// A fetch at pc outside the fetch window: from a handler through the bus, from memory
// or a bank after moving the bases and the window there as a jump would.
[[gnu::cold]] uint8_t fetch_code_byte_bus16(uint32_t address, bool opcode);
// The code byte at any address, bases and window left as they are.
uint8_t read_code_byte_bus16(uint32_t address, bool opcode);

// Port access through the current CPU's port map copies.
int read_port(uint32_t port);
void write_port(uint32_t port, uint32_t data);

// --- inline paths for the cores ---------------------------------------------
// The final handler number of an address; the address must already be masked to its bus.

inline uint8_t read_handler_bus24(uint32_t a) {
    uint8_t h = active_memory.read_table[a >> 9];
    if (h >= HANDLER_SUBTABLE) h = active_memory.read_subtables[h - HANDLER_SUBTABLE][(a >> 1) & 255];
    return h;
}
inline uint8_t write_handler_bus24(uint32_t a) {
    uint8_t h = active_memory.write_table[a >> 9];
    if (h >= HANDLER_SUBTABLE) h = active_memory.write_subtables[h - HANDLER_SUBTABLE][(a >> 1) & 255];
    return h;
}
inline uint8_t read_handler_bus16(uint32_t a) {
    uint8_t h = active_memory.read_table[a >> 4];
    if (h >= HANDLER_SUBTABLE) h = active_memory.read_subtables[h - HANDLER_SUBTABLE][a & 15];
    return h;
}
inline uint8_t write_handler_bus16(uint32_t a) {
    uint8_t h = active_memory.write_table[a >> 4];
    if (h >= HANDLER_SUBTABLE) h = active_memory.write_subtables[h - HANDLER_SUBTABLE][a & 15];
    return h;
}

// Code bytes on the 16-bit bus. A fetch at pc is a pointer read below fetch_end: pc
// reaches the window only by stepping on from inside it or by a jump, and the core
// refreshes the window after every other change of pc (refresh_opcode_base).
inline uint8_t opcode_byte_bus16(uint32_t pc) {
    if (pc < active_memory.fetch_end) [[likely]]
        return active_memory.opcode_base[pc];
    return fetch_code_byte_bus16(pc, true);
}
inline uint8_t operand_byte_bus16(uint32_t pc) {
    if (pc < active_memory.fetch_end) [[likely]]
        return active_memory.operand_base[pc];
    return fetch_code_byte_bus16(pc, false);
}
// A look at code away from pc: anywhere, moving nothing.
inline uint8_t code_byte_at_bus16(uint32_t a, bool opcode) {
    if (a >= active_memory.fetch_first && a < active_memory.fetch_end)
        return (opcode ? active_memory.opcode_base : active_memory.operand_base)[a];
    return read_code_byte_bus16(a, opcode);
}

// Memory and banks are served here; handlers, odd addresses and the rest go to the
// out-of-line functions, which give the same results.
inline int read_word_bus24_inline(uint32_t address) {
    uint32_t a = address & 0xffffff;
    uint8_t h = read_handler_bus24(a);
    if (h <= HANDLER_BANK16 && !(a & 1)) {
        uint16_t w;
        std::memcpy(&w, active_memory.bank_base[h] + (a - active_memory.read_start[h]), 2);
        return w;
    }
    return read_word_bus24(a);
}
inline void write_word_bus24_inline(uint32_t address, uint32_t data) {
    uint32_t a = address & 0xffffff;
    uint8_t h = write_handler_bus24(a);
    if (h <= HANDLER_BANK16 && !(a & 1)) {
        uint16_t w = static_cast<uint16_t>(data);
        std::memcpy(active_memory.bank_base[h] + (a - active_memory.write_start[h]), &w, 2);
        return;
    }
    write_word_bus24(a, data);
}
inline int read_byte_bus24_inline(uint32_t address) {
    uint32_t a = address & 0xffffff;
    uint8_t h = read_handler_bus24(a);
    if (h <= HANDLER_BANK16) return active_memory.bank_base[h][(a ^ 1) - active_memory.read_start[h]];
    return read_byte_bus24(a);
}
inline void write_byte_bus24_inline(uint32_t address, uint32_t data) {
    uint32_t a = address & 0xffffff;
    uint8_t h = write_handler_bus24(a);
    if (h <= HANDLER_BANK16) {
        active_memory.bank_base[h][(a ^ 1) - active_memory.write_start[h]] = static_cast<uint8_t>(data);
        return;
    }
    write_byte_bus24(a, data);
}
inline uint32_t read_long_bus24_inline(uint32_t address) {
    uint32_t a = address & 0xffffff;
    if (!(a & 1)) {
        uint32_t b = (a + 2) & 0xffffff;
        uint8_t h1 = read_handler_bus24(a), h2 = read_handler_bus24(b);
        if (h1 <= HANDLER_BANK16 && h2 <= HANDLER_BANK16) {
            uint16_t hi, lo;
            std::memcpy(&hi, active_memory.bank_base[h1] + (a - active_memory.read_start[h1]), 2);
            std::memcpy(&lo, active_memory.bank_base[h2] + (b - active_memory.read_start[h2]), 2);
            return static_cast<uint32_t>(hi) << 16 | lo;
        }
    }
    return read_long_bus24(a);
}
inline void write_long_bus24_inline(uint32_t address, uint32_t data) {
    uint32_t a = address & 0xffffff;
    if (!(a & 1)) {
        uint32_t b = (a + 2) & 0xffffff;
        uint8_t h1 = write_handler_bus24(a), h2 = write_handler_bus24(b);
        if (h1 <= HANDLER_BANK16 && h2 <= HANDLER_BANK16) {
            uint16_t hi = static_cast<uint16_t>(data >> 16), lo = static_cast<uint16_t>(data);
            std::memcpy(active_memory.bank_base[h1] + (a - active_memory.write_start[h1]), &hi, 2);
            std::memcpy(active_memory.bank_base[h2] + (b - active_memory.write_start[h2]), &lo, 2);
            return;
        }
    }
    write_long_bus24(a, data);
}
