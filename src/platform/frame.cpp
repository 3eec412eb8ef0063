// Frame output, frameskip and pacing (not written yet: no frame is skipped or shown).
#include "platform/frame.h"

int frameskip_level;
int frameskip_position;
const int frameskip_table[12][12] = {};

int platform_frame_tick() { return 0; }
