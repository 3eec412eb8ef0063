// The sound chip interface, the sound side of a run and the sound command latch.
#pragma once
#include <cstdint>

struct SoundChipSlot {
    int chip_type;  // index into the driver table; 0 ends the list
    const void *chip_config;
};

struct SoundChipDriver {
    int chip_type;
    const char *label;
    int (*count_chips)(const SoundChipSlot *slot);
    int (*chip_clock)(const SoundChipSlot *slot);
    int (*start_chip)(const SoundChipSlot *slot);
    void (*stop_chip)();
    void (*frame_update)();
    void (*reset_chip)();
};

int open_audio_chain();   // 0 ok
void close_audio_chain();
void step_audio_chain();
// Calls every sound chip's reset operation (machine start and restart).
void reset_sound_chips();
void store_sound_command(int value);
