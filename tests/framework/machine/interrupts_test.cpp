// Interrupt values, lines and acknowledges, against recording core rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "support/doubles.h"
#include "machine/timer.h"

namespace {

// Turns interrupt values, packed line words and reset requests into text that can be compared:
// copies of the Z80 and 68000 rows get drive functions that append to core_calls. The fixture puts
// those copies in the core table, binds CPU 0 as a 68000 and CPU 1 as a Z80, and clears the shared
// line and suspend state. Tests then call the interrupt functions and compare core_calls,
// irq_line_state and the suspend reasons. Table-driven tests call SetUp again for each row, so no
// row sees the state of the one before.
std::vector<std::string> core_calls;
void record_irq(int line, int state) { core_calls.push_back("irq " + std::to_string(line) + "=" + std::to_string(state)); }
void record_nmi(int state) { core_calls.push_back("nmi " + std::to_string(state)); }

// Works on a copy, so the real row keeps its own drive functions and the copy keeps everything
// else, such as fallback_vector.
CpuCore recording_row(const CpuCore &row) {
    CpuCore r = row;
    r.drive_irq = record_irq;
    r.drive_nmi = record_nmi;
    return r;
}

class Interrupts : public ::testing::Test {
protected:
    CpuCore m68k_row = recording_row(m68k_cpu_core);
    CpuCore z80_row = recording_row(z80_cpu_core);
    MachineSetup setup{};
    void SetUp() override {
        reset_doubles();
        core_calls.clear();
        cpu_core_table[1] = &z80_row;
        cpu_core_table[2] = &m68k_row;
        setup.cpus[0].cpu_kind = CPU_M68000;
        setup.cpus[1].cpu_kind = CPU_Z80 | CPU_AUDIO;
        current_setup = &setup;
        // Binding needs the table rows and current_setup in place, and the loop below needs the
        // bound core for its fallback vector: -1 on the 68000, 0xff on the Z80.
        bind_cpu_cores();
        for (int cpu = 0; cpu < 2; cpu++) {
            cpu_schedule[cpu].suspend_reasons = 0;
            for (int line = 0; line < MAX_IRQ_LINES; line++) {
                irq_line_state[cpu][line] = 0;
                irq_line_vector[cpu][line] = cpu_run_state[cpu].core->fallback_vector;
            }
        }
        double_calls.clear();
    }
    // The other CPU waits for the interrupt trigger of `cpu`: it wakes when that trigger fires.
    void watch_trigger(int cpu) {
        // The watcher is 1 - cpu, so this works for CPUs 0 and 1 only.
        cpu_schedule[1 - cpu].suspend_reasons = SUSPEND_TRIGGER;
        cpu_schedule[1 - cpu].awaited_trigger = TRIGGER_INTERRUPT + cpu;
    }
    // Means something only after watch_trigger; SetUp leaves the reasons at 0, which would read as
    // fired.
    bool trigger_fired(int cpu) { return cpu_schedule[1 - cpu].suspend_reasons == 0; }
    // The recording rows are members of the fixture and die with it, so the table must point at
    // the lasting rows again.
    void TearDown() override {
        cpu_core_table[1] = &z80_cpu_core;
        cpu_core_table[2] = &m68k_cpu_core;
    }
};

TEST_F(Interrupts, ValuesChooseLineAndVector) {
    struct Row {
        int cpu, value;
        std::vector<std::string> calls;
        int line, state, vector;
    } rows[] = {
        {0, 0, {}, 0, 0, -1},             // the 68000's no-interrupt value
        {0, 3, {"irq 3=1"}, 3, 2, -1},    // level 3, autovector, held
        {0, 9, {"irq 0=1"}, 0, 2, -1},    // out of range: line 0
        {0, 7, {"irq 7=1"}, 7, 2, -1},
        {1, 0xff, {"irq 0=1"}, 0, 2, 0xff},
        {1, 0x38, {"irq 0=1"}, 0, 2, 0x38},
        {1, -2, {"nmi 1", "nmi 0"}, 0, 0, 0xff},  // NMI pulse
        {1, -1, {}, 0, 0, 0xff},          // the Z80's no-interrupt value
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("cpu " + std::to_string(r.cpu) + " value " + std::to_string(r.value));
        SetUp();
        watch_trigger(r.cpu);
        interrupt_cpu_with_value(r.cpu, nullptr, r.value);
        EXPECT_EQ(core_calls, r.calls);
        EXPECT_EQ(irq_line_state[r.cpu][r.line], r.state);
        EXPECT_EQ(irq_line_vector[r.cpu][r.line], r.vector);
        // The waiting CPU wakes exactly when the core was driven, for an NMI as well as for a
        // line.
        EXPECT_EQ(trigger_fired(r.cpu), !r.calls.empty());
    }
}

TEST_F(Interrupts, GeneratorResultIsTheValue) {
    setup.cpus[0].frame_irq_source = [] { return 2; };
    interrupt_cpu_with_value(0, setup.cpus[0].frame_irq_source, 0);
    EXPECT_EQ(core_calls, std::vector<std::string>{"irq 2=1"});
    EXPECT_EQ(active_cpu, -1);
}

TEST_F(Interrupts, AcknowledgeClearsOnlyHeldLines) {
    interrupt_cpu_with_value(1, nullptr, 0x20);
    // The acknowledge returns the vector stored with the value and drops a held line (state 2) to
    // 0.
    EXPECT_EQ(acknowledge_irq_cpu1(0), 0x20);
    EXPECT_EQ(irq_line_state[1][0], 0);
    EXPECT_EQ(core_calls, (std::vector<std::string>{"irq 0=1", "irq 0=0"}));
    core_calls.clear();
    // 72 is 0 | 1 << 3 | 1 << 6: line, CPU, then state. State 1 outlasts an acknowledge and goes
    // only when 8, the same word with state 0, arrives.
    apply_irq_line_packed(72);  // line 0 of CPU 1 asserted
    EXPECT_EQ(irq_line_state[1][0], 1);
    acknowledge_irq_cpu1(0);
    EXPECT_EQ(irq_line_state[1][0], 1);
    apply_irq_line_packed(8);  // and cleared
    EXPECT_EQ(irq_line_state[1][0], 0);
    EXPECT_EQ(core_calls, (std::vector<std::string>{"irq 0=1", "irq 0=0"}));
}

TEST_F(Interrupts, PackedLineStates) {
    struct Row {
        int packed;
        std::vector<std::string> calls;
        bool trigger;
    } rows[] = {
        {0 | 0 << 3 | 3 << 6, {"irq 0=1", "irq 0=0"}, true},
        {5 | 0 << 3 | 1 << 6, {"irq 5=1"}, true},
        {5 | 0 << 3 | 0 << 6, {"irq 5=0"}, false},
        {2 | 0 << 3 | 7 << 6, {}, true},  // an unknown state drives nothing
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.packed);
        SetUp();
        watch_trigger(0);
        apply_irq_line_packed(r.packed);
        EXPECT_EQ(core_calls, r.calls);
        // Only state 0 leaves the waiting CPU asleep; the pulse, the assert and even the unknown
        // state 7 wake it.
        EXPECT_EQ(trigger_fired(0), r.trigger);
    }
}

TEST_F(Interrupts, SuspendedCpusLoseOrKeepInterrupts) {
    struct Row {
        int reasons;
        bool delivered;
    } rows[] = {{SUSPEND_RESET, false}, {SUSPEND_NO_SOUND, false}, {SUSPEND_HALT, false}, {SUSPEND_TRIGGER, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.reasons);
        SetUp();
        watch_trigger(1);
        // Set after watch_trigger, which touches only CPU 0, the watcher here.
        cpu_schedule[1].suspend_reasons = r.reasons;
        interrupt_cpu_with_value(1, nullptr, 0x10);
        EXPECT_EQ(!core_calls.empty(), r.delivered);
        EXPECT_EQ(trigger_fired(1), r.delivered);
    }
    SetUp();
    interrupt_cpu_with_value(8, nullptr, 1);
    EXPECT_TRUE(core_calls.empty());
}

TEST_F(Interrupts, OnTimerValuesAreSigned) {
    // The low three bits of -15 are 1 and -15 >> 3 is -2, so the sign survives unpacking.
    interrupt_cpu_on_timer(-15);  // CPU 1, value -2: an NMI
    EXPECT_EQ(core_calls, (std::vector<std::string>{"nmi 1", "nmi 0"}));
}

TEST_F(Interrupts, ResetHaltLine) {
    static int resets;
    resets = 0;
    // A lambda without captures fits the plain function pointer, which is why the counter is
    // static and zeroed by hand.
    z80_row.reset_core = [](void *) { resets++; };
    apply_reset_halt_line_packed(1 | 1 << 3);  // hold in reset
    EXPECT_EQ(cpu_schedule[1].suspend_reasons, SUSPEND_RESET);
    apply_reset_halt_line_packed(1 | 0 << 3);  // release: reset first
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(cpu_schedule[1].suspend_reasons, 0);
    apply_reset_halt_line_packed(1 | 3 << 3);  // pulse: reset at once
    EXPECT_EQ(resets, 2);
    apply_reset_halt_line_packed(1 | 0 << 3);  // not held: no reset
    EXPECT_EQ(resets, 2);
}

TEST(DummyCore, Texts) {
    int context = 0;
    EXPECT_STREQ(describe_dummy_cpu(nullptr, CPU_TEXT_NAME), "");
    EXPECT_STREQ(describe_dummy_cpu(&context, CPU_TEXT_NAME), "Dummy");
    EXPECT_STREQ(describe_dummy_cpu(&context, CPU_TEXT_FAMILY), "no CPU");
    EXPECT_STREQ(describe_dummy_cpu(&context, CPU_TEXT_VERSION), "0.0");
    EXPECT_STREQ(describe_dummy_cpu(&context, CPU_TEXT_SOURCE), ".\\cpuintrf");
    EXPECT_STREQ(describe_dummy_cpu(&context, 3), "");
    char text[8];
    // The text takes four bytes with its terminator, while the return value is 1.
    EXPECT_EQ(dummy_instruction_text(text, 0), 1);
    EXPECT_STREQ(text, "???");
    EXPECT_EQ(dummy_cpu_core.run_cycles(1234), 1234);
}

}  // namespace
