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

int platform_frame_tick();
