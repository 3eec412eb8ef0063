// The 68000 core through the real memory system: a loop of moves, arithmetic,
// compare-and-branch steps, a subroutine and a counted loop, operands in RAM.
// Its last line is the speed as a multiple of the real chip's 12 MHz.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_main.h"
#include "bench_time.h"
#include "cpu/m68000/m68kzolt.h"
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "memory/memory.h"
#include "machine/timer.h"

namespace {

constexpr uint32_t RAM_SIZE = 0x1000000;
constexpr int SLICE = 200000;  // about one frame of the real chip

// start:  movea.l #$20000,a0 / movea.l #$30000,a1 / movea.l #$40000,a2 / moveq #63,d7
// 1:      move.w (a0)+,d0 / add.w d0,d1 / move.l d1,(a1)+ / subq.w #1,d0 / beq.s 2f / addq.l #3,d2
// 2:      move.b 4(a0),d3 / sub.b d3,d4 / bcs.s 3f / move.w d4,-(a1) / addq.w #2,a1
// 3:      add.l d2,d5 / move.l d5,8(a1) / subq.w #7,d6 / bmi.s 4f / addi.w #100,d6
// 4:      jsr sub1(pc) / add.w (a2),d1 / dbf d7,1b / bra.s start
// sub1:   move.w d6,(a2) / addq.w #1,(a2) / rts
const uint16_t program[] = {
    0x207c, 0x0002, 0x0000, 0x227c, 0x0003, 0x0000, 0x247c, 0x0004, 0x0000, 0x7e3f, 0x3018, 0xd240, 0x22c1,
    0x5340, 0x6702, 0x5682, 0x1628, 0x0004, 0x9803, 0x6504, 0x3304, 0x5449, 0xda82, 0x2345, 0x0008, 0x5f46,
    0x6b04, 0x0646, 0x0064, 0x4eba, 0x000a, 0xd252, 0x51cf, 0xffd2, 0x60ba, 0x3486, 0x5252, 0x4e75,
};

const ReadRange read_map[] = {{0, RAM_SIZE - 1, ReadAccess(MapHandlerCode::Ram)}, {MAP_END, 0, {}}};
const WriteRange write_map[] = {{0, RAM_SIZE - 1, WriteAccess(MapHandlerCode::Ram), nullptr, nullptr},
                                {MAP_END, 0, {}, nullptr, nullptr}};
MachineSetup setup;
uint8_t *ram;

void put_word(uint32_t a, uint16_t w) { std::memcpy(ram + a, &w, 2); }

bool build_machine() {
    ram = static_cast<uint8_t *>(std::calloc(RAM_SIZE, 1));
    machine_state.region_base[0] = ram;
    machine_state.region_size[0] = RAM_SIZE;
    machine_state.region_kind[0] = 0x81;
    setup.cpus[0].cpu_kind = CPU_M68000;
    setup.cpus[0].clock_hz = 12000000;
    setup.cpus[0].read_ranges = read_map;
    setup.cpus[0].write_ranges = write_map;
    setup.frame_rate = 60.0f;
    current_setup = machine_state.setup = &setup;
    bind_cpu_cores();
    if (!build_memory_lookup_tables()) return false;
    put_word(0, 0x0000);
    put_word(2, 0x8000);  // stack at $8000
    put_word(4, 0x0000);
    put_word(6, 0x1000);  // program at $1000
    for (uint32_t i = 0; i < sizeof program / 2; i++) put_word(0x1000 + 2 * i, program[i]);
    cpu_schedule[0].suspend_reasons = 0;
    reset_cpu_now(0);
    active_cpu = 0;
    load_cpu_memory_context(0);
    // The figure only counts while the program runs as written.
    m68k_cpu_core.run_cycles(SLICE);
    const uint32_t pc = m68k_cpu_core.read_pc();
    return pc >= 0x1000 && pc < 0x1000 + sizeof program && m68k.address_regs[7] == 0x8000;
}

void BM_M68000Mix(benchmark::State &state) {
    int64_t cycles = 0;
    for (auto _ : state) cycles += m68k_cpu_core.run_cycles(SLICE);
    state.counters["x real time"] =
        benchmark::Counter(static_cast<double>(cycles) / 12e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_M68000Mix);

}  // namespace

int main(int argc, char **argv) {
    if (!build_machine()) {
        std::fprintf(stderr, "the benchmark machine does not run its program\n");
        return 1;
    }
    const bool measured = run_benchmarks(argc, argv);
    // A second of steady running for the closing figure (less in the short mode).
    int64_t cycles = 0;
    const auto begin = std::chrono::steady_clock::now();
    const double duration = bench_seconds(1.0);
    double seconds = 0;
    while (seconds < duration) {
        for (int i = 0; i < 20; i++) cycles += m68k_cpu_core.run_cycles(SLICE);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    std::printf("m68000: %.1f x real time\n", static_cast<double>(cycles) / seconds / 12e6);
    return measured ? 0 : 1;
}
