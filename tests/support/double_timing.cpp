// Until the timers and the frame driver exist: the run loop returns at once.
#include <cstring>

#include "cpuexec.h"
#include "support/doubles.h"
#include "timer.h"

Timer timer_pool[TIMER_POOL_SIZE];
Timer *active_timers;
Timer *free_timers;
CpuSchedule cpu_schedule[MAX_CPUS];
int slice_budget;
double slider_cycles_per_second[MAX_CPUS];
double slider_seconds_per_cycle[MAX_CPUS];

Timer *slice_timer;
Timer *frame_stopwatch;
Timer *vblank_slot_timer;
double scan_lines_per_second;
int watchdog_countdown = -1;
int reset_requested;
int quit_requested;
int screen_wipe_requested;
int full_refresh_request;

// Clearing the schedule comes first, as it would wipe the reset reason; afterwards every CPU is
// suspended for SUSPEND_RESET alone.
void reset_timer_pool() {
    note_call("reset_timer_pool");
    std::memset(cpu_schedule, 0, sizeof cpu_schedule);
    for (int i = 0; i < MAX_CPUS; i++) cpu_schedule[i].suspend_reasons = SUSPEND_RESET;
}
// No timer is made and the callback is dropped, so nothing started here ever fires.
Timer *start_periodic_timer(double, int, void (*)(int)) { return nullptr; }
Timer *start_oneshot_timer(double, int, void (*)(int)) { return nullptr; }
void restart_timer(Timer *) {}
double time_since_timer_start(const Timer *) { return 0; }
double current_time() { return 0; }
void set_cpu_clock_factor(int, double) {}
// bits is a mask: a nonzero set adds its reasons, zero takes them away, and other reasons stay.
// Clearing SUSPEND_RESET right after reset_timer_pool leaves 0. The note carries neither the CPU
// nor the bits, so a test reads those effects from cpu_schedule.
void change_cpu_suspend(int cpu, int set, int bits) {
    note_call("change_cpu_suspend");
    if (set) cpu_schedule[cpu].suspend_reasons |= bits;
    else cpu_schedule[cpu].suspend_reasons &= ~bits;
}
void fire_trigger(int trigger) { note_call("fire_trigger " + std::to_string(trigger)); }
int schedule_next_slice(int *) { return 0; }
void account_cpu_slice(int, int) {}
void release_timer(Timer *) {}

// No CPU code runs and no frame passes; the note is the only effect.
void drive_cpu_slices() { note_call("drive_cpu_slices"); }
void setup_frame_timing() {}
void begin_frame() {}
void start_vblank_slots(int) {}
void run_vblank_slot(int) {}
void end_vblank(int) {}
void fire_slice_trigger(int) {}
int complete_frame() { return 1; }
void schedule_restart() {}
