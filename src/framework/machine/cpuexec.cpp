/*
 * Runs the emulated machine. drive_cpu_slices prepares the CPUs, starts the machine and then
 * repeats: choose a CPU, load its context, run it for the slice budget, save the context and
 * account for the cycles. Timers set by setup_frame_timing divide each frame into equal slots; a
 * slot raises the frame interrupts that are due, and the last slot of a frame draws it and begins
 * the next. Callbacks never stop the loop themselves: they set quit_requested or reset_requested,
 * which it tests between slices.
 */
#include "machine/cpuexec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/driver.h"
#include "gamedata/hiscore.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "sound/sound.h"
#include "ui/ui.h"

// setup_frame_timing releases and recreates these three on each start, while bind_cpu_cores only
// sets them to null after it has reset the pool.
Timer *slice_timer;
Timer *frame_stopwatch;
Timer *vblank_slot_timer;
double scan_lines_per_second;
int watchdog_countdown = -1;
int reset_requested;
int quit_requested;
int screen_wipe_requested;
int full_refresh_request;
int vblank_slots_per_frame;
double vblank_slot_period;

static double line_period;
// Slots left in the current frame, from vblank_slots_per_frame down; the frame ends when it
// reaches 0.
static int frame_slot_countdown;

// Indexed by CPU number. A hook is told only the line, so each CPU needs a function of its own to
// know whose line is meant.
static constexpr AcknowledgeHook acknowledge_hooks[MAX_CPUS] = {
    acknowledge_irq_cpu0, acknowledge_irq_cpu1, acknowledge_irq_cpu2, acknowledge_irq_cpu3,
    nullptr, nullptr, nullptr, nullptr,
};

// The frame structure cannot go on without its timers: an empty pool ends the program.
static Timer *start_needed_timer(double delay, bool periodic, int parameter, void (*callback)(int)) {
    Timer *t = periodic ? start_periodic_timer(delay, parameter, callback)
                        : start_oneshot_timer(delay, parameter, callback);
    if (t) return t;
    static const char message[] = "Out of timers: all 256 are in use";
    std::fprintf(stderr, "%s\n", message);
    if (log_file) {
        std::fprintf(log_file, "%s\n", message);
        std::fflush(log_file);
    }
    std::exit(1);
}

// Has no callback to run; it is only restarted, at interrupt slots or at the end of vblank, to
// mark that moment.
static Timer *new_stopwatch() { return start_needed_timer(TIME_NEVER, false, 0, nullptr); }

static void save_and_release_high_scores() {
    // Scores that were never loaded must not be saved: the game's memory would not yet hold the
    // list.
    if (high_scores_loaded()) save_high_scores();
    release_score_table();
}

// Saves the scores at once, while the game's memory still holds them. The restart itself waits
// until the run loop sees the flag between two slices.
void schedule_restart() {
    save_and_release_high_scores();
    reset_requested = 1;
}

void fire_slice_trigger(int) { fire_trigger(TRIGGER_SLICE_END); }

// --- frame timing ----------------------------------------------------------------

static int slots_for(const MachineSetup &setup) {
    // Finds the least common multiple by trying multiples of the largest count: for 1, 3 and 4 it
    // tries 4, 8 and 12 and returns 12. Starting at 1 keeps the step above zero when no CPU has
    // frame interrupts, and counts of 0 are skipped to avoid dividing by them.
    int largest = 1;
    for (int cpu = 0; cpu < cpu_count; cpu++)
        if (setup.cpus[cpu].frame_irqs_per_frame > largest) largest = setup.cpus[cpu].frame_irqs_per_frame;
    for (int m = largest;; m += largest) {
        bool all_divide = true;
        for (int cpu = 0; cpu < cpu_count; cpu++) {
            int n = setup.cpus[cpu].frame_irqs_per_frame;
            if (n > 0 && m % n != 0) all_divide = false;
        }
        if (all_divide) return m;
    }
}

void setup_frame_timing() {
    const MachineSetup &setup = *current_setup;
    // This also runs on a restart, when the pointers still hold the timers of the previous run.
    release_timer(slice_timer);
    release_timer(frame_stopwatch);
    release_timer(vblank_slot_timer);
    slice_timer = frame_stopwatch = vblank_slot_timer = nullptr;

    int slices = setup.sync_points_per_frame > 1 ? setup.sync_points_per_frame : 1;
    float slices_per_second = static_cast<float>(slices) * setup.frame_rate;
    slice_timer = start_needed_timer(1.0 / slices_per_second, true, 0, fire_slice_trigger);

    double frame_period = 1.0 / setup.frame_rate;
    frame_stopwatch = new_stopwatch();

    if (setup.vblank_time_us != 0) {
        // Both edges of the rectangle are visible, hence the + 1: rows 16 to 239 are 224 lines. At
        // 60 Hz with 2500 us of vblank, a line lasts (16667 - 2500) / 224, about 63.2 us.
        int visible = setup.visible_rect.max_y - setup.visible_rect.min_y + 1;
        line_period = (frame_period - setup.vblank_time_us * 1e-6) / visible;
    } else {
        line_period = frame_period / setup.bitmap_height;
    }
    scan_lines_per_second = 1.0 / line_period;

    int m = slots_for(setup);
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        int n = setup.cpus[cpu].frame_irqs_per_frame;
        // With 12 slots, CPUs with 1, 3 and 4 interrupts a frame get one every 12, 4 and 3 slots.
        // The -1 marks a CPU without frame interrupts, and run_vblank_slot tests for it.
        cpu_run_state[cpu].slot_countdown = cpu_run_state[cpu].slots_per_irq = n > 0 ? m / n : -1;
    }
    vblank_slots_per_frame = m;
    float slots_per_second = static_cast<float>(m) * setup.frame_rate;
    vblank_slot_period = 1.0 / slots_per_second;
    frame_slot_countdown = m;

    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuRunState &run = cpu_run_state[cpu];
        const CpuSetup &c = setup.cpus[cpu];
        release_timer(run.irq_stopwatch);
        release_timer(run.periodic_timer);
        run.irq_stopwatch = run.periodic_timer = nullptr;
        // A CPU without frame interrupts gets the period of a whole frame, which also avoids a
        // division by zero.
        int irqs = c.frame_irqs_per_frame > 1 ? c.frame_irqs_per_frame : 1;
        run.irq_period = 1.0 / (irqs * static_cast<double>(setup.frame_rate));
        run.irq_stopwatch = new_stopwatch();
        int rate = c.periodic_irq_rate;
        if (rate != 0) {
            // One field holds two units: from 50000 up it is a period in nanoseconds, below that a
            // frequency in Hz. So 100000 means 0.1 ms, and 250 means 4 ms.
            double period = rate >= 50000 ? rate * 1e-9 : rate > 0 ? 1.0 / rate : 0;
            run.periodic_period = period;
            // A period of 0 would fire without end; such a rate gives no periodic interrupt.
            if (period > 0) run.periodic_timer = start_needed_timer(period, true, cpu, run_periodic_interrupt);
        }
    }

    // Time starts at the end of a vblank, so the last slot of a frame must fall one vblank time
    // before the frame is over. With one slot at 60 Hz and 2.5 ms of vblank, the first delay is
    // about 14.2 ms.
    double delay = vblank_slot_period - setup.vblank_time_us * 1e-6;
    while (delay < 0) {
        // When vblank is longer than a slot, some slots already lie in the past. They are counted
        // with -1, which raises no interrupt: with 10 slots at 60 Hz and 2.5 ms, the delay goes
        // from -0.83 ms to 0.83 ms after one such slot.
        run_vblank_slot(-1);
        delay += vblank_slot_period;
    }
    vblank_slot_timer = start_needed_timer(delay, false, 0, start_vblank_slots);
}

// The first delay differs from the slot period, so a one-shot timer leads here and a periodic one
// takes over. The slot that is due now is run at once.
void start_vblank_slots(int parameter) {
    vblank_slot_timer = start_needed_timer(vblank_slot_period, true, parameter, run_vblank_slot);
    run_vblank_slot(parameter);
}

void run_vblank_slot(int parameter) {
    const MachineSetup &setup = *current_setup;
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuRunState &run = cpu_run_state[cpu];
        if (run.slots_per_irq != -1) {
            // The countdown and the stopwatch below also advance for a parameter of -1, so slots
            // passed over at setup keep the later ones in step.
            if (--run.slot_countdown == 0) {
                if (parameter != -1) {
                    if (setup.cpus[cpu].frame_irq_source)
                        interrupt_cpu_with_value(cpu, setup.cpus[cpu].frame_irq_source, 0);
                    run.frame_irqs_left--;
                }
                run.slot_countdown = run.slots_per_irq;
                restart_timer(run.irq_stopwatch);
            }
        } else if (frame_slot_countdown == 1) {
            // Once a frame, at its last slot. The test is for 1 because the countdown is lowered
            // only after this loop.
            restart_timer(run.irq_stopwatch);
        }
    }
    // The last slot is the start of vblank: the finished frame is drawn, the end of vblank is
    // timed, and the next frame's inputs and interrupt counts are set up.
    if (--frame_slot_countdown == 0) {
        if (!(setup.video_flags & VIDEO_UPDATE_AFTER_VBLANK)) quit_requested = complete_frame();
        start_needed_timer(setup.vblank_time_us * 1e-6, false, 0, end_vblank);
        begin_frame();
        frame_slot_countdown = vblank_slots_per_frame;
    }
}

void end_vblank(int) {
    // The same flag, tested the other way round in run_vblank_slot, makes sure that a frame is
    // completed at only one of the two places.
    if (current_setup->video_flags & VIDEO_UPDATE_AFTER_VBLANK) quit_requested = complete_frame();
    end_vblank_inputs();
    // A value of -1 or 0 stays as it is. A countdown of 60 restarts the machine at the 60th vblank
    // end unless it is set again before.
    if (watchdog_countdown > 0 && --watchdog_countdown == 0) schedule_restart();
    restart_timer(frame_stopwatch);
}

void begin_frame() {
    // Tried again each frame until the guards report ready, because the game first has to set up
    // its own score table.
    if (high_score_list_exists() && !high_scores_loaded() && score_guards_ready()) load_high_scores();
    recompute_port_values();
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        const CpuSchedule &s = cpu_schedule[cpu];
        bool suspended = s.suspend_reasons && !s.keeps_time;
        // The frame interrupts still to come after the next one: 4 a frame gives 3. A suspended
        // CPU gets -1 unless it keeps time.
        cpu_run_state[cpu].frame_irqs_left = suspended ? -1 : current_setup->cpus[cpu].frame_irqs_per_frame - 1;
    }
}

// Returns 1 when the program should end; the callers store this in quit_requested. Sound, the user
// interface and the platform step also run for a skipped frame.
int complete_frame() {
    const MachineSetup &setup = *current_setup;
    step_audio_chain();
    bool skipped = frameskip_table[frameskip_level][frameskip_position] == 1;
    if (!skipped) {
        // Both this request and the full refresh stay pending through skipped frames, until a
        // frame is really drawn.
        if (screen_wipe_requested) {
            wipe_bitmap(machine_state.screen);
            screen_wipe_requested = 0;
        }
        if (setup.draw_frame) setup.draw_frame(machine_state.screen, full_refresh_request);
        full_refresh_request = 0;
    }
    if (run_frame_ui()) return 1;
    if (platform_frame_tick()) return 1;  // the program was asked to close
    if (setup.frame_end_hook) setup.frame_end_hook();
    return 0;
}

// --- the run loop ---------------------------------------------------------------------

static void load_context(int cpu) {
    active_cpu = cpu;
    load_cpu_memory_context(cpu);
    const CpuRunState &run = cpu_run_state[cpu];
    // Needed only where CPUs share a core; a core with a single CPU still holds that CPU's
    // registers.
    if (run.must_swap) run.core->load_registers(run.register_buffer);
}

static void save_context(int cpu) {
    const CpuRunState &run = cpu_run_state[cpu];
    if (run.must_swap) run.core->save_registers(run.register_buffer);
}

static std::string source_text(int cpu) {
    if (cpu_core_index(current_setup->cpus[cpu].cpu_kind) >= CORE_COUNT) return "";
    const char *text = cpu_run_state[cpu].core->describe(nullptr, CPU_TEXT_SOURCE);
    return text ? text : "";
}

static void release_register_buffers() {
    for (CpuRunState &run : cpu_run_state) {
        std::free(run.register_buffer);
        // Set to null so that a second release frees nothing twice.
        run.register_buffer = nullptr;
    }
}

// Register buffers, swap flags, line states. False when a CPU that shares its core has no buffer.
static bool prepare_cpus() {
    std::string sources[MAX_CPUS];
    // All the texts are gathered first, because the comparison below also looks at CPUs with
    // higher numbers.
    for (int cpu = 0; cpu < cpu_count; cpu++) sources[cpu] = source_text(cpu);
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuRunState &run = cpu_run_state[cpu];
        // CPUs with equal source texts run on one core and must swap registers at each change.
        // With texts A, A and B, the first two swap and the third does not.
        run.must_swap = 0;
        for (int other = 0; other < cpu_count; other++)
            if (other != cpu && sources[other] == sources[cpu]) run.must_swap = 1;
        // Called with null, the core only reports the size it needs.
        int size = run.core->save_registers(nullptr);
        // A size of 0 still gets one byte, so that null means a failure. The zeros matter because
        // start_machine loads this buffer before the core's first reset.
        run.register_buffer = size >= 0 ? std::calloc(1, size > 0 ? size : 1) : nullptr;
        if (!run.register_buffer && run.must_swap) {
            std::fprintf(stderr, "No memory for the registers of CPU %d\n", cpu);
            if (log_file) {
                std::fprintf(log_file, "No memory for the registers of CPU %d\n", cpu);
                std::fflush(log_file);
            }
            release_register_buffers();
            return false;
        }
        for (int line = 0; line < MAX_IRQ_LINES; line++) {
            irq_line_state[cpu][line] = IRQ_CLEAR;
            irq_line_vector[cpu][line] = run.core->fallback_vector;
        }
    }
    return true;
}

static void start_machine() {
    const MachineSetup &setup = *current_setup;
    read_score_table(machine_state.game->short_name);
    arm_score_guards();
    setup_frame_timing();
    watchdog_countdown = -1;
    reset_sound_chips();
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        if ((setup.cpus[cpu].cpu_kind & CPU_AUDIO) && machine_state.audio_rate == 0)
            change_cpu_suspend(cpu, 1, SUSPEND_NO_SOUND);
        else
            change_cpu_suspend(cpu, 0, SUSPEND_RESET);
    }
    // Cleared before the reset code below runs, so a restart requested from there still reaches
    // the run loop.
    reset_requested = 0;
    if (setup.reset_machine) setup.reset_machine();
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuRunState &run = cpu_run_state[cpu];
        load_context(cpu);
        run.core->reset_core(setup.cpus[cpu].reset_context);
        run.core->install_ack_hook(acknowledge_hooks[cpu]);
        // Keeps the fresh reset state; the next CPU on the same core would overwrite it otherwise.
        save_context(cpu);
        run.cycles_run = 0;
    }
    begin_frame();
    quit_requested = 0;
}

void drive_cpu_slices() {
    if (!prepare_cpus()) {
        cpu_count = 0;
        return;
    }
    start_machine();
    while (!quit_requested) {
        if (reset_requested) {
            start_machine();
            // Goes back to the loop test, so a quit or another restart is noticed before a CPU
            // runs.
            continue;
        }
        int cpu;
        // No CPU was chosen in this pass; the flags are tested again before the next try.
        if (!schedule_next_slice(&cpu)) continue;
        CpuRunState &run = cpu_run_state[cpu];
        load_context(cpu);
        // Another CPU may have run since this one's last slice, so the opcode page is set again
        // from the program counter just loaded.
        run.core->change_opcode_page(run.core->read_pc());
        int ran = run.core->run_cycles(slice_budget);
        run.cycles_run += ran;
        save_context(cpu);
        // Cleared after the registers are saved and before the accounting, so code called from
        // there finds no CPU active.
        active_cpu = -1;
        account_cpu_slice(cpu, ran);
    }
    // Must come before the cores shut down. CPUs that share a core each call its shutdown, so that
    // function runs once per CPU.
    save_and_release_high_scores();
    for (int cpu = 0; cpu < cpu_count; cpu++)
        if (cpu_run_state[cpu].core->shutdown) cpu_run_state[cpu].core->shutdown();
    release_register_buffers();
    cpu_count = 0;
}
