// Word reads and writes of the 24-bit bus to RAM, the 68000's most common data access,
// on the Neo-Geo's layout: program ROM in the region, work RAM in bank 1, handlers above.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_main.h"
#include "machine/cpuintrf.h"
#include "machine/driver.h"
#include "memory/memory.h"
#include "rom/romload.h"

namespace {

// Times four ways of reaching RAM over the 24-bit bus: a read and a write function, each also in
// its inline form. The maps feed build_machine, which sets up the global machine state on first
// use and leaves it for later benchmarks. The two templates then run the same address walk with
// the access function as a parameter. The walk stays within bank 1, so the board handlers are
// mapped but not called by it.
int board_port(uint32_t) { return 0; }
void board_write(uint32_t, uint32_t) {}

const ReadRange reads[] = {
    {0x000000, 0x0fffff, MapHandlerCode::Rom},
    {0x100000, 0x10ffff, map_bank(1)},
    {0x300000, 0x300001, board_port},
    {MAP_END, 0, {}},
};
const WriteRange writes[] = {
    {0x000000, 0x0fffff, MapHandlerCode::Rom, nullptr, nullptr},
    {0x100000, 0x10ffff, map_bank(1), nullptr, nullptr},
    {0x300000, 0x300001, board_write, nullptr, nullptr},
    {MAP_END, 0, {}, nullptr, nullptr},
};

// Builds the machine once for the whole program.
void build_machine() {
    // The library may call a benchmark function several times while it settles the iteration
    // count, so the set-up has to run once only. The objects below are static because the machine
    // state keeps pointers to them.
    static bool built;
    if (built) return;
    static MachineSetup setup{};
    static int rom_list_stand_in;
    static GameEntry game{};
    setup.cpus[0].cpu_kind = CPU_M68000;
    setup.cpus[0].read_ranges = reads;
    setup.cpus[0].write_ranges = writes;
    game.setup = &setup;
    game.rom_list = reinterpret_cast<const RomEntry *>(&rom_list_stand_in);
    machine_state.region_base[0] = allocate_region_pages(0x100000);
    machine_state.region_size[0] = 0x100000;
    machine_state.region_kind[0] = REGION_CPU1;
    current_setup = machine_state.setup = &setup;
    current_game = machine_state.game = &game;
    bind_cpu_cores();
    if (!build_memory_lookup_tables()) std::abort();
    load_cpu_memory_context(0);
    built = true;
}

// 0x8000 words are 64 KB, the whole of 0x100000 to 0x10ffff. The count must stay a power of two,
// as the loops use it as a mask.
constexpr uint32_t RAM = 0x100000, RAM_WORDS = 0x8000;

template <int (*Read)(uint32_t)>
void word_reads(benchmark::State &state) {
    build_machine();
    uint32_t sum = 0, i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 1024; k++) {
            // Doubling i keeps the address even. The step of 37 words is odd, so the walk visits
            // each of the 0x8000 words before repeating: 0x100000, 0x10004a, 0x100094, and at step
            // 886 it wraps to 0x10001c.
            sum += static_cast<uint32_t>(Read(RAM + ((i * 2) & (RAM_WORDS * 2 - 1))));
            i += 37;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 1024);
}

template <void (*Write)(uint32_t, uint32_t)>
void word_writes(benchmark::State &state) {
    build_machine();
    uint32_t i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 1024; k++) {
            Write(RAM + ((i * 2) & (RAM_WORDS * 2 - 1)), i);
            i += 37;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

BENCHMARK(word_reads<read_word_bus24>)->Name("Bus24WordReadRam");
BENCHMARK(word_writes<write_word_bus24>)->Name("Bus24WordWriteRam");
BENCHMARK(word_reads<read_word_bus24_inline>)->Name("Bus24WordReadRamInline");
BENCHMARK(word_writes<write_word_bus24_inline>)->Name("Bus24WordWriteRamInline");

}  // namespace

BENCH_MAIN()
