// Frame output, frameskip and pacing.
#pragma once

extern int frameskip_level;     // 0-11
extern int frameskip_position;  // 0-11
extern const int frameskip_table[12][12];

int platform_frame_tick();
