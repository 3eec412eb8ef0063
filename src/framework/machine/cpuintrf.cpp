/*
 * Connects the CPUs of a machine to their cores and turns interrupt, NMI and reset requests into
 * calls on the right core. bind_cpu_cores has to run first, since the other functions reach the
 * cores through cpu_run_state. An operation on a CPU stands between begin_cpu_operation and
 * end_cpu_operation, which switch active_cpu, the memory context and, for shared cores, the
 * registers. An interrupt request passes from its generator to a line change; the acknowledge
 * functions later return the vector and drop a held line.
 */
#include "machine/cpuintrf.h"

#include <cstdlib>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "machine/timer.h"

// --- the dummy core -------------------------------------------------------

void cpu_noop_reset(void *) {}
void cpu_noop() {}
// Reports the whole budget as used, so time goes on for a CPU that does nothing.
int cpu_noop_run(int budget) { return budget; }
// A size of 0 is valid: prepare_cpus takes only a negative size as having no buffer.
int cpu_noop_save(void *) { return 0; }
void cpu_noop_load(const void *) {}
uint32_t cpu_noop_read() { return 0; }
void cpu_noop_write(uint32_t) {}
uint32_t cpu_noop_read_register(int) { return 0; }
void cpu_noop_write_register(int, uint32_t) {}
void cpu_noop_nmi(int) {}
void cpu_noop_irq(int, int) {}
void cpu_noop_ack_hook(AcknowledgeHook) {}

static int dummy_cycles_left;

const char *describe_dummy_cpu(const void *context, int selector) {
    if (!context) return "";
    switch (selector) {
    case CPU_TEXT_NAME: return "Dummy";
    case CPU_TEXT_FAMILY: return "no CPU";
    case CPU_TEXT_VERSION: return "0.0";
    case CPU_TEXT_SOURCE: return ".\\cpuintrf";
    default: return "";
    }
}

// The text needs 4 bytes with its terminating zero. The result agrees with longest_opcode_bytes
// below.
int dummy_instruction_text(char *text, uint32_t) {
    std::strcpy(text, "???");
    return 1;
}

// Gives callable functions to a CPU entry that has no real core, so callers need not test most of
// the pointers for null.
const CpuCore dummy_cpu_core = {
    .core_id = 0,
    .reset_core = cpu_noop_reset,
    .shutdown = cpu_noop,
    .run_cycles = cpu_noop_run,
    .consume_cycles = nullptr,
    .save_registers = cpu_noop_save,
    .load_registers = cpu_noop_load,
    .read_pc = cpu_noop_read,
    .write_pc = cpu_noop_write,
    .read_sp = cpu_noop_read,
    .write_sp = cpu_noop_write,
    .read_register = cpu_noop_read_register,
    .write_register = cpu_noop_write_register,
    .drive_nmi = cpu_noop_nmi,
    .drive_irq = cpu_noop_irq,
    .install_ack_hook = cpu_noop_ack_hook,
    .optional_hooks = {nullptr, nullptr, nullptr},
    .describe = describe_dummy_cpu,
    .decode_instruction = dummy_instruction_text,
    .irq_lines = 1,
    .fallback_vector = 0,
    .cycles_left_ptr = &dummy_cycles_left,
    .speed_factor = 1.0,
    .code_no_interrupt = 0,
    .code_irq = -1,
    .code_nmi = -1,
    .bus_read8 = read_byte_bus16,
    .bus_write8 = write_byte_bus16,
    .change_opcode_page = retarget_code_fetch_bus16,
    .address_unit_shift = 0,
    .address_width = 16,
    .big_endian = 0,
    .data_width_bytes = 1,
    .longest_opcode_bytes = 1,
    .table1_bits = 12,
    .table2_bits = 4,
    .ignored_low_bits = 0,
};

// Each core's core_id must equal its index here; bind_cpu_cores ends the program otherwise.
const CpuCore *cpu_core_table[CORE_COUNT] = {&dummy_cpu_core, &z80_cpu_core, &m68k_cpu_core};

// --- binding and per-CPU state ---------------------------------------------

CpuRunState cpu_run_state[MAX_CPUS];
// The last state requested for each line, which is how an acknowledge function tells a held line
// from an asserted one.
int irq_line_state[MAX_CPUS][MAX_IRQ_LINES];
int irq_line_vector[MAX_CPUS][MAX_IRQ_LINES];
// -1 while no CPU is running or being operated on.
int active_cpu = -1;
int cpu_count;

static const CpuSetup &setup_of(int cpu) { return current_setup->cpus[cpu]; }

void bind_cpu_cores() {
    for (int i = 0; i < CORE_COUNT; i++)
        if (!cpu_core_table[i] || cpu_core_table[i]->core_id != i) std::exit(1);

    // The first entry without a CPU ends the count: Z80, 68000, none gives 2, and entries after
    // the gap are not counted.
    cpu_count = 0;
    while (cpu_count < MAX_CPUS && cpu_core_index(setup_of(cpu_count).cpu_kind) != 0) cpu_count++;

    // Also clears the buffer and timer pointers without freeing them, so the register buffers must
    // already have been released. The timers go with the pool reset below.
    std::memset(cpu_run_state, 0, sizeof cpu_run_state);
    for (int k = 0; k < MAX_CPUS; k++) {
        int index = cpu_core_index(setup_of(k).cpu_kind);
        // Every entry gets a core, also those past cpu_count; a kind outside the table gets the
        // dummy.
        cpu_run_state[k].core = index < CORE_COUNT ? cpu_core_table[index] : &dummy_cpu_core;
    }

    reset_timer_pool();
    // The pool reset has ended these timers. With the old pointers kept, setup_frame_timing would
    // release timers that no longer belong to it.
    frame_stopwatch = nullptr;
    vblank_slot_timer = nullptr;
    slice_timer = nullptr;
}

// Makes a CPU the active one for a short operation. The result has to be handed to
// end_cpu_operation, which uses it to restore active_cpu and the memory context.
int begin_cpu_operation(int cpu) {
    int previous = active_cpu;
    active_cpu = cpu;
    load_cpu_memory_context(cpu);
    const CpuRunState &run = cpu_run_state[cpu];
    if (run.must_swap) run.core->load_registers(run.register_buffer);
    return previous;
}

void end_cpu_operation(int previous) {
    // Finds the CPU through active_cpu, so nested operations must end in the reverse order of
    // their beginning.
    const CpuRunState &run = cpu_run_state[active_cpu];
    if (run.must_swap) run.core->save_registers(run.register_buffer);
    active_cpu = previous;
    // A previous value of -1 means no CPU was active, so there is no memory context to go back to.
    if (previous >= 0) load_cpu_memory_context(previous);
}

void apply_irq_line_packed(int packed) {
    int line = packed & 7, cpu = (packed >> 3) & 7, state = packed >> 6;
    int previous = begin_cpu_operation(cpu);
    irq_line_state[cpu][line] = state;
    const CpuCore *core = cpu_run_state[cpu].core;
    switch (state) {
    case IRQ_CLEAR: core->drive_irq(line, 0); break;
    case IRQ_ASSERT:
    // The core sees no difference between assert and hold. It lies in the stored state: the
    // acknowledge function releases a held line, while an asserted one waits for a clear.
    case IRQ_HOLD: core->drive_irq(line, 1); break;
    case IRQ_PULSE: core->drive_irq(line, 1); core->drive_irq(line, 0); break;
    default: break;
    }
    end_cpu_operation(previous);
    // Wakes a CPU that waits for an interrupt, after the previous context is back. A cleared line
    // wakes nothing.
    if (state != 0) fire_trigger(TRIGGER_INTERRUPT + cpu);
}

void apply_nmi_line_packed(int packed) {
    // There is no line field here, so the state begins at bit 3: 9 is CPU 1, state 1.
    int cpu = packed & 7, state = packed >> 3;
    int previous = begin_cpu_operation(cpu);
    const CpuCore *core = cpu_run_state[cpu].core;
    switch (state) {
    case IRQ_CLEAR: core->drive_nmi(0); break;
    case IRQ_ASSERT:
    case IRQ_HOLD: core->drive_nmi(1); break;
    case IRQ_PULSE: core->drive_nmi(1); core->drive_nmi(0); break;
    default: break;
    }
    end_cpu_operation(previous);
    if (state != 0) fire_trigger(TRIGGER_INTERRUPT + cpu);
}

bool cpu_accepts_interrupts(int cpu) {
    const CpuSchedule &s = cpu_schedule[cpu];
    // Only these three reasons block an interrupt. A CPU suspended for another reason still gets
    // it, so that the interrupt trigger can wake it.
    return (s.suspend_reasons & (SUSPEND_HALT | SUSPEND_RESET | SUSPEND_NO_SOUND)) == 0 || s.keeps_time;
}

void interrupt_cpu_with_value(int cpu, int (*generator)(), int value) {
    if (cpu < 0 || cpu >= MAX_CPUS || !cpu_accepts_interrupts(cpu)) return;
    const CpuCore *core = cpu_run_state[cpu].core;
    if (generator) {
        int previous = begin_cpu_operation(cpu);
        // Replaces the value passed in. The generator runs with this CPU active, so it can use
        // running_cpu_pc or the CPU's memory.
        value = generator();
        end_cpu_operation(previous);
    }
    // The special values are tested before the rest is taken as a vector or level, because they
    // are ordinary integers in the same range.
    if (value == core->code_no_interrupt) return;
    if (value == core->code_nmi) {
        apply_nmi_line_packed(cpu | IRQ_PULSE << 3);
        return;
    }
    int line = 0, vector = value;
    if (cpu_core_index(setup_of(cpu).cpu_kind) == CPU_M68000) {
        line = (value >= 1 && value <= 7) ? value : 0;
        vector = -1;  // autovector
    }
    if (line < core->irq_lines) irq_line_vector[cpu][line] = vector;
    apply_irq_line_packed(line | cpu << 3 | IRQ_HOLD << 6);
}

// The CPU is in the low 3 bits and the value above them: 2041 is value 255 for CPU 1.
void interrupt_cpu_on_timer(int packed) { interrupt_cpu_with_value(packed & 7, nullptr, packed >> 3); }

void run_periodic_interrupt(int cpu) {
    if (setup_of(cpu).periodic_irq_source) interrupt_cpu_with_value(cpu, setup_of(cpu).periodic_irq_source, 0);
}

void fire_trigger_on_timer(int trigger) { fire_trigger(trigger); }

template <int N>
static int acknowledge_irq(int line) {
    const CpuCore *core = cpu_run_state[N].core;
    if (line < 0 || line >= MAX_IRQ_LINES) return core->fallback_vector;
    if (irq_line_state[N][line] == IRQ_HOLD) {
        // Called by the core while this CPU is running, so the line is driven directly without
        // switching context.
        core->drive_irq(line, 0);
        irq_line_state[N][line] = IRQ_CLEAR;
    }
    return irq_line_vector[N][line];
}

int acknowledge_irq_cpu0(int line) { return acknowledge_irq<0>(line); }
int acknowledge_irq_cpu1(int line) { return acknowledge_irq<1>(line); }
int acknowledge_irq_cpu2(int line) { return acknowledge_irq<2>(line); }
int acknowledge_irq_cpu3(int line) { return acknowledge_irq<3>(line); }

static constexpr AcknowledgeHook acknowledge_hooks[MAX_CPUS] = {
    acknowledge_irq_cpu0, acknowledge_irq_cpu1, acknowledge_irq_cpu2, acknowledge_irq_cpu3,
    nullptr, nullptr, nullptr, nullptr,
};

void reset_cpu_now(int cpu) {
    int previous = begin_cpu_operation(cpu);
    const CpuCore *core = cpu_run_state[cpu].core;
    core->reset_core(setup_of(cpu).reset_context);
    core->install_ack_hook(acknowledge_hooks[cpu]);
    end_cpu_operation(previous);
}

void apply_reset_halt_line_packed(int packed) {
    int cpu = packed & 7, state = packed >> 3;
    switch (state) {
    case IRQ_PULSE: reset_cpu_now(cpu); break;
    case IRQ_ASSERT: change_cpu_suspend(cpu, 1, SUSPEND_RESET); break;
    case IRQ_CLEAR:
        // Leaving reset restarts the CPU, and does so before the suspension is lifted so that it
        // resumes from the reset state. If it was not held in reset, its state is kept.
        if (cpu_schedule[cpu].suspend_reasons & SUSPEND_RESET) reset_cpu_now(cpu);
        change_cpu_suspend(cpu, 0, SUSPEND_RESET);
        break;
    default: break;
    }
}

// CPU 0 stands in when none is active, which keeps -1 from being used as an index.
static int running_or_first_cpu() { return active_cpu >= 0 ? active_cpu : 0; }

int generate_no_interrupt() { return cpu_run_state[running_or_first_cpu()].core->code_no_interrupt; }

uint32_t running_cpu_pc() { return cpu_run_state[running_or_first_cpu()].core->read_pc(); }

// Gives the game about one second: end_vblank takes off 1 per frame. The fraction is dropped, so
// 59.9 frames a second gives 59.
void kick_watchdog(uint32_t, uint32_t) { watchdog_countdown = static_cast<int>(current_setup->frame_rate); }
