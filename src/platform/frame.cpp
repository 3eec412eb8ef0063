// Frame output, frameskip and pacing.
#include "platform/frame.h"

int frameskip_level;
int frameskip_position;
int show_frame_rate;
int64_t frame_period;
int64_t next_frame_time;
int frames_this_second;
int frames_last_second;
int64_t next_second_ticks;

// Skipped positions are spread evenly over the cycle; position 0 is always drawn.
const int frameskip_table[12][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1},
    {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1}, {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

int platform_frame_tick() { return 0; }
