// The frame driver: the run loop, frame timing, vblank and the watchdog.
#pragma once
#include "machine/cpuintrf.h"
#include "machine/timer.h"

struct CpuRunState {
    const CpuCore *core;
    int frame_irqs_left;
    int cycles_run;
    int slot_countdown;
    int slots_per_irq;
    Timer *irq_stopwatch;
    double irq_period;
    Timer *periodic_timer;
    double periodic_period;
    void *register_buffer;
    int must_swap;
};

extern CpuRunState cpu_run_state[MAX_CPUS];

extern Timer *slice_timer;
extern Timer *frame_stopwatch;
extern Timer *vblank_slot_timer;
extern double scan_lines_per_second;
extern int watchdog_countdown;  // -1: off
extern int reset_requested;
extern int quit_requested;
// Raised by the menus and sliders: clear the screen before the next drawn frame.
extern int screen_wipe_requested;
// Passed to draw_frame; set when the screen bitmap was wiped.
extern int full_refresh_request;
// Vblank slots per frame (the least common multiple of the CPUs' frame interrupt counts) and their period.
extern int vblank_slots_per_frame;
extern double vblank_slot_period;

void drive_cpu_slices();
void setup_frame_timing();
void begin_frame();
void start_vblank_slots(int parameter);
void run_vblank_slot(int parameter);
void end_vblank(int parameter);
void fire_slice_trigger(int parameter);
int complete_frame();
void schedule_restart();
