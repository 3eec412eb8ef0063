// Test core rows that log their slices into the doubles' call record, and a
// two-CPU machine to run them on. The rows replace entries 1 and 2 of the core
// table (with the right core_id) and are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "support/doubles.h"
#include "machine/timer.h"

namespace test_machine {

struct CoreLog {
    int left;       // the core's cycle counter
    int burned;     // cycles taken away through the burn operation
    int slices;
    int registers;  // the live register block: one word, counting slices
    int register_size = 4;
    bool log_slices = true;
    std::function<void(int budget)> during_slice;  // what the "program" does inside a slice
};
inline CoreLog cores[3];

inline std::string num(double seconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9f", seconds);
    return text;
}

// The core has run `cycles` of its slice.
inline void advance(int core, int cycles) { cores[core].left -= cycles; }

template <int N>
int run_slice(int budget) {
    CoreLog &c = cores[N];
    c.left = budget;
    c.slices++;
    c.registers++;
    if (c.log_slices) note_call("run " + std::to_string(active_cpu));
    if (c.during_slice) c.during_slice(budget);
    if (c.left > 0) c.left = 0;  // the rest of the slice runs
    return budget - c.left;
}
template <int N>
int burn(int cycles) {
    cores[N].left -= cycles;
    cores[N].burned += cycles;
    return 0;
}
template <int N>
int save_block(void *block) {
    if (block) std::memcpy(block, &cores[N].registers, sizeof(int));
    return cores[N].register_size;
}
template <int N>
void load_block(const void *block) {
    std::memcpy(&cores[N].registers, block, sizeof(int));
}
template <int N>
const char *source(const void *, int selector) {
    return selector == CPU_TEXT_SOURCE ? (N == 1 ? ".\\test\\one" : ".\\test\\two") : "";
}
template <int N>
void nmi(int state) {
    note_call("nmi " + std::to_string(N) + " " + std::to_string(state));
}

template <int N>
CpuCore make_row(bool burns) {
    CpuCore row = N == 1 ? z80_cpu_core : m68k_cpu_core;
    row.core_id = N;
    row.run_cycles = run_slice<N>;
    row.consume_cycles = burns ? burn<N> : nullptr;
    row.save_registers = save_block<N>;
    row.load_registers = load_block<N>;
    row.describe = source<N>;
    row.drive_nmi = nmi<N>;
    row.cycles_left_ptr = &cores[N].left;
    row.speed_factor = 1.0;
    return row;
}

inline int free_timer_count() {
    int n = 0;
    for (Timer *t = free_timers; t; t = t->next) n++;
    return n;
}

// A machine of two CPUs: CPU 0 on row 2, CPU 1 (the audio CPU) on row 1.
class Machine : public ::testing::Test {
protected:
    CpuCore row1 = make_row<1>(false);
    CpuCore row2 = make_row<2>(false);
    MachineSetup setup{};
    GameEntry game{".\\drivers\\test", nullptr, "testgame", "Test Game", "2026", "Nobody", &setup,
                   nullptr, nullptr, nullptr, 0};

    void SetUp() override {
        reset_doubles();
        for (CoreLog &c : cores) c = CoreLog{};
        setup.cpus[0].cpu_kind = CPU_M68000;
        setup.cpus[0].clock_hz = 12000000;
        setup.cpus[1].cpu_kind = CPU_Z80 | CPU_AUDIO;
        setup.cpus[1].clock_hz = 4000000;
        setup.frame_rate = 60.0f;
        setup.sync_points_per_frame = 1;
        setup.bitmap_width = 320;
        setup.bitmap_height = 256;
        setup.visible_rect = {8, 311, 16, 239};
        machine_state.audio_rate = 44100;
    }
    void TearDown() override {
        cpu_core_table[1] = &z80_cpu_core;
        cpu_core_table[2] = &m68k_cpu_core;
        machine_state.audio_rate = 0;
        release_memory_tables();
    }
    void bind() {
        cpu_core_table[1] = &row1;
        cpu_core_table[2] = &row2;
        current_setup = machine_state.setup = &setup;
        current_game = machine_state.game = &game;
        bind_cpu_cores();
        // No maps: every address is unmapped, which the cores' resets read as 0.
        build_memory_lookup_tables();
    }
    // Binds the machine and runs it until the user interface asks to quit.
    void run() {
        bind();
        drive_cpu_slices();
    }
};

}  // namespace test_machine
