// Turning each CPU's memory maps into its lookup tables, and switching between CPUs.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "machine/cpuexec.h"
#include "machine/cpuintrf.h"
#include "machine/driver.h"
#include "memory/memory.h"
#include "platform/entry.h"
#include "rom/romload.h"

// Turns the address maps of each CPU into byte tables that give a handler number for any address.
// build_memory_lookup_tables allocates memory for ranges past the regions, fills one context per
// CPU, then paints the map ranges into that CPU's read and write tables through fill_lookup_range.
// The tables belong to a CPU, but handler numbers, start addresses, bank bases and sub-tables are
// shared by all CPUs and are handed out until the next build. load_cpu_memory_context copies one
// context into active_memory, which the bus functions use. The attach functions paint further
// ranges over finished tables, so they need a completed build.
ActiveMemoryMap active_memory;
uint32_t bank_read_start[17];
uint32_t bank_write_start[17];
int (*current_opcode_page_hook)(uint32_t pc);

// Does nothing without a log file. The newline is added here, so formats carry none, and the flush
// gets the message to disk even if the program dies right after.
static void log_memory_error(const char *format, ...) {
    if (!log_file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log_file, format, args);
    va_end(args);
    std::fputc('\n', log_file);
    std::fflush(log_file);
}

// --- the fixed handler functions ----------------------------------------------

template <int N>
static int read_bank_byte(uint32_t offset) {
    // A handler receives only an offset, so the bank number has to be part of the function itself,
    // which gives one instance per bank. The base is read on each call, so moving a bank needs no
    // change to the tables.
    return active_memory.bank_base[N][offset];
}
template <int N>
static void write_bank_byte(uint32_t offset, uint32_t data) {
    active_memory.bank_base[N][offset] = static_cast<uint8_t>(data);
}

static int read_nothing(uint32_t) { return 0; }
static void write_nothing(uint32_t, uint32_t) {}

// Machines of at most 20 address bits see their region behind unmapped addresses;
// nothing beyond the region is reached.
static int read_unmapped_byte(uint32_t offset) {
    // The unmapped handler's start stays 0, so the offset is the full address. A CPU without a
    // region has region_size 0, and then the test also keeps its null base from being used.
    return offset < active_memory.region_size ? active_memory.bank_base[0][offset] : 0;
}
static void write_unmapped_byte(uint32_t offset, uint32_t data) {
    if (offset < active_memory.region_size) active_memory.bank_base[0][offset] = static_cast<uint8_t>(data);
}

// The build keeps these ranges inside the region, and the opcode copy lies at the
// same distance from the region as the opcode base from the operand base.
static void write_ram_with_opcode_copy(uint32_t offset, uint32_t data) {
    // The distance is taken through integers because C++ defines pointer subtraction only within
    // one array, and the opcode copy may be a separate block. While both bases are equal, as the
    // build sets them, the distance is 0 and both stores hit the same byte.
    intptr_t copy = reinterpret_cast<intptr_t>(active_memory.opcode_base) -
                    reinterpret_cast<intptr_t>(active_memory.operand_base);
    uint8_t *region = active_memory.bank_base[0];
    *reinterpret_cast<uint8_t *>(reinterpret_cast<intptr_t>(region) + copy + offset) = static_cast<uint8_t>(data);
    region[offset] = static_cast<uint8_t>(data);
}

// Expands over 0 to 15 and installs banks 1 to 16. Number 0 is the region and is set by the
// caller.
template <int... N>
static void install_bank_handlers(std::integer_sequence<int, N...>) {
    ((active_memory.read_fn[N + 1] = read_bank_byte<N + 1>), ...);
    ((active_memory.write_fn[N + 1] = write_bank_byte<N + 1>), ...);
}

// Fills all 64 slots with the do-nothing pair first, so that a slot nobody claims can still be
// called. HANDLER_NOTHING and HANDLER_ROM rely on this: they are not set again below, so writes to
// ROM are dropped.
static void install_fixed_handlers(bool wide_machine) {
    for (int h = 0; h < 64; h++) {
        active_memory.read_fn[h] = read_nothing;
        active_memory.write_fn[h] = write_nothing;
    }
    active_memory.read_fn[HANDLER_REGION] = read_bank_byte<0>;
    active_memory.write_fn[HANDLER_REGION] = write_bank_byte<0>;
    install_bank_handlers(std::make_integer_sequence<int, 16>{});
    // On a wide machine the unmapped slot keeps the do-nothing pair. The function arrays are
    // shared, so one CPU with more than 20 address bits decides this for all of them.
    if (!wide_machine) {
        active_memory.read_fn[HANDLER_UNMAPPED] = read_unmapped_byte;
        active_memory.write_fn[HANDLER_UNMAPPED] = write_unmapped_byte;
    }
    active_memory.write_fn[HANDLER_RAM_OPCODE_COPY] = write_ram_with_opcode_copy;
}

// --- classifying map entries --------------------------------------------------

constexpr int ACCESS_FUNCTION = -1;
// Both markers are negative and so cannot be mistaken for a handler number, which runs from 0 to
// 63.
constexpr int ACCESS_INVALID = -2;

// Maps -10 to bank 1 and -25 to bank 16. The result 0 means that the code is no bank, which lets
// callers test and use it in one step.
static int bank_of_code(int code) { return code <= -10 && code >= -25 ? -code - 9 : 0; }

// RAM and ROM read alike, straight from the region. RamOpcodeCopy has no meaning for reads and
// comes out as invalid.
static int read_access_handler(const ReadAccess &access) {
    if (access.is_function()) return ACCESS_FUNCTION;
    int code = static_cast<int>(access.code);
    if (code == 0) return HANDLER_NOTHING;
    if (code == -1 || code == -2) return HANDLER_REGION;
    if (int bank = bank_of_code(code)) return bank;
    return ACCESS_INVALID;
}

// Unlike for reads, ROM gets a number of its own here, since its writes must not reach the region.
static int write_access_handler(const WriteAccess &access) {
    if (access.is_function()) return ACCESS_FUNCTION;
    int code = static_cast<int>(access.code);
    if (code == 0) return HANDLER_NOTHING;
    if (code == -1) return HANDLER_REGION;
    if (code == -2) return HANDLER_ROM;
    if (code == -3) return HANDLER_RAM_OPCODE_COPY;
    if (int bank = bank_of_code(code)) return bank;
    return ACCESS_INVALID;
}

// Handlers that reach the region directly must stay inside it.
static bool region_holds(int cpu, int handler, uint32_t first, uint32_t last, const char *direction) {
    // Banks, functions, ROM writes and ignored ranges do not index the region by address, so they
    // may lie anywhere.
    if (handler != HANDLER_REGION && handler != HANDLER_RAM_OPCODE_COPY) return true;
    const CpuMemoryContext &ctx = machine_state.cpu_memory[cpu];
    // The last address is inclusive: a region of 0x10000 bytes accepts a range up to 0xffff and
    // refuses one up to 0x10000. The fast paths check no bounds, so this is where an overrun is
    // stopped.
    if (ctx.region_base && first <= last && last < ctx.region_size) return true;
    log_memory_error("memory: CPU %d %s range %08x-%08x lies beyond its 0x%x-byte region", cpu, direction, first,
                     last, ctx.region_size);
    return false;
}

// Finds the memory behind one address, or null if there is none. Extra blocks come before the
// region because a block may begin inside it: a range 0xf000-0x10fff over a 0x10000-byte region
// gets one block from 0xf000, and its memory must be contiguous.
static uint8_t *backing_memory(int cpu, uint32_t first) {
    const uint32_t kind = REGION_CPU1 + cpu;
    for (const ExtraBlock &b : active_memory.extra_blocks) {
        // Blocks are stored without gaps, so the first empty one ends the list.
        if (!b.memory) break;
        if (b.region_kind == kind && first >= b.start && first <= b.end) return b.memory + (first - b.start);
    }
    const CpuMemoryContext &ctx = machine_state.cpu_memory[cpu];
    return ctx.region_base && first < ctx.region_size ? ctx.region_base + first : nullptr;
}

// --- filling the tables -------------------------------------------------------

int fill_lookup_range(int cpu, uint8_t *table, uint32_t first, uint32_t last, uint8_t handler,
                      uint8_t (*subtables)[256], int *used) {
    if (first > last) return 1;
    const uint32_t shift = active_memory.level_shift[cpu][0];
    const uint32_t mask1 = active_memory.level_mask[cpu][0], mask2 = active_memory.level_mask[cpu][1];
    // 64-bit values keep l + 1 from wrapping to 0 when the range ends at 0xffffffff.
    const uint64_t f = first, l = last, entries = uint64_t{mask1} + 1;
    // Pages wholly inside the range.
    const int64_t a = f == 0 ? 0 : static_cast<int64_t>(((f - 1) >> shift) + 1);
    // a is the first page wholly inside the range and b the last. With a shift of 4, the range
    // 0x18-0x45 gives a = 2 and b = 3, while pages 1 and 4 are covered in part. A range within a
    // single page, such as 0x12-0x15, gives a = 2 and b = 0, so no whole page is filled.
    const int64_t b = static_cast<int64_t>((l + 1) >> shift) - 1;
    if (a <= b && static_cast<uint64_t>(b - a + 1) >= entries) {
        std::memset(table, handler, entries);  // covers every page of the table
        return 1;
    }
    // An end is partial when its own page is not among the whole pages. For 0x18-0x45 the low page
    // is 1, not 2, and the high page is 4, not 3, so both ends need a sub-table.
    const bool low = static_cast<int64_t>(f >> shift) != a;
    const bool high = static_cast<int64_t>(l >> shift) != b;
    const uint32_t low_entry = static_cast<uint32_t>(f >> shift) & mask1;
    const uint32_t high_entry = static_cast<uint32_t>(l >> shift) & mask1;

    // Counts the new sub-tables before anything is written, because a refused range must leave the
    // table untouched. A page that already has a sub-table costs nothing, and two ends in the same
    // page share one.
    int needed = 0;
    if (low && table[low_entry] < HANDLER_SUBTABLE) needed++;
    if (high && table[high_entry] < HANDLER_SUBTABLE && !(low && high_entry == low_entry)) needed++;
    if (*used + needed > MAX_SUBTABLES) return 0;

    if (a <= b) {
        uint32_t from = static_cast<uint32_t>(a) & mask1, to = static_cast<uint32_t>(b) & mask1;
        if (from <= to) {
            std::memset(table + from, handler, to - from + 1);
        } else {  // wraps past the top of the table
            std::memset(table + from, handler, mask1 - from + 1);
            std::memset(table, handler, to + 1);
        }
    }

    // Gives the sub-table of a page, making one if needed. A new one starts filled with the page's
    // old handler, so addresses outside the range keep their behaviour. That old value is below
    // HANDLER_SUBTABLE, so a sub-table holds final handler numbers and a lookup takes two steps at
    // most.
    auto subtable_of = [&](uint32_t entry) {
        uint8_t e = table[entry];
        if (e >= HANDLER_SUBTABLE) return subtables[e - HANDLER_SUBTABLE];
        int k = (*used)++;
        std::memset(subtables[k], e, 256);
        table[entry] = static_cast<uint8_t>(HANDLER_SUBTABLE + k);
        return subtables[k];
    };
    uint8_t *low_table = low ? subtable_of(low_entry) : nullptr;
    uint8_t *high_table = high ? subtable_of(high_entry) : nullptr;
    if (!low && !high) return 1;

    const uint32_t lo = first & mask2, hi = last & mask2;
    // Both ends lie in one page, so a single stretch is filled: 0x12-0x15 sets entries 2 to 5.
    // Otherwise the low page is filled to its end and the high page from its start; 0x18-0x45 sets
    // entries 8-15 of page 1 and 0-5 of page 4.
    if ((first | mask2) == (last | mask2)) {
        std::memset((low_table ? low_table : high_table) + lo, handler, hi - lo + 1);
    } else {
        if (low_table) std::memset(low_table + lo, handler, mask2 - lo + 1);
        if (high_table) std::memset(high_table, handler, hi + 1);
    }
    return 1;
}

// --- extra blocks ---------------------------------------------------------------

template <class Visit>
static void for_each_range(const CpuSetup &setup, Visit visit) {
    // Visits the read ranges and then the write ranges, without looking at their access. Either
    // map may be null, and an entry whose first is MAP_END ends a map and is not visited.
    if (setup.read_ranges)
        for (const ReadRange *r = setup.read_ranges; r->first != MAP_END; r++) visit(r->first, r->last);
    if (setup.write_ranges)
        for (const WriteRange *r = setup.write_ranges; r->first != MAP_END; r++) visit(r->first, r->last);
}

// Gives zeroed memory to ranges that end past their CPU's region. With a 0x10000-byte region, the
// ranges 0x10000-0x107ff and 0x10800-0x10fff grow into one block of 0x1000 bytes. Without a game
// or a ROM list it succeeds and allocates nothing.
int allocate_extra_blocks() {
    if (!machine_state.game || !machine_state.game->rom_list) return 1;
    int count = 0;
    while (count < MAX_EXTRA_BLOCKS && active_memory.extra_blocks[count].memory) count++;
    for (int c = 0; c < cpu_count; c++) {
        const CpuSetup &setup = current_setup->cpus[c];
        // Addresses compare as signed values.
        int64_t limit = static_cast<int32_t>(region_size_of(REGION_CPU1 + c));
        // Each pass takes the lowest range that still ends at or past the limit. The new limit
        // lies beyond that range's last byte, so the limit rises with each block and the loop
        // ends.
        for (;;) {
            bool found = false;
            int64_t lowest = 0;
            for_each_range(setup, [&](uint32_t first, uint32_t last) {
                int64_t f = static_cast<int32_t>(first), l = static_cast<int32_t>(last);
                if (l >= limit && (!found || f < lowest)) {
                    lowest = f;
                    found = true;
                }
            });
            if (!found) break;
            // Grow the block over every range that reaches its first byte past the end.
            int64_t end = lowest;
            // Repeats until a whole pass adds nothing, since the maps need not be sorted and a
            // later range may let an earlier one join. A range that starts exactly at end also
            // joins, so adjacent ranges share a block.
            for (bool grew = true; grew;) {
                grew = false;
                for_each_range(setup, [&](uint32_t first, uint32_t last) {
                    int64_t f = static_cast<int32_t>(first), l = static_cast<int32_t>(last);
                    if (f <= end && l >= end) {
                        end = l + 1;
                        grew = true;
                    }
                });
            }
            if (count == MAX_EXTRA_BLOCKS) {
                log_memory_error("memory: CPU %d needs more than %d extra memory blocks", c, MAX_EXTRA_BLOCKS);
                return 0;
            }
            uint8_t *memory = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(end - lowest), 1));
            if (!memory) return 0;
            // The end is stored inclusive, as backing_memory expects, while the loop above uses
            // the address one past it.
            active_memory.extra_blocks[count++] = {static_cast<uint32_t>(lowest), static_cast<uint32_t>(end - 1),
                                                   REGION_CPU1 + c, memory};
            limit = end;
        }
    }
    return 1;
}

// --- building -----------------------------------------------------------------

static PortRange *copy_port_map(const PortRange *map, uint32_t *bytes) {
    static const PortRange empty[] = {{MAP_END, 0, nullptr, nullptr}};
    if (!map) map = empty;
    size_t n = 1;
    while (map[n - 1].first != MAP_END) n++;
    auto *copy = static_cast<PortRange *>(std::malloc(n * sizeof(PortRange)));
    if (copy) std::memcpy(copy, map, n * sizeof(PortRange));
    *bytes = copy ? static_cast<uint32_t>(n * sizeof(PortRange)) : 0;
    return copy;
}

// The handler number of a function entry: a new one, or -1 when none is left.
static int new_function_number(int *next) {
    if (*next > HANDLER_LAST_FUNCTION) return -1;
    return (*next)++;
}

// Paints the read map of one CPU into its table. Each function entry takes a number of its own,
// even for a repeated function, because the start address is kept per number.
static bool install_read_map(int c, const ReadRange *map) {
    if (!map) return true;
    const uint32_t ignored = cpu_run_state[c].core->ignored_low_bits;
    CpuMemoryContext &ctx = machine_state.cpu_memory[c];
    int n = 0;
    while (map[n].first != MAP_END) n++;
    for (int i = n - 1; i >= 0; i--) {  // last first, so the earlier entry wins
        const ReadRange &r = map[i];
        int h = read_access_handler(r.access);
        if (h == ACCESS_INVALID) {
            log_memory_error("memory: CPU %d read range %08x-%08x has the invalid code %d", c, r.first, r.last,
                             static_cast<int>(r.access.code));
            return false;
        }
        if (h == ACCESS_FUNCTION) {
            h = new_function_number(&active_memory.next_read_handler);
            if (h < 0) {
                log_memory_error("memory: more than %d read handler functions",
                                 HANDLER_LAST_FUNCTION - HANDLER_FIRST_FUNCTION + 1);
                return false;
            }
            active_memory.read_fn[h] = r.access.fn;
            active_memory.read_start[h] = r.first;
        } else if (h >= HANDLER_BANK1 && h <= HANDLER_BANK16) {
            // A bank begins on the memory behind its range, or on null if there is none.
            bank_read_start[h] = active_memory.read_start[h] = r.first;
            active_memory.bank_base[h] = backing_memory(c, r.first);
        } else if (!region_holds(c, h, r.first, r.last, "read")) {
            return false;
        }
        // The table is indexed without the address bits the core ignores. With 1 ignored bit and 8
        // sub-table bits, address 0xff8000 becomes index 0x7fc000 and page 0x7fc0, the same as the
        // address shifted right by 9.
        if (!fill_lookup_range(c, ctx.read_table, r.first >> ignored, r.last >> ignored, static_cast<uint8_t>(h),
                               active_memory.read_subtables, &active_memory.read_subtables_used)) {
            log_memory_error("memory: CPU %d read range %08x-%08x needs more than %d sub-tables", c, r.first, r.last,
                             MAX_SUBTABLES);
            return false;
        }
    }
    return true;
}

// Works like install_read_map, with its own numbers, start addresses and sub-tables. The order is
// also last to first, so the earlier of two overlapping entries wins.
static bool install_write_map(int c, const WriteRange *map) {
    if (!map) return true;
    const uint32_t ignored = cpu_run_state[c].core->ignored_low_bits;
    CpuMemoryContext &ctx = machine_state.cpu_memory[c];
    int n = 0;
    while (map[n].first != MAP_END) n++;
    for (int i = n - 1; i >= 0; i--) {
        const WriteRange &r = map[i];
        int h = write_access_handler(r.access);
        if (h == ACCESS_INVALID) {
            log_memory_error("memory: CPU %d write range %08x-%08x has the invalid code %d", c, r.first, r.last,
                             static_cast<int>(r.access.code));
            return false;
        }
        if (h == ACCESS_FUNCTION) {
            h = new_function_number(&active_memory.next_write_handler);
            if (h < 0) {
                log_memory_error("memory: more than %d write handler functions",
                                 HANDLER_LAST_FUNCTION - HANDLER_FIRST_FUNCTION + 1);
                return false;
            }
            active_memory.write_fn[h] = r.access.fn;
            active_memory.write_start[h] = r.first;
        } else if (h >= HANDLER_BANK1 && h <= HANDLER_BANK16) {
            bank_write_start[h] = active_memory.write_start[h] = r.first;
            // Reads and writes of a bank share one base. The write map is installed after the read
            // map, so its range sets the base if both name the bank.
            active_memory.bank_base[h] = backing_memory(c, r.first);
        } else if (!region_holds(c, h, r.first, r.last, "write")) {
            return false;
        }
        if (!fill_lookup_range(c, ctx.write_table, r.first >> ignored, r.last >> ignored, static_cast<uint8_t>(h),
                               active_memory.write_subtables, &active_memory.write_subtables_used)) {
            log_memory_error("memory: CPU %d write range %08x-%08x needs more than %d sub-tables", c, r.first,
                             r.last, MAX_SUBTABLES);
            return false;
        }
    }
    return true;
}

// Frees whatever the build has allocated so far, so a failed build leaves no partial tables
// behind, and supplies the 0 that the build returns.
static int fail_build() {
    release_memory_tables();
    return 0;
}

// Starts from nothing: old tables, extra blocks and ranges attached since the last build are
// dropped. The first loop fills the contexts and finds out whether the machine is wide; the fixed
// handlers depend on that and must be in place before the second loop adds the map functions.
int build_memory_lookup_tables() {
    release_memory_tables();
    active_memory.read_subtables_used = active_memory.write_subtables_used = 0;
    active_memory.next_read_handler = active_memory.next_write_handler = HANDLER_FIRST_FUNCTION;
    active_memory.opcode_handler = HANDLER_NONE_RECORDED;
    // No pc is below 0, so each fetch takes the slow path until a window is set up again.
    active_memory.fetch_end = 0;
    // The old bases may point into extra blocks that were just freed. Element 0 is set when a CPU
    // is loaded.
    for (int n = 1; n <= 16; n++) active_memory.bank_base[n] = nullptr;

    // Must come before the loops, because backing_memory looks in these blocks for base_out and
    // for the bank bases.
    if (!allocate_extra_blocks()) return fail_build();

    bool wide_machine = false;
    for (int c = 0; c < cpu_count; c++) {
        const CpuSetup &setup = current_setup->cpus[c];
        CpuMemoryContext &ctx = machine_state.cpu_memory[c];
        ctx.opcode_page_hook = nullptr;
        // Opcodes and operands begin in the same memory. A separate opcode base has to be set
        // after the build, which overwrites it here.
        ctx.region_base = ctx.opcode_rom_base = region_base_of(REGION_CPU1 + c);
        ctx.region_size = ctx.region_base ? region_size_of(REGION_CPU1 + c) : 0;
        if (setup.write_ranges) {
            for (const WriteRange *r = setup.write_ranges; r->first != MAP_END; r++) {
                if (r->base_out) *r->base_out = backing_memory(c, r->first);
                // Both ends count, so 0x8000-0x87ff gives 0x800.
                if (r->size_out) *r->size_out = r->last - r->first + 1;
            }
        }
        ctx.port_read_map = copy_port_map(setup.port_in_ranges, &ctx.port_read_bytes);
        ctx.port_write_map = copy_port_map(setup.port_out_ranges, &ctx.port_write_bytes);
        if (!ctx.port_read_map || !ctx.port_write_map) return fail_build();
        // A Z80 decodes 8 port bits unless its setup asks for 16; other kinds keep 16.
        ctx.port_mask = cpu_core_index(setup.cpu_kind) == CPU_Z80 && !(setup.cpu_kind & CPU_16BIT_PORTS) ? 0xff : 0xffff;
        if (cpu_run_state[c].core->address_width > 20) wide_machine = true;
    }

    // The region's start has to stay 0, so that its offsets are plain addresses. The maps store
    // their own starts later, so clearing must come first.
    std::memset(active_memory.read_start, 0, sizeof active_memory.read_start);
    std::memset(active_memory.write_start, 0, sizeof active_memory.write_start);
    install_fixed_handlers(wide_machine);

    for (int c = 0; c < cpu_count; c++) {
        const CpuCore *core = cpu_run_state[c].core;
        CpuMemoryContext &ctx = machine_state.cpu_memory[c];
        // One entry per page: 12 table bits give 4096 pages, and 4 sub-table bits give 16 entries
        // in each, which together cover a 16-bit address.
        const uint32_t entries = 1u << core->table1_bits;
        active_memory.level_mask[c][0] = entries - 1;
        active_memory.level_mask[c][1] = (1u << core->table2_bits) - 1;
        active_memory.level_mask[c][2] = 0;
        active_memory.level_shift[c][0] = core->table2_bits;
        active_memory.level_shift[c][1] = active_memory.level_shift[c][2] = 0;
        ctx.read_table = static_cast<uint8_t *>(std::malloc(entries));
        ctx.write_table = static_cast<uint8_t *>(std::malloc(entries));
        if (!ctx.read_table || !ctx.write_table) return fail_build();
        // Addresses that no range covers keep this value and reach the unmapped handler.
        std::memset(ctx.read_table, HANDLER_UNMAPPED, entries);
        std::memset(ctx.write_table, HANDLER_UNMAPPED, entries);
        const CpuSetup &setup = current_setup->cpus[c];
        if (!install_read_map(c, setup.read_ranges) || !install_write_map(c, setup.write_ranges)) return fail_build();
    }
    return 1;
}

// May be called at any time, also twice in a row: freeing null does nothing, and each freed
// pointer is cleared. It goes through all contexts, not just those of the current CPUs, so a
// change of machine leaves none behind.
void release_memory_tables() {
    for (CpuMemoryContext &ctx : machine_state.cpu_memory) {
        std::free(ctx.read_table);
        std::free(ctx.write_table);
        std::free(ctx.port_read_map);
        std::free(ctx.port_write_map);
        ctx.read_table = ctx.write_table = nullptr;
        ctx.port_read_map = ctx.port_write_map = nullptr;
        ctx.port_read_bytes = ctx.port_write_bytes = 0;
    }
    for (ExtraBlock &b : active_memory.extra_blocks) {
        std::free(b.memory);
        // Clearing the whole entry matters, as a null memory pointer marks the end of the block
        // list.
        b = ExtraBlock{};
    }
    // These are copies of pointers just freed. A CPU has to be loaded again before the bus is
    // used.
    active_memory.read_table = active_memory.write_table = nullptr;
    active_memory.port_read_map = active_memory.port_write_map = nullptr;
}

// Makes one CPU's memory the current one by copying pointers, not tables. Banks, handler functions
// and sub-tables are shared and stay as they are. A number out of range is ignored.
void load_cpu_memory_context(int cpu) {
    if (cpu < 0 || cpu >= MAX_CPUS) return;
    const CpuMemoryContext &ctx = machine_state.cpu_memory[cpu];
    active_memory.read_table = ctx.read_table;
    active_memory.write_table = ctx.write_table;
    active_memory.port_read_map = ctx.port_read_map;
    active_memory.port_write_map = ctx.port_write_map;
    active_memory.port_mask = ctx.port_mask;
    current_opcode_page_hook = ctx.opcode_page_hook;
    active_memory.bank_base[0] = active_memory.operand_base = ctx.region_base;
    active_memory.region_size = ctx.region_size;
    active_memory.opcode_base = ctx.opcode_rom_base;
    // Handler 0 is the region, which matches the bases just set.
    active_memory.opcode_handler = 0;
    active_memory.fetch_end = 0;  // the window was another CPU's
}

// --- installing ranges after the build ------------------------------------------

// The number for a function at `first`: the last one already holding both, else a new one.
template <class Fn>
static int attach_function_number(Fn *fns, uint32_t *starts, int *next, Fn fn, uint32_t first) {
    // A number is reused only if the start matches too, since offsets are counted from it: one
    // function at 0x4000 and at 0x6000 needs two numbers. Attaching the same pair again uses up
    // none.
    int found = -1;
    for (int n = 0; n < 64; n++)
        if (fns[n] == fn && starts[n] == first) found = n;
    if (found >= 0) return found;
    int h = new_function_number(next);
    if (h >= 0) {
        fns[h] = fn;
        starts[h] = first;
    }
    return h;
}

// Checks the handler number and paints the range. On failure it logs the reason and leaves the
// table as it was.
static void attach_fill(int cpu, bool reading, uint32_t first, uint32_t last, int h) {
    const char *direction = reading ? "read" : "write";
    if (h == ACCESS_INVALID) {
        log_memory_error("memory: CPU %d %s range %08x-%08x has an invalid code", cpu, direction, first, last);
        return;
    }
    // The callers have already replaced ACCESS_FUNCTION by a number, so -1 can only mean here that
    // the numbers have run out.
    if (h < 0) {
        log_memory_error("memory: no %s handler number left for CPU %d range %08x-%08x", direction, cpu, first, last);
        return;
    }
    if (!region_holds(cpu, h, first, last, direction)) return;
    CpuMemoryContext &ctx = machine_state.cpu_memory[cpu];
    const uint32_t ignored = cpu_run_state[cpu].core->ignored_low_bits;
    bool filled = reading ? fill_lookup_range(cpu, ctx.read_table, first >> ignored, last >> ignored,
                                              static_cast<uint8_t>(h), active_memory.read_subtables,
                                              &active_memory.read_subtables_used)
                          : fill_lookup_range(cpu, ctx.write_table, first >> ignored, last >> ignored,
                                              static_cast<uint8_t>(h), active_memory.write_subtables,
                                              &active_memory.write_subtables_used);
    if (!filled)
        log_memory_error("memory: CPU %d %s range %08x-%08x needs more than %d sub-tables", cpu, direction, first,
                         last, MAX_SUBTABLES);
    else if (reading)
        active_memory.fetch_end = 0;  // its pages may lie in the window
}

// The table exists only between a build and the next release, so this also refuses calls made too
// early or too late.
static bool attachable(int cpu, bool reading) {
    if (cpu < 0 || cpu >= cpu_count) return false;
    const CpuMemoryContext &ctx = machine_state.cpu_memory[cpu];
    return reading ? ctx.read_table != nullptr : ctx.write_table != nullptr;
}

// Paints a range over the finished read table, so here the latest call wins. The result is the
// memory behind first, or null; it does not tell whether the range was installed, which only the
// log shows.
uint8_t *attach_read_range(int cpu, uint32_t first, uint32_t last, ReadAccess access) {
    if (!attachable(cpu, true)) return nullptr;
    int h = read_access_handler(access);
    if (h == ACCESS_FUNCTION)
        h = attach_function_number(active_memory.read_fn, active_memory.read_start, &active_memory.next_read_handler,
                                   access.fn, first);
    attach_fill(cpu, true, first, last, h);
    return backing_memory(cpu, first);
}

// The counterpart for writes, with the same meaning of the result. It leaves the code fetch window
// open, as only a changed read table closes it.
uint8_t *attach_write_range(int cpu, uint32_t first, uint32_t last, WriteAccess access) {
    if (!attachable(cpu, false)) return nullptr;
    int h = write_access_handler(access);
    if (h == ACCESS_FUNCTION)
        h = attach_function_number(active_memory.write_fn, active_memory.write_start,
                                   &active_memory.next_write_handler, access.fn, first);
    attach_fill(cpu, false, first, last, h);
    return backing_memory(cpu, first);
}
