// sound/: the sound chip interface and sound timing, streams and the mixer.
// The sound chip interface, the sound side of a run and the sound command latch.
#pragma once
#include <cstdint>

struct Timer;

constexpr int MAX_SOUND_CHIPS = 5;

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

// Indexed by chip type (each row's type equals its index); a row of type -1 ends it.
extern SoundChipDriver sound_chip_drivers[3];

// Measures the time elapsed in the frame: never fires, restarted at every frame step.
extern Timer *sound_timer;

// The sound command latch.
extern int sound_latch;
extern int sound_latch_read;

int open_audio_chain();   // 0 ok
void close_audio_chain();
void step_audio_chain();
// Calls every sound chip's reset operation (machine start and restart).
void reset_sound_chips();
// The part of n samples per frame that the time elapsed in the frame stands for.
int samples_elapsed_in_frame(int n);
void store_sound_command(int value);

const char *sound_chip_name_of(const SoundChipSlot *slot);
int sound_chip_count_of(const SoundChipSlot *slot);  // the first word of the chip's configuration
int sound_chip_clock_of(const SoundChipSlot *slot);  // the second word: its clock in Hz
