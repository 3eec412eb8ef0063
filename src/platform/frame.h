// Frame output, frameskip and pacing.
#pragma once
#include <cstdint>

extern int frameskip_level;     // 0-11
extern int frameskip_position;  // 0-11
// [level][position]: 1 = the frame at that position of the 12-frame cycle is skipped.
extern const int frameskip_table[12][12];
extern int show_frame_rate;
extern int64_t frame_period;         // performance-counter counts per emulated frame
extern int64_t next_frame_time;
extern int frames_this_second;
extern int frames_last_second;
extern int64_t next_second_ticks;

// Set when the shell asks the program to close (WM_CLOSE to the main window); it stays set.
extern int close_requested;

// 1 once the program was asked to close: the run then ends as when the user quits.
int platform_frame_tick();
