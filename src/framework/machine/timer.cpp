/*
 * Keeps emulated time for the CPUs and decides which one runs next and for how long.
 * schedule_next_slice gives a CPU a budget that ends at the first timer expiry; the caller runs it
 * and reports back through account_cpu_slice before asking again. When no CPU can run before that
 * expiry, the due timers fire and the choice is repeated. Timers move between a free list and an
 * active list sorted by expiry. During a slice base_time holds its planned end, and cycles_cut
 * records cycles taken off the counter, so current_time stays right when a slice is shortened.
 */
#include "machine/timer.h"

#include <climits>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"

Timer timer_pool[TIMER_POOL_SIZE];
Timer *active_timers;
Timer *free_timers;
CpuSchedule cpu_schedule[MAX_CPUS];
// Cycles granted to the slice chosen last, set by pick_next_cpu.
int slice_budget;
double slider_cycles_per_second[MAX_CPUS];
double slider_seconds_per_cycle[MAX_CPUS];

// Timers due within this much of each other keep the order they were linked in.
static constexpr double TIE_WINDOW = 1e-9;

static Timer *firing_timer;
// Set when the firing timer is released, reused or restarted by its own callback;
// schedule_next_slice then leaves it alone.
static int firing_timer_modified;
// The planned end of the slice while one runs; otherwise the current moment itself.
static double base_time;
static CpuSchedule *running_schedule;
static int round_robin_cursor;

static int last_cpu() { return cpu_count > 0 ? cpu_count - 1 : 0; }

// Whole cycles in a span, truncated; spans beyond an int's range are held at its ends.
static int whole_cycles(double cycles) {
    // The negated tests also catch a NaN, which ends up as INT_MAX. Converting an out-of-range
    // double to int is undefined, so the limits must be applied before the cast.
    if (!(cycles < static_cast<double>(INT_MAX))) return INT_MAX;
    if (!(cycles > static_cast<double>(INT_MIN))) return INT_MIN;
    return static_cast<int>(cycles);
}

// Keeps the rate and its reciprocal in step: 4000000 Hz at factor 0.5 gives 2000000 cycles per
// second and 0.0000005 seconds per cycle. The product must not be zero, because it is inverted.
static void set_clock(int cpu, double factor) {
    CpuSchedule &s = cpu_schedule[cpu];
    s.speed_factor = factor;
    s.cycles_per_second = current_setup->cpus[cpu].clock_hz * factor;
    s.seconds_per_cycle = 1.0 / s.cycles_per_second;
    slider_cycles_per_second[cpu] = s.cycles_per_second;
    slider_seconds_per_cycle[cpu] = s.seconds_per_cycle;
}

// Needs cpu_count, current_setup and each CPU's core to be set beforehand. All timers return to
// the free list, so timer pointers held from before are no longer valid.
void reset_timer_pool() {
    for (int i = 0; i < TIMER_POOL_SIZE; i++) {
        timer_pool[i] = Timer{};
        timer_pool[i].next = i + 1 < TIMER_POOL_SIZE ? &timer_pool[i + 1] : nullptr;
    }
    free_timers = &timer_pool[0];
    active_timers = nullptr;
    running_schedule = nullptr;
    base_time = 0;
    firing_timer = nullptr;
    firing_timer_modified = 0;

    std::memset(cpu_schedule, 0, sizeof cpu_schedule);
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuSchedule &s = cpu_schedule[cpu];
        const CpuCore *core = cpu_run_state[cpu].core;
        s.cycles_left_ptr = core->cycles_left_ptr;
        s.consume_cycles = core->consume_cycles;
        s.cpu_index = cpu;
        // Every CPU starts out suspended and gets no slice until this reason is cleared.
        s.suspend_reasons = SUSPEND_RESET;
        set_clock(cpu, core->speed_factor);
    }
    // The search begins one past the cursor, so this makes CPU 0 the first candidate.
    round_robin_cursor = last_cpu();
}

// --- the active list ---------------------------------------------------------

static void unlink_timer(Timer *t) {
    if (t->prev) t->prev->next = t->next;
    else active_timers = t->next;
    if (t->next) t->next->prev = t->prev;
    t->next = t->prev = nullptr;
}

static void link_timer_by_expiry(Timer *t) {
    double key = t->armed ? t->due_time : TIME_NEVER;
    Timer *before = nullptr, *at = active_timers;
    // Steps past entries due up to 1e-9 s later than the key, so timers that tie fire in the order
    // they were linked.
    while (at && !(at->due_time > key + TIE_WINDOW)) {
        before = at;
        at = at->next;
    }
    t->prev = before;
    t->next = at;
    if (before) before->next = t;
    else active_timers = t;
    if (at) at->prev = t;
}

// A released timer has a null prev and is not the list head, so it counts as unlinked.
static bool is_linked(const Timer *t) { return t->prev ? t->prev->next == t : active_timers == t; }

// Null is ignored. A timer may be given back only once, since a second call would enter it in the
// free list twice.
void release_timer(Timer *timer) {
    if (!timer) return;
    if (is_linked(timer)) unlink_timer(timer);
    timer->next = free_timers;
    timer->prev = nullptr;
    free_timers = timer;
    // A callback that gives back its own timer: the scheduler must not touch it again.
    if (timer == firing_timer) firing_timer_modified = 1;
}

// --- time ----------------------------------------------------------------------

double current_time() {
    if (running_schedule) {
        // Cycles already cut from the counter are added back, because base_time was computed for
        // the full budget. With base_time 0.010, 1000 cycles remaining and 0.000001 s per cycle,
        // the time is 0.009.
        int remaining = *running_schedule->cycles_left_ptr + running_schedule->cycles_cut;
        if (remaining > 0) return base_time - remaining * running_schedule->seconds_per_cycle;
    }
    return base_time;
}

// Removes what is left of the running slice (the counter, through the burn operation when there is one).
static void remove_rest_of_slice(CpuSchedule &s) {
    int left = *s.cycles_left_ptr;
    if (s.consume_cycles) s.consume_cycles(left);
    else *s.cycles_left_ptr = 0;
}

static void cut_running_slice(double expiry, double now, double delay) {
    CpuSchedule &s = *running_schedule;
    // Keeps the cycles up to the expiry plus one, so truncation cannot stop the CPU short of it; a
    // zero delay keeps none. At 2000000 cycles per second, an expiry 0.0005 s away keeps 1001, so
    // 5000 left means 3999 are cut and added to cycles_cut.
    int keep = delay == 0 ? 0 : whole_cycles((expiry - now) * s.cycles_per_second) + 1;
    int cut = *s.cycles_left_ptr - keep;
    if (cut <= 0) return;
    s.cycles_cut += cut;
    if (s.consume_cycles) s.consume_cycles(cut);
    else *s.cycles_left_ptr = keep;
}

// Returns null when the pool is exhausted. An expiry before the planned end of the running slice
// shortens that slice, so the timer does not fire late.
static Timer *start_timer(double delay, double period, int parameter, void (*callback)(int)) {
    double now = current_time();
    Timer *t = free_timers;
    if (!t) return nullptr;
    free_timers = t->next;
    if (t == firing_timer) firing_timer_modified = 1;  // given back and taken again by its own callback
    t->on_fire = callback;
    t->fire_arg = parameter;
    t->armed = 1;
    t->repeat_interval = period;
    t->set_time = now;
    t->due_time = now + delay;
    link_timer_by_expiry(t);
    if (running_schedule && t->due_time < base_time) cut_running_slice(t->due_time, now, delay);
    return t;
}

Timer *start_periodic_timer(double period, int parameter, void (*callback)(int)) {
    return start_timer(period, period, parameter, callback);
}

// A zero period makes the scheduler release the timer after it fires, so the pointer must not be
// used after that unless the callback restarted the timer.
Timer *start_oneshot_timer(double delay, int parameter, void (*callback)(int)) {
    return start_timer(delay, 0, parameter, callback);
}

// Marks now as the start for time_since_timer_start and moves the expiry out by TIME_NEVER. Called
// from the timer's own callback, it also keeps a one-shot from being released. The timer must not
// be in the free list.
void restart_timer(Timer *timer) {
    double now = current_time();
    timer->set_time = now;
    timer->due_time = now + TIME_NEVER;
    if (is_linked(timer)) unlink_timer(timer);
    link_timer_by_expiry(timer);
    if (running_schedule && timer->due_time < base_time) cut_running_slice(timer->due_time, now, TIME_NEVER);
    if (timer == firing_timer) firing_timer_modified = 1;
}

double time_since_timer_start(const Timer *timer) { return current_time() - timer->set_time; }

void set_cpu_clock_factor(int cpu, double factor) { set_clock(cpu, factor); }

// --- suspension and triggers -----------------------------------------------------

void change_cpu_suspend(int cpu, int set, int reason_bits) {
    CpuSchedule &s = cpu_schedule[cpu];
    int old = s.suspend_reasons;
    int kept_time = s.keeps_time;
    s.keeps_time = 0;
    s.suspend_reasons = set ? old | reason_bits : old & ~reason_bits;

    if (&s == running_schedule && old == 0) {
        if (s.suspend_reasons) {
            // The time must be read before the counter is emptied, since it is derived from it. It
            // is stored as the CPU's own time, and account_cpu_slice adds nothing for a suspended
            // CPU.
            double now = current_time();
            base_time = now;
            s.cpu_time = now;
            s.cycles_cut = 0;
            remove_rest_of_slice(s);
        }
        return;
    }
    if (old && !s.suspend_reasons && !kept_time) {
        double now = current_time();
        // A CPU that wakes starts from the present rather than making up the time it slept, unless
        // it was marked to keep its time.
        if (now > s.cpu_time) s.cpu_time = now;
        s.cycles_cut = 0;
    }
}

void fire_trigger(int trigger) {
    if (running_schedule && *running_schedule->cycles_left_ptr > 0) {
        // Ends the running slice so that a woken CPU can be scheduled soon. The cycles are
        // recorded as cut first, which leaves current_time unchanged for the wake-ups below.
        running_schedule->cycles_cut += *running_schedule->cycles_left_ptr;
        remove_rest_of_slice(*running_schedule);
    }
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuSchedule &s = cpu_schedule[cpu];
        if (s.suspend_reasons && s.awaited_trigger == trigger) {
            change_cpu_suspend(cpu, 0, SUSPEND_TRIGGER);
            s.awaited_trigger = 0;
        }
    }
}

// --- slices --------------------------------------------------------------------------

static double first_expiry() { return active_timers ? active_timers->due_time : TIME_NEVER; }

// Tries the CPUs in turn from the one after the cursor: with three CPUs and the cursor at 2 the
// order is 0, 1, 2. Returns 1 with a budget of at least one cycle, or 0 when no slice was granted.
static int pick_next_cpu(double end_time, int *cpu_out) {
    for (int i = 1; i <= cpu_count; i++) {
        int cpu = (round_robin_cursor + i) % cpu_count;
        CpuSchedule &s = cpu_schedule[cpu];
        if (s.suspend_reasons || !(s.cpu_time < end_time)) continue;
        round_robin_cursor = cpu;
        slice_budget = whole_cycles((end_time - s.cpu_time) * s.cycles_per_second);
        if (slice_budget >= 1) {
            running_schedule = &s;
            // Uses the truncated budget rather than end_time, because current_time counts back
            // from here in whole cycles.
            base_time = s.cpu_time + slice_budget * s.seconds_per_cycle;
            *cpu_out = cpu;
            return 1;
        }
        break;
    }
    // Suspended CPUs keep up with the time that passes without them.
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuSchedule &s = cpu_schedule[cpu];
        if (s.suspend_reasons && !s.keeps_time) {
            s.cpu_time = end_time;
            s.cycles_cut = 0;
        }
    }
    return 0;
}

// May return 0 even after timers have fired, for instance while every CPU is suspended; the caller
// has to call again.
int schedule_next_slice(int *cpu_out) {
    double end_time = first_expiry();
    if (pick_next_cpu(end_time, cpu_out)) return 1;

    // The head is read afresh each time, so a timer that a callback starts with an expiry inside
    // this span fires in the same pass.
    while (active_timers && active_timers->due_time <= end_time) {
        Timer *t = active_timers;
        base_time = t->due_time;
        firing_timer_modified = 0;
        firing_timer = t;
        if (t->on_fire) t->on_fire(t->fire_arg);
        firing_timer = nullptr;
        // A callback may restart or give back its own timer; then it is left as it is.
        if (firing_timer_modified || !is_linked(t)) continue;
        if (t->repeat_interval != 0) {
            t->set_time = t->due_time;
            // Counts from the previous expiry, not from the current time, so a periodic timer does
            // not drift.
            t->due_time += t->repeat_interval;
            unlink_timer(t);
            link_timer_by_expiry(t);
        } else {
            release_timer(t);
        }
    }
    round_robin_cursor = last_cpu();
    return pick_next_cpu(first_expiry(), cpu_out);
}

// Shifts all times back by one second so that the doubles stay small and keep their precision.
// Only differences matter, so a CPU lagging at 0.999 may go to -0.001. Entries at TIME_NEVER stay
// put.
static void rebase_times() {
    for (int cpu = 0; cpu < cpu_count; cpu++) cpu_schedule[cpu].cpu_time -= 1.0;
    for (Timer *t = active_timers; t; t = t->next) {
        if (t->set_time < TIME_NEVER) t->set_time -= 1.0;
        if (t->due_time < TIME_NEVER) t->due_time -= 1.0;
    }
}

// cycles_run includes the cycles cut from the counter, so they are subtracted: 5000 reported with
// 3999 cut advances the CPU by 1001 cycles.
void account_cpu_slice(int cpu, int cycles_run) {
    CpuSchedule &s = cpu_schedule[cpu];
    if (!s.suspend_reasons) {
        s.cpu_time += (cycles_run - s.cycles_cut) * s.seconds_per_cycle;
        s.cycles_cut = 0;
    }
    if (s.cpu_time >= 1.0) rebase_times();
    // Set after the rebase, which does not adjust base_time itself. Clearing running_schedule then
    // makes current_time return this value directly.
    base_time = s.cpu_time;
    running_schedule = nullptr;
}
