// The scheduler and frame driver alone: frames per second of a machine whose cores run
// nothing, with one slice per frame and 261 raster interrupts on the main CPU.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "support/doubles.h"
#include "machine/timer.h"
#include "memory/memory.h"

namespace {

constexpr int FRAMES = 60;
int frames_left;
int counters[3];

// Rows that run nothing: the benchmark measures the scheduler, not a core.
template <int N>
CpuCore idle_row() {
    CpuCore row = dummy_cpu_core;
    row.core_id = N;
    row.cycles_left_ptr = &counters[N];
    row.code_no_interrupt = N == 2 ? 0 : -1;
    return row;
}
CpuCore rows[3] = {dummy_cpu_core, idle_row<1>(), idle_row<2>()};

int quit_after_frames() { return --frames_left <= 0 ? 1 : 0; }

void run_frames(benchmark::State &state, int raster_irqs) {
    static MachineSetup setup{};
    setup.cpus[0] = {CPU_M68000, 12000000, nullptr, nullptr, nullptr, nullptr, [] { return 1; }, raster_irqs,
                     nullptr, 0, nullptr};
    setup.cpus[1] = {CPU_Z80 | CPU_AUDIO, 4000000, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0,
                     nullptr};
    setup.frame_rate = 60.0f;
    setup.sync_points_per_frame = 1;
    setup.bitmap_width = 320;
    setup.bitmap_height = 256;
    static GameEntry game{".\\drivers\\bench", nullptr, "bench", "Bench", "2026", "Nobody", &setup,
                          nullptr, nullptr, nullptr, 0};
    current_setup = machine_state.setup = &setup;
    current_game = machine_state.game = &game;
    machine_state.audio_rate = 44100;
    reset_doubles();
    doubles.frame_ui = quit_after_frames;
    const CpuCore *saved[3] = {cpu_core_table[0], cpu_core_table[1], cpu_core_table[2]};
    cpu_core_table[1] = &rows[1];
    cpu_core_table[2] = &rows[2];
    // No maps: every address is unmapped, which is all the idle rows fetch from.
    bind_cpu_cores();
    if (!build_memory_lookup_tables()) {
        state.SkipWithError("the memory tables cannot be built");
        return;
    }
    for (auto _ : state) {
        frames_left = FRAMES;
        bind_cpu_cores();
        drive_cpu_slices();
        double_calls.clear();
    }
    release_memory_tables();
    for (int i = 0; i < 3; i++) cpu_core_table[i] = saved[i];
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * FRAMES, benchmark::Counter::kIsRate);
}

void BM_FramesWithOneInterrupt(benchmark::State &state) { run_frames(state, 1); }
void BM_FramesWith261RasterInterrupts(benchmark::State &state) { run_frames(state, 261); }

}  // namespace

BENCHMARK(BM_FramesWithOneInterrupt);
BENCHMARK(BM_FramesWith261RasterInterrupts);
BENCH_MAIN()
