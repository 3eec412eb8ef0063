// Timers and CPU time slicing. Times are seconds; 1e30 stands for never.
#pragma once
#include <cstdint>

#include "memory/memory.h"

constexpr double TIME_NEVER = 1e30;
constexpr int TIMER_POOL_SIZE = 256;

struct Timer {
    Timer *next;
    Timer *prev;
    void (*on_fire)(int parameter);
    int fire_arg;
    int armed;
    double repeat_interval;
    double set_time;
    double due_time;
};

// Suspend reasons of CpuSchedule::suspend_reasons.
enum SuspendReason : int {
    SUSPEND_HALT = 0x01,
    SUSPEND_RESET = 0x02,
    SUSPEND_TRIGGER = 0x08,
    SUSPEND_NO_SOUND = 0x10,
};

// TriggerNumber values.
enum TriggerNumber : int {
    TRIGGER_SLICE_END = -1000,
    TRIGGER_INTERRUPT = -2000,       // + cpu
    TRIGGER_SOUND_HANDSHAKE = -4000, // + n
};

struct CpuSchedule {
    int *cycles_left_ptr;
    int (*consume_cycles)(int cycles);
    int cpu_index;
    int suspend_reasons;
    int awaited_trigger;
    int keeps_time;
    int cycles_cut;
    double cpu_time;
    double cycles_per_second;
    double seconds_per_cycle;
    double speed_factor;
};

extern Timer timer_pool[TIMER_POOL_SIZE];
extern Timer *active_timers;  // ordered by due time
extern Timer *free_timers;
extern CpuSchedule cpu_schedule[MAX_CPUS];
extern int slice_budget;  // cycle budget of the slice being handed out
extern double slider_cycles_per_second[MAX_CPUS];
extern double slider_seconds_per_cycle[MAX_CPUS];

void reset_timer_pool();
Timer *start_periodic_timer(double period, int parameter, void (*callback)(int));
Timer *start_oneshot_timer(double delay, int parameter, void (*callback)(int));
void restart_timer(Timer *timer);
double time_since_timer_start(const Timer *timer);
double current_time();
void set_cpu_clock_factor(int cpu, double factor);
void change_cpu_suspend(int cpu, int set, int reason_bits);
void fire_trigger(int trigger);
int schedule_next_slice(int *cpu_out);
void account_cpu_slice(int cpu, int cycles_run);
// Takes a timer out of the active list and puts it at the head of the free list.
void release_timer(Timer *timer);
