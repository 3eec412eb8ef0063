// Memory maps, the lookup tables built from them, and the bus access functions.
#pragma once
#include <cstdint>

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
    uint8_t *write_table;
    uint32_t write_start[64];
    ExtraBlock extra_blocks[MAX_EXTRA_BLOCKS];
    uint8_t read_subtables[MAX_SUBTABLES][256];
    uint8_t write_subtables[MAX_SUBTABLES][256];
    int read_subtables_used, write_subtables_used;
    int next_read_handler, next_write_handler;
    uint32_t level_shift[MAX_CPUS][3];
};

extern ActiveMemoryMap active_memory;
extern uint32_t bank_read_start[16];
extern uint32_t bank_write_start[16];

// Building and switching the tables.
int build_memory_lookup_tables();  // nonzero on success
void release_memory_tables();
void load_cpu_memory_context(int cpu);
uint8_t *attach_read_range(int cpu, uint32_t first, uint32_t last, ReadAccess access);
uint8_t *attach_write_range(int cpu, uint32_t first, uint32_t last, WriteAccess access);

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

// Port access through the current CPU's port map copies.
int read_port(uint32_t port);
void write_port(uint32_t port, uint32_t data);
