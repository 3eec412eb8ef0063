// Z80 speed: a mixed sound-driver-like program (loads, arithmetic, loops,
// calls, port I/O, index registers, block moves) run through z80_run_cycles.
// The last line gives emulated cycles per host second against the 6 MHz chip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_main.h"
#include "bench_time.h"
#include "cpu/z80/z80.h"
#include "memory/memory.h"

namespace {

uint8_t ram[0x10000];
uint8_t read_table[4096], write_table[4096];
volatile uint32_t port_sink;
int port_read(uint32_t port) { return static_cast<int>(port & 0x7f); }
void port_write(uint32_t port, uint32_t value) { port_sink = port + value; }
PortRange in_map[] = {{0, 0xffff, port_read, nullptr}, {MAP_END, MAP_END, nullptr, nullptr}};
PortRange out_map[] = {{0, 0xffff, nullptr, port_write}, {MAP_END, MAP_END, nullptr, nullptr}};

// main:  LD SP,F000; LD IX,8000; LD IY,8100
// loop:  LD B,10
// inner: LD A,(IX+0); ADD A,(IY+1); LD (IX+2),A; INC IX; LD HL,8200; ADD A,(HL); XOR 5A; LD E,A
//        CALL sub; IN A,(04); OUT (08),A; DJNZ inner
//        LD HL,8000; LD DE,8400; LD BC,0010; LDIR; LD IX,8000; JP loop
// sub:   LD C,A; SRL C; RL D; SUB C; RET
const uint8_t program[] = {
    0x31, 0x00, 0xf0, 0xdd, 0x21, 0x00, 0x80, 0xfd, 0x21, 0x00, 0x81,  // 0000
    0x06, 0x10,                                                        // 000B loop
    0xdd, 0x7e, 0x00, 0xfd, 0x86, 0x01, 0xdd, 0x77, 0x02, 0xdd, 0x23,  // 000D inner
    0x21, 0x00, 0x82, 0x86, 0xee, 0x5a, 0x5f,                          // 0018
    0xcd, 0x40, 0x00, 0xdb, 0x04, 0xd3, 0x08, 0x10, 0xe3,              // 001F
    0x21, 0x00, 0x80, 0x11, 0x00, 0x84, 0x01, 0x10, 0x00, 0xed, 0xb0,  // 0028
    0xdd, 0x21, 0x00, 0x80, 0xc3, 0x0b, 0x00,                          // 0033
};
const uint8_t subroutine[] = {0x4f, 0xcb, 0x39, 0xcb, 0x12, 0x91, 0xc9};  // 0040

void setup_machine() {
    std::memset(&active_memory, 0, sizeof active_memory);
    std::memset(ram, 0, sizeof ram);
    std::memcpy(ram, program, sizeof program);
    std::memcpy(ram + 0x40, subroutine, sizeof subroutine);
    for (int i = 0; i < 0x100; i++) ram[0x8000 + i] = static_cast<uint8_t>(i * 7);
    active_memory.bank_base[0] = ram;
    active_memory.read_table = read_table;
    active_memory.write_table = write_table;
    active_memory.opcode_base = ram;
    active_memory.operand_base = ram;
    active_memory.port_mask = 0xffff;
    active_memory.port_read_map = in_map;
    active_memory.port_write_map = out_map;
    z80_cold_reset(nullptr);
}

// One emulated frame's worth of sound CPU time in slices, as the scheduler gives it.
long run_frame() {
    long cycles = 0;
    for (int slice = 0; slice < 16; slice++) cycles += z80_run_cycles(100000 / 16);
    return cycles;
}

void BM_Z80MixedProgram(benchmark::State &state) {
    setup_machine();
    long cycles = 0;
    for (auto _ : state) cycles += run_frame();
    state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80MixedProgram);

}  // namespace

int main(int argc, char **argv) {
    const bool measured = run_benchmarks(argc, argv);
    setup_machine();
    auto start = std::chrono::steady_clock::now();
    long cycles = 0;
    const double duration = bench_seconds(1.0);
    double seconds = 0;
    while (seconds < duration) {
        cycles += run_frame();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("z80: %.1f x real time\n", static_cast<double>(cycles) / seconds / 6000000.0);
    return measured ? 0 : 1;
}
