// Building the lookup tables from memory maps: resolution, extra blocks, ports, failures.
#include <random>
#include <utility>
#include <vector>

#include "machine_fixture.h"

namespace {

// Each N makes a function with an address of its own, and the checks below compare those
// addresses. The result would also tell which function ran: pool_read<3> at offset 0x20 gives
// 0x30020.
template <int N>
int pool_read(uint32_t offset) {
    return N * 0x10000 + static_cast<int>(offset & 0xffff);
}
int last_pool_write;
template <int N>
void pool_write(uint32_t, uint32_t) {
    last_pool_write = N;
}
// The pack expands in order, so element k of the vector is pool_read<k>.
template <int... N>
std::vector<ReadHandler> read_pool(std::integer_sequence<int, N...>) {
    return {pool_read<N>...};
}
template <int... N>
std::vector<WriteHandler> write_pool(std::integer_sequence<int, N...>) {
    return {pool_write<N>...};
}
// 24 functions are enough for a round: two maps of at most 10 ranges take at most 20 per side.
// That also stays under the 43 function numbers a side can hold.
const std::vector<ReadHandler> read_fns = read_pool(std::make_integer_sequence<int, 24>{});
const std::vector<WriteHandler> write_fns = write_pool(std::make_integer_sequence<int, 24>{});

struct Bus {
    uint32_t space;        // bytes of address space
    uint32_t region_size;  // the CPU's region
    uint32_t page;         // bytes per first-level entry
    uint32_t unit;         // bytes per table index
};
// 0x1000000 / 512 gives 0x8000 first-level entries, and a sub-table has 512 / 2 = 256 indexes.
constexpr Bus bus24 = {0x1000000, 0x100000, 512, 2};
// 0x10000 / 16 gives 0x1000 first-level entries, and a sub-table uses 16 of its 256 indexes.
constexpr Bus bus16 = {0x10000, 0x10000, 16, 1};

// A random range aligned to the bus's table unit.
std::pair<uint32_t, uint32_t> random_range(std::mt19937 &rng, const Bus &bus) {
    // Gives 0 to n - 1, so n must not be zero; the smallest n used here is 3.
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    uint32_t length;
    switch (pick(4)) {
    case 0: length = bus.unit * (1 + pick(4)); break;                    // inside a page
    // On the 24-bit bus this is 1 to 768 units, so at most 1536 bytes or three pages' worth.
    case 1: length = bus.unit * (1 + pick(bus.page / bus.unit * 3)); break;  // across a few pages
    case 2: length = bus.page * (1 + pick(64)); break;                   // whole pages
    default: length = bus.unit * (1 + pick(bus.space / bus.unit / 4)); break;
    }
    uint32_t first = pick(bus.space / bus.unit) * bus.unit;
    // One range in three starts on a page edge. Together with the whole-page lengths this yields
    // pages that need no sub-table. The mask relies on the page size being a power of two.
    if (pick(3) == 0) first &= ~(bus.page - 1);
    // The start lies at least one unit below the end of the space, so the clipped range still
    // holds one unit or more.
    if (first + length > bus.space) length = bus.space - first;
    // Both ends belong to the range: a start of 0x100 with length 4 gives 0x100 to 0x103.
    return {first, first + length - 1};
}

// Owns the ranges. The machine setup takes bare pointers into these vectors, so the object has to
// outlive the build and the vectors must not grow after the pointers are taken.
struct RandomMaps {
    std::vector<ReadRange> reads;
    std::vector<WriteRange> writes;
};

// What a reader of the map expects: the first listed range holding the address decides.
template <class Range>
const Range *first_holder(const std::vector<Range> &map, uint32_t address) {
    // The end entry sits in the vector as well and must not match an address. A null result means
    // that no range holds the address, for which the checks expect HANDLER_UNMAPPED.
    for (const Range &r : map)
        if (r.first != MAP_END && r.first <= address && address <= r.last) return &r;
    return nullptr;
}

// Hands out each function and each bank at most once per round. A bank or function number has a
// single start address, so with one range per number the check can compare that start with the
// range's own. The fixed seed makes a failing round repeatable.
class RandomMapTables : public MemoryMachine {
protected:
    std::mt19937 rng{12345};
    int next_read_fn = 0, next_write_fn = 0;
    bool read_bank_used[17] = {}, write_bank_used[17] = {};

    // Banks are numbered from 1, so element 0 of the flags stays unused and 0 can mean "none".
    // Each free bank is taken on a coin toss, so 0 can come back while banks are still free;
    // callers then use a function instead.
    int free_bank(bool *used) {
        for (int n = 1; n <= 16; n++)
            if (!used[n] && rng() % 2) return used[n] = true, n;
        return 0;
    }

    // The random choices stay within what a build accepts. A range has at most two part pages, its
    // first and its last, so the two maps of one side need at most 20 * 2 = 40 of the 64
    // sub-tables.
    RandomMaps make_maps(const Bus &bus) {
        RandomMaps m;
        int count = 1 + static_cast<int>(rng() % 10);
        for (int i = 0; i < count; i++) {
            auto [first, last] = random_range(rng, bus);
            // The last address is inclusive: with a region of 0x100000 bytes, 0xfffff is still
            // inside and 0x100000 is not. A plain memory code past the region makes the build
            // fail, so such ranges get a function instead.
            bool in_region = last < bus.region_size;
            ReadAccess ra;
            switch (rng() % 4) {
            case 0: ra = read_fns[next_read_fn++]; break;
            // Nothing needs no memory behind it, so it may lie anywhere in the address space.
            case 1: ra = MapHandlerCode::Nothing; break;
            case 2:
                if (int n = free_bank(read_bank_used)) ra = map_bank(n);
                else ra = read_fns[next_read_fn++];
                break;
            default:
                if (in_region) ra = rng() % 2 ? MapHandlerCode::Ram : MapHandlerCode::Rom;
                else ra = read_fns[next_read_fn++];
            }
            m.reads.push_back({first, last, ra});
        }
        count = 1 + static_cast<int>(rng() % 10);
        for (int i = 0; i < count; i++) {
            auto [first, last] = random_range(rng, bus);
            bool in_region = last < bus.region_size;
            WriteAccess wa;
            switch (rng() % 5) {
            case 0: wa = write_fns[next_write_fn++]; break;
            case 1: wa = MapHandlerCode::Nothing; break;
            // Unlike in the read map, Rom is used here without asking whether the range lies in
            // the region.
            case 2: wa = MapHandlerCode::Rom; break;
            case 3:
                if (int n = free_bank(write_bank_used)) wa = map_bank(n);
                else wa = write_fns[next_write_fn++];
                break;
            default:
                // RamOpcodeCopy appears in write maps alone, because a read map holding it fails
                // the build.
                if (in_region) wa = rng() % 2 ? MapHandlerCode::Ram : MapHandlerCode::RamOpcodeCopy;
                else wa = write_fns[next_write_fn++];
            }
            m.writes.push_back({first, last, wa, nullptr, nullptr});
        }
        // The maps are handed over as pointers without a length, so an end entry has to close both
        // lists.
        m.reads.push_back({MAP_END, 0, {}});
        m.writes.push_back({MAP_END, 0, {}, nullptr, nullptr});
        return m;
    }

    // Addresses around every range edge and page edge, and some at random.
    std::vector<uint32_t> probes(const RandomMaps &m, const Bus &bus) {
        std::vector<uint32_t> out;
        auto edges = [&](uint32_t first, uint32_t last) {
            // For 0x123 to 0x145 on the 16-bit bus these are 0x123, 0x145, 0x122, 0x146, then
            // 0x12f and 0x140 as the inner page edges, and 0x11f and 0x150 just outside the
            // touched pages. Those are the places where a sub-table filled one index too far would
            // show.
            for (uint32_t a : {first, last, first - 1, last + 1, first | (bus.page - 1), last & ~(bus.page - 1),
                               (first & ~(bus.page - 1)) - 1, (last | (bus.page - 1)) + 1})
                out.push_back(a);
        };
        for (const ReadRange &r : m.reads)
            if (r.first != MAP_END) edges(r.first, r.last);
        for (const WriteRange &r : m.writes)
            if (r.first != MAP_END) edges(r.first, r.last);
        for (int i = 0; i < 500; i++) out.push_back(static_cast<uint32_t>(rng()));
        // Edges outside the space wrap round: a range starting at 0 gives 0xffffffff for first -
        // 1, which becomes 0xffff on the 16-bit bus and 0xfffffe on the 24-bit one. Rounding down
        // to the unit loses nothing, since ranges start and end on unit edges.
        for (uint32_t &a : out) a = a % bus.space & ~(bus.unit - 1);
        return out;
    }
};

// Walks the two levels by plain division, independent of the shifts and masks the accessors use.
// On the 24-bit bus 0x300002 reads entry 0x1800; if that names a sub-table, the index in it is 2 /
// 2 = 1.
uint8_t lookup(const uint8_t *table, const uint8_t (*subtables)[256], const Bus &bus, uint32_t a) {
    uint8_t h = table[a / bus.page];
    if (h >= HANDLER_SUBTABLE) h = subtables[h - HANDLER_SUBTABLE][a % bus.page / bus.unit];
    return h;
}

// A function yields -1 because its number depends on what was attached before it; the caller then
// checks the pointer instead. For reads, codes -1 and -2 both come from the region. Bank codes run
// from -10 to -25, and -code - 9 turns them into 1 to 16, the same number that indexes
// bank_read_start.
int expected_read_handler(const ReadAccess &access) {
    if (access.is_function()) return -1;
    int code = static_cast<int>(access.code);
    return code == 0 ? HANDLER_NOTHING : code >= -2 ? HANDLER_REGION : -code - 9;
}

// Writes tell apart what reads do not: -1 goes to the region while -2 has a handler of its own,
// and -3 is valid here.
int expected_write_handler(const WriteAccess &access) {
    if (access.is_function()) return -1;
    switch (static_cast<int>(access.code)) {
    case 0: return HANDLER_NOTHING;
    case -1: return HANDLER_REGION;
    case -2: return HANDLER_ROM;
    case -3: return HANDLER_RAM_OPCODE_COPY;
    default: return -static_cast<int>(access.code) - 9;
    }
}

// An empty text when handler number h is what range r (or no range) asks for.
std::string check_read(uint8_t h, const ReadRange *r) {
    auto text = [](int got, int want) { return "handler " + std::to_string(got) + ", want " + std::to_string(want); };
    // An address outside all listed ranges must differ from one in a Nothing range, which has its
    // own handler number.
    if (!r) return h == HANDLER_UNMAPPED ? "" : text(h, HANDLER_UNMAPPED);
    int want = expected_read_handler(r->access);
    if (want >= 0) {
        if (h != want) return text(h, want);
        // The right bank number is not enough: a bank that starts at another address would pass
        // the first test.
        if (want >= HANDLER_BANK1 && want <= HANDLER_BANK16 && bank_read_start[want] != r->first) return "bank start";
        return "";
    }
    // Any number in the function span will do; the "want" in this message is merely the lowest of
    // them.
    if (h < HANDLER_FIRST_FUNCTION || h > HANDLER_LAST_FUNCTION) return text(h, HANDLER_FIRST_FUNCTION);
    if (active_memory.read_fn[h] != r->access.fn) return "another function";
    // Handlers receive the offset from this start, so a wrong one would call the right function
    // with a wrong argument.
    return active_memory.read_start[h] == r->first ? "" : "function start";
}

// The write side has its own functions, starts and bank starts, so it is checked apart from
// check_read.
std::string check_write(uint8_t h, const WriteRange *r) {
    auto text = [](int got, int want) { return "write handler " + std::to_string(got) + ", want " + std::to_string(want); };
    if (!r) return h == HANDLER_UNMAPPED ? "" : text(h, HANDLER_UNMAPPED);
    int want = expected_write_handler(r->access);
    if (want >= 0) {
        if (h != want) return text(h, want);
        if (want >= HANDLER_BANK1 && want <= HANDLER_BANK16 && bank_write_start[want] != r->first) return "bank start";
        return "";
    }
    if (h < HANDLER_FIRST_FUNCTION || h > HANDLER_LAST_FUNCTION) return text(h, HANDLER_FIRST_FUNCTION);
    if (active_memory.write_fn[h] != r->access.fn) return "another write function";
    return active_memory.write_start[h] == r->first ? "" : "write function start";
}

TEST_F(RandomMapTables, EveryAddressResolvesToTheFirstListedRangeOnBothBuses) {
    const Bus buses[2] = {bus24, bus16};
    for (int round = 0; round < 150; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Starting over each round keeps the indexes below the 24 functions in the pools.
        next_read_fn = next_write_fn = 0;
        for (bool &b : read_bank_used) b = false;
        for (bool &b : write_bank_used) b = false;
        setup = MachineSetup{};
        setup.cpus[0].cpu_kind = CPU_M68000;
        setup.cpus[1].cpu_kind = CPU_Z80 | CPU_AUDIO | CPU_16BIT_PORTS;
        // A braced list is evaluated from left to right, so the random draws come in a fixed
        // order. The second map goes on with the functions and banks that the first one left over.
        RandomMaps maps[2] = {make_maps(bus24), make_maps(bus16)};
        for (int c = 0; c < 2; c++) {
            setup.cpus[c].read_ranges = maps[c].reads.data();
            setup.cpus[c].write_ranges = maps[c].writes.data();
        }
        // Releases the previous round's machine. SetUp merely stores the address of setup, so the
        // maps assigned above survive this pair of calls.
        TearDown();
        SetUp();
        // The region sizes must match the Bus values, because make_maps decided from those which
        // ranges may use region memory.
        add_region(0, REGION_CPU1, bus24.region_size);
        add_region(1, REGION_CPU1 + 1, bus16.region_size);
        ASSERT_NE(build(), 0) << log();

        for (int c = 0; c < 2; c++) {
            const Bus &bus = buses[c];
            const CpuMemoryContext &ctx = machine_state.cpu_memory[c];
            for (uint32_t a : probes(maps[c], bus)) {
                std::string wrong = check_read(lookup(ctx.read_table, active_memory.read_subtables, bus, a),
                                               first_holder(maps[c].reads, a));
                // The write side is looked at once the read side is right, so one message
                // describes one fault.
                if (wrong.empty())
                    wrong = check_write(lookup(ctx.write_table, active_memory.write_subtables, bus, a),
                                        first_holder(maps[c].writes, a));
                if (!wrong.empty()) {
                    ADD_FAILURE() << "cpu " << c << " address " << std::hex << a << ": " << wrong;
                    // One wrong table entry tends to make many addresses fail, so the test stops
                    // at the first; the trace names the round.
                    return;
                }
            }
        }
    }
}

// --- fixed machines -----------------------------------------------------------------

int read_a(uint32_t offset) { return 0xa000 + static_cast<int>(offset); }
// The upper digits tell which handler answered and the lower ones the offset it was given: 0xb010
// is read_b at offset 0x10.
int read_b(uint32_t offset) { return 0xb000 + static_cast<int>(offset); }
void write_a(uint32_t, uint32_t) {}

class Tables : public MemoryMachine {
protected:
    // Null stands for a map that is not there, and a region size of 0 leaves CPU 0 without a
    // region. The map pointers are stored as they are, so the arrays must live until build() is
    // done.
    void use_68000(const ReadRange *reads, const WriteRange *writes, uint32_t region = 0x100000) {
        setup.cpus[0].cpu_kind = CPU_M68000;
        setup.cpus[0].read_ranges = reads;
        setup.cpus[0].write_ranges = writes;
        if (region) add_region(0, REGION_CPU1, region);
    }
};

TEST_F(Tables, PartPagesGetSubTablesAndWholePagesDoNot) {
    // The two-byte range is listed ahead of the large one that contains it; the other way round it
    // would be hidden completely.
    const ReadRange reads[] = {
        {0x300000, 0x300001, read_a},
        {0x000000, 0x0fffff, MapHandlerCode::Rom},
        {0x300000, 0x3fffff, read_b},
        {MAP_END, 0, {}},
    };
    use_68000(reads, nullptr);
    ASSERT_NE(build(), 0) << log();
    const uint8_t *table = machine_state.cpu_memory[0].read_table;
    // The region's 0x100000 bytes fill 0x100000 / 512 = 0x800 entries, so 0x7ff is the last one
    // and 0x800 is already unmapped.
    for (uint32_t e = 0; e <= 0x7ff; e++) ASSERT_EQ(table[e], HANDLER_REGION) << e;
    EXPECT_EQ(table[0x800], HANDLER_UNMAPPED);
    // The page at 0x300000 is the only one shared by two ranges; the large range fills the pages
    // after it whole.
    ASSERT_EQ(active_memory.read_subtables_used, 1);
    ASSERT_EQ(table[0x300000 >> 9], HANDLER_SUBTABLE);
    const uint8_t *sub = active_memory.read_subtables[0];
    // Index 0 stands for the bytes 0x300000 and 0x300001, the whole of the first range. The other
    // 255 indexes fall to the third.
    EXPECT_EQ(active_memory.read_fn[sub[0]], reads[0].access.fn);
    for (int i = 1; i < 256; i++) ASSERT_EQ(active_memory.read_fn[sub[i]], reads[2].access.fn) << i;
    EXPECT_EQ(active_memory.read_fn[table[(0x300000 >> 9) + 1]], reads[2].access.fn);
}

TEST_F(Tables, AttachingTheSameHandlerAtTheSameStartReusesItsNumber) {
    const ReadRange reads[] = {{0x000000, 0x0fffff, MapHandlerCode::Rom}, {MAP_END, 0, {}}};
    use_68000(reads, nullptr);
    ASSERT_NE(build(), 0);
    int before = active_memory.next_read_handler;
    attach_read_range(0, 0x001000, 0x001001, read_a);
    attach_read_range(0, 0x001000, 0x001001, read_a);
    EXPECT_EQ(active_memory.next_read_handler, before + 1);
    attach_read_range(0, 0x002000, 0x002001, read_a);  // another start takes a number of its own
    EXPECT_EQ(active_memory.next_read_handler, before + 2);
    // The accessors below work on the current CPU's tables, so a context has to be loaded first.
    load_cpu_memory_context(0);
    // Both addresses are the start of their range, so read_a gets offset 0 each time.
    EXPECT_EQ(read_word_bus24(0x001000), 0xa000);
    EXPECT_EQ(read_word_bus24(0x002000), 0xa000);
    EXPECT_EQ(read_word_bus24(0x002002), 0);  // region memory beside it

    // The write side likewise, and a code takes no number.
    static uint32_t last_write;
    // A lambda turns into a plain function pointer only if it captures nothing, which is why
    // last_write is static.
    WriteHandler record = [](uint32_t offset, uint32_t data) { last_write = offset << 16 | data; };
    before = active_memory.next_write_handler;
    attach_write_range(0, 0x003000, 0x003003, record);
    attach_write_range(0, 0x003000, 0x003003, record);
    attach_write_range(0, 0x004000, 0x004001, MapHandlerCode::Ram);
    // Three attaches took one number: the second repeats the first, and Ram is a code.
    EXPECT_EQ(active_memory.next_write_handler, before + 1);
    load_cpu_memory_context(0);
    write_word_bus24(0x003002, 0x1234);
    // The address is 2 bytes past the start 0x003000, so the handler records 2 << 16 | 0x1234.
    EXPECT_EQ(last_write, 0x21234u);
    write_word_bus24(0x004000, 0x5678);
    // The read map calls this range Rom, but reads and writes reach the same region memory, so the
    // new value shows.
    EXPECT_EQ(read_word_bus24(0x004000), 0x5678);
}

TEST_F(Tables, AttachReturnsTheBackingMemoryAndLeavesBanksWhereTheyAre) {
    const ReadRange reads[] = {{0x200000, 0x2fffff, map_bank(4)}, {MAP_END, 0, {}}};
    use_68000(reads, nullptr);
    ASSERT_NE(build(), 0);
    uint8_t *bank = active_memory.bank_base[4];
    // The range covers just the first 4 KB of what bank 4 was built for, and the answer is still
    // the bank's own memory.
    EXPECT_EQ(attach_read_range(0, 0x200000, 0x200fff, map_bank(4)), bank);
    EXPECT_EQ(active_memory.bank_base[4], bank);
    // A range with a function also has memory behind it: here the region, at the range's own
    // offset.
    EXPECT_EQ(attach_read_range(0, 0x000010, 0x000011, read_a), machine_state.region_base[0] + 0x10);
    EXPECT_EQ(attach_read_range(5, 0, 1, read_a), nullptr);  // no such CPU
}

TEST_F(Tables, RangesBeyondTheRegionAreBackedByZeroedBlocks) {
    uint8_t *backup = nullptr, *ram = nullptr, *rom = nullptr;
    uint32_t backup_size = 0;
    const ReadRange reads[] = {
        {0x000000, 0x0fffff, MapHandlerCode::Rom},
        {0x100000, 0x10ffff, map_bank(1)},
        {0xd00000, 0xd0ffff, read_a},
        {MAP_END, 0, {}},
    };
    // The last two fields name variables that receive the address of the range's memory and its
    // size in bytes.
    const WriteRange writes[] = {
        {0x000000, 0x0fffff, MapHandlerCode::Rom, &rom, nullptr},
        {0x100000, 0x10ffff, map_bank(1), &ram, nullptr},
        // Adjacent to the work RAM: one block covers both.
        {0x110000, 0x11ffff, write_a, nullptr, nullptr},
        {0xd00000, 0xd0ffff, write_a, &backup, &backup_size},
        // Ends on the byte just past a block that another range grew.
        {0xd0fff0, 0xd10000, write_a, nullptr, nullptr},
        {MAP_END, 0, {}, nullptr, nullptr},
    };
    use_68000(reads, writes);
    ASSERT_NE(build(), 0) << log();
    EXPECT_EQ(rom, machine_state.region_base[0]);
    // The size is that of the range itself; its block has become one byte longer through the range
    // listed after it.
    EXPECT_EQ(backup_size, 0x10000u);
    // The first block joins 0x100000-0x10ffff with its neighbour. The second grows from 0xd0ffff
    // to 0xd10000, because the last range starts inside it and ends one byte past it.
    struct Want { uint32_t start, end; } want[] = {{0x100000, 0x11ffff}, {0xd00000, 0xd10000}};
    for (int i = 0; i < 2; i++) {
        const ExtraBlock &b = active_memory.extra_blocks[i];
        SCOPED_TRACE(i);
        ASSERT_NE(b.memory, nullptr);
        EXPECT_EQ(b.start, want[i].start);
        EXPECT_EQ(b.end, want[i].end);
        EXPECT_EQ(b.region_kind, REGION_CPU1);
        // Samples the block in steps of 0x1001, which makes 32 probes of the first one, at a
        // different place in each 4 KB.
        for (uint32_t k = 0; k <= b.end - b.start; k += 0x1001) ASSERT_EQ(b.memory[k], 0);
    }
    // An unused third slot proves that the touching and overlapping ranges were merged rather than
    // given blocks of their own.
    EXPECT_EQ(active_memory.extra_blocks[2].memory, nullptr);
    EXPECT_EQ(ram, active_memory.extra_blocks[0].memory);
    // The read map and the write map name the same addresses, so they must share one block.
    EXPECT_EQ(active_memory.bank_base[1], ram);
    EXPECT_EQ(backup, active_memory.extra_blocks[1].memory);
}

TEST_F(Tables, PortMapsAreCopiedAndSearchedInOrder) {
    // Static so that the handlers below can stay without captures and serve as function pointers.
    static int seen_port;
    static uint32_t written;
    // Handlers get the port counted from the start of their range: port 0x15 arrives as 5 in the
    // first, which answers 0x105. The wide last range would hold the first two as well, so the
    // results show which entry was chosen.
    const PortRange in[] = {
        {0x10, 0x1f, [](uint32_t p) { return static_cast<int>(p) + 0x100; }, nullptr},
        {0x20, 0x2f, nullptr, nullptr},
        {0x00, 0xff, [](uint32_t p) { return static_cast<int>(p) + 0x200; }, nullptr},
        {MAP_END, 0, nullptr, nullptr},
    };
    const PortRange out[] = {
        {0x1234, 0x1234, nullptr, [](uint32_t p, uint32_t d) { seen_port = static_cast<int>(p), written = d; }},
        {MAP_END, 0, nullptr, nullptr},
    };
    struct Row {
        uint32_t kind;
        uint32_t port;
        int read;
        bool write_seen;
    } rows[] = {
        {CPU_Z80, 0x15, 0x105, false},                      // first entry that holds the port
        {CPU_Z80, 0x25, 0, false},                          // a null handler decides too: 0
        {CPU_Z80, 0x35, 0x235, false},
        {CPU_Z80, 0x1234, 0x234, false},                    // 8-bit ports drop the high byte
        {CPU_Z80 | CPU_16BIT_PORTS, 0x1234, 0, true},       // nothing holds it: 0
        {CPU_Z80 | CPU_16BIT_PORTS, 0x51234, 0, true},
        {CPU_M68000, 0x1234, 0, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.port);
        TearDown();
        SetUp();
        setup = MachineSetup{};
        setup.cpus[0].cpu_kind = CPU_M68000;
        setup.cpus[1].cpu_kind = r.kind;
        setup.cpus[1].port_in_ranges = in;
        setup.cpus[1].port_out_ranges = out;
        ASSERT_NE(build(), 0);
        const CpuMemoryContext &ctx = machine_state.cpu_memory[1];
        // The three ranges and their end entry are all part of the copy.
        EXPECT_EQ(ctx.port_read_bytes, 4 * sizeof(PortRange));
        EXPECT_NE(ctx.port_read_map, in);
        load_cpu_memory_context(1);
        // written keeps its value from earlier rows, so a write that reached no handler is
        // recognised by this -1.
        seen_port = -1;
        EXPECT_EQ(read_port(r.port), r.read);
        write_port(r.port, 0x5a);
        // The range starts at 0x1234, so the handler sees 0. Port 0x51234 arrives there too,
        // because the mask cuts it to 16 bits first.
        EXPECT_EQ(seen_port == 0 && written == 0x5a, r.write_seen);
    }
    // A CPU without port maps gets lists that hold only their end.
    load_cpu_memory_context(0);
    EXPECT_EQ(machine_state.cpu_memory[0].port_read_bytes, sizeof(PortRange));
    EXPECT_EQ(read_port(0x10), 0);
    // Nothing is checked afterwards: a write that no range holds just has to return.
    write_port(0x10, 1);
}

TEST_F(Tables, BrokenMapsFailTheBuildWithALineInTheLogAndReleaseEverything) {
    // 65 part pages, 44 functions, 65 separate ranges past the region.
    static std::vector<ReadRange> many_pages, many_functions, many_blocks;
    // The vectors are static and would keep their entries if the test ran twice in one process.
    many_pages.clear();
    many_functions.clear();
    many_blocks.clear();
    // The ranges lie 0x1000 apart and cover 2 of a page's 512 bytes, so no two can share a
    // sub-table and the 65th finds none.
    for (uint32_t i = 0; i < 65; i++) many_pages.push_back({0x10000 + i * 0x1000, 0x10001 + i * 0x1000, MapHandlerCode::Nothing});
    // Whole pages inside the region need neither sub-tables nor extra blocks, so the numbers run
    // out first. The function is the same throughout, but each start takes a number of its own.
    for (uint32_t i = 0; i < 44; i++) many_functions.push_back({0x10000 + i * 0x1000, 0x10fff + i * 0x1000, read_a});
    // The gaps keep the blocks from being joined. These ranges would also need 65 sub-tables, yet
    // the expected line is about blocks: that limit is met first.
    for (uint32_t i = 0; i < 65; i++) many_blocks.push_back({0x400000 + i * 0x1000, 0x400001 + i * 0x1000, read_a});
    for (auto *map : {&many_pages, &many_functions, &many_blocks}) map->push_back({MAP_END, 0, {}});
    static const ReadRange read_opcode_copy[] = {{0, 0xff, MapHandlerCode::RamOpcodeCopy}, {MAP_END, 0, {}}};
    static const ReadRange read_code_minus5[] = {{0, 0xff, ReadAccess(static_cast<MapHandlerCode>(-5))}, {MAP_END, 0, {}}};
    // One below -25, the code of bank 16.
    static const ReadRange read_code_minus26[] = {{0, 0xff, ReadAccess(static_cast<MapHandlerCode>(-26))}, {MAP_END, 0, {}}};
    // Begins inside the region and ends past it, so looking at the start alone would not catch it.
    static const ReadRange ram_past_region[] = {{0x0f0000, 0x10ffff, MapHandlerCode::Ram}, {MAP_END, 0, {}}};
    static const WriteRange write_code_minus4[] = {
        {0, 0xff, WriteAccess(static_cast<MapHandlerCode>(-4)), nullptr, nullptr}, {MAP_END, 0, {}, nullptr, nullptr}};
    struct Row {
        const char *name;
        const ReadRange *reads;
        const WriteRange *writes;
        const char *log;
    } rows[] = {
        {"sub-tables run out", many_pages.data(), nullptr,
         "memory: CPU 0 read range 00010000-00010001 needs more than 64 sub-tables\n"},
        {"extra blocks run out", many_blocks.data(), nullptr, "memory: CPU 0 needs more than 64 extra memory blocks\n"},
        {"handler numbers run out", many_functions.data(), nullptr, "memory: more than 43 read handler functions\n"},
        {"opcode copy in a read map", read_opcode_copy, nullptr,
         "memory: CPU 0 read range 00000000-000000ff has the invalid code -3\n"},
        {"undefined read code", read_code_minus5, nullptr,
         "memory: CPU 0 read range 00000000-000000ff has the invalid code -5\n"},
        {"code below the banks", read_code_minus26, nullptr,
         "memory: CPU 0 read range 00000000-000000ff has the invalid code -26\n"},
        {"undefined write code", nullptr, write_code_minus4,
         "memory: CPU 0 write range 00000000-000000ff has the invalid code -4\n"},
        {"RAM past the region", ram_past_region, nullptr,
         "memory: CPU 0 read range 000f0000-0010ffff lies beyond its 0x100000-byte region\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        setup = MachineSetup{};
        use_68000(r.reads, r.writes);
        EXPECT_EQ(build(), 0);
        // Comparing the whole text also shows that the build stops at the first error and logs one
        // line.
        EXPECT_EQ(log(), r.log);
        // After a failed build the tables must be gone, including those made before the error was
        // found.
        EXPECT_EQ(machine_state.cpu_memory[0].read_table, nullptr);
        EXPECT_EQ(machine_state.cpu_memory[0].port_read_map, nullptr);
        EXPECT_EQ(active_memory.extra_blocks[0].memory, nullptr);
    }
}

TEST_F(Tables, AnAttachThatCannotBeInstalledChangesNothing) {
    const ReadRange reads[] = {{0x000000, 0x0fffff, MapHandlerCode::Rom}, {MAP_END, 0, {}}};
    use_68000(reads, nullptr);
    ASSERT_NE(build(), 0);
    for (uint32_t i = 0; i < 63; i++)
        attach_read_range(0, 0x400000 + i * 0x1000, 0x400001 + i * 0x1000, MapHandlerCode::Nothing);
    // 63 of the 64 sub-tables are taken, which leaves exactly one.
    ASSERT_EQ(active_memory.read_subtables_used, 63);
    std::vector<uint8_t> before(machine_state.cpu_memory[0].read_table, machine_state.cpu_memory[0].read_table + 0x8000);
    // Two part pages, one sub-table short.
    attach_read_range(0, 0x500100, 0x5100ff, read_b);
    // The whole pages between the two ends must be untouched as well, so the need has to be
    // counted before an entry is written.
    EXPECT_EQ(std::vector<uint8_t>(machine_state.cpu_memory[0].read_table,
                                   machine_state.cpu_memory[0].read_table + 0x8000),
              before);
    EXPECT_EQ(log(), "memory: CPU 0 read range 00500100-005100ff needs more than 64 sub-tables\n");
    // Whole pages still fit.
    attach_read_range(0, 0x600000, 0x6001ff, read_b);
    load_cpu_memory_context(0);
    EXPECT_EQ(read_word_bus24(0x600010), 0xb010);
}

TEST_F(Tables, MakingACpuCurrentTakesItsTables) {
    const ReadRange reads[] = {{0x0000, 0xffff, MapHandlerCode::Ram}, {MAP_END, 0, {}}};
    setup.cpus[0].cpu_kind = CPU_M68000;
    setup.cpus[1].cpu_kind = CPU_Z80;
    setup.cpus[1].read_ranges = reads;
    add_region(0, REGION_CPU1, 0x1000);
    add_region(1, REGION_CPU1 + 1, 0x10000);
    ASSERT_NE(build(), 0);
    EXPECT_EQ(active_memory.opcode_handler, HANDLER_NONE_RECORDED);
    // CPU 0 comes second, so its load has to replace everything that CPU 1 left behind.
    for (int c : {1, 0}) {
        SCOPED_TRACE(c);
        load_cpu_memory_context(c);
        const CpuMemoryContext &ctx = machine_state.cpu_memory[c];
        EXPECT_EQ(active_memory.read_table, ctx.read_table);
        EXPECT_EQ(active_memory.write_table, ctx.write_table);
        EXPECT_EQ(active_memory.port_read_map, ctx.port_read_map);
        // CPU 1 is a Z80 without CPU_16BIT_PORTS, so its ports keep 8 bits.
        EXPECT_EQ(active_memory.port_mask, c ? 0xffu : 0xffffu);
        EXPECT_EQ(active_memory.bank_base[0], machine_state.region_base[c]);
        EXPECT_EQ(active_memory.operand_base, machine_state.region_base[c]);
        EXPECT_EQ(active_memory.opcode_base, machine_state.region_base[c]);
        EXPECT_EQ(active_memory.opcode_handler, 0);
    }
    // The masks are entry counts less one: 0x8000 first-level entries on the 24-bit bus, and 16
    // sub-table indexes on the 16-bit bus.
    EXPECT_EQ(active_memory.level_mask[0][0], 0x7fffu);
    EXPECT_EQ(active_memory.level_mask[1][1], 0xfu);
    // The shift counts two-byte units: a page of 512 bytes is 256 units, hence 8 and not 9.
    EXPECT_EQ(active_memory.level_shift[0][0], 8u);
}

}  // namespace
