/*
 * Runs the sound side of a machine: it starts the chips listed in current_setup, steps them once
 * per frame and stops them again. Each slot's type selects a row of function pointers, and a null
 * pointer means there is nothing to do. A frame step updates the chips, completes their streams,
 * mixes, and then restarts the timer that measures time within the frame. Opening and closing both
 * walk current_setup, so it must stay the same between them.
 */
#include "sound/sound.h"

#include <cstring>

#include "machine/driver.h"
#include "neogeo/ym2610.h"
#include "sound/mixer.h"
#include "machine/osdepend.h"
#include "sound/streams.h"
#include "machine/timer.h"

SoundChipDriver sound_chip_drivers[3] = {
    {0, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, "YM-2610", sound_chip_count_of, sound_chip_clock_of, open_ym2610_chips, close_ym2610_chips, nullptr,
     restart_ym2610_chips},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

static double frame_time;         // 1 / frame rate
static double frames_per_second;  // 1 / frame_time
Timer *sound_timer;
int sound_latch;
int sound_latch_read;

// The driver of a slot's chip type; none for types the table does not hold.
static const SoundChipDriver *driver_of(const SoundChipSlot &slot) {
    return slot.chip_type == 0 || slot.chip_type == 1 ? &sound_chip_drivers[slot.chip_type] : nullptr;
}

// Calls `each` for every slot of the running machine, up to the first of type 0.
template <typename F>
static void for_each_chip(F each) {
    // The callback returns false to end the walk early.
    const MachineSetup &setup = *current_setup;
    for (int i = 0; i < MAX_SOUND_CHIPS && setup.sound_chips[i].chip_type != 0; i++)
        if (!each(setup.sound_chips[i])) return;
}

// Chips started by the last open, in slot order: the ones the close stops.
static int chips_started;

int open_audio_chain() {
    if (sound_chip_drivers[0].chip_type != 0 || sound_chip_drivers[1].chip_type != 1) return 1;
    frame_time = 1.0 / current_setup->frame_rate;
    frames_per_second = 1.0 / frame_time;
    // Must be zero before open_mixer, since the failure path below closes the chain and would
    // otherwise stop chips that were not started in this run.
    chips_started = 0;
    sound_timer = start_oneshot_timer(TIME_NEVER, 0, nullptr);
    if (open_mixer() != 0) {
        close_audio_chain();
        return 1;
    }
    // Comes before the chips start, because clearing later would wipe any stream a start routine
    // had created.
    clear_sound_streams();
    int result = 0;
    for_each_chip([&](const SoundChipSlot &slot) {
        const SoundChipDriver *d = driver_of(slot);
        if (d && d->start_chip && d->start_chip(&slot) != 0) {
            result = 1;
            return false;
        }
        // Slots without a driver or start routine count too, so the number matches slot positions.
        // If the third slot fails, it is 2, and the close stops the first two only.
        chips_started++;
        return true;
    });
    // A chip that cannot start ends the run: what was opened before it is closed again.
    if (result) close_audio_chain();
    return result;
}

void close_audio_chain() {
    int left = chips_started;
    for_each_chip([&](const SoundChipSlot &slot) {
        if (left-- <= 0) return false;
        const SoundChipDriver *d = driver_of(slot);
        if (d && d->stop_chip) d->stop_chip();
        return true;
    });
    chips_started = 0;
    // Stream buffers go after the chips have stopped.
    release_sound_streams();
    audio_out_stop();
    release_timer(sound_timer);
    sound_timer = nullptr;
}

void step_audio_chain() {
    for_each_chip([](const SoundChipSlot &slot) {
        const SoundChipDriver *d = driver_of(slot);
        if (d && d->frame_update) d->frame_update();
        return true;
    });
    advance_streams_to_frame_end();
    mix_frame();
    // Restarted last, so elapsed time counts from zero against the frame length mix_frame has just
    // set.
    if (sound_timer) restart_timer(sound_timer);
}

void reset_sound_chips() {
    for_each_chip([](const SoundChipSlot &slot) {
        const SoundChipDriver *d = driver_of(slot);
        if (d && d->reset_chip) d->reset_chip();
        return true;
    });
}

// Scales n by the elapsed share of the frame and caps it at n: 735 samples, 1/120 s into a 1/60 s
// frame, give 367. Without a timer the result is 0.
int samples_elapsed_in_frame(int n) {
    double elapsed = sound_timer ? time_since_timer_start(sound_timer) : 0.0;
    double s = n * elapsed * frames_per_second;
    if (n >= 0) return s < n ? static_cast<int>(s) : n;
    return s > n ? static_cast<int>(s) : n;
}

// The latch holds a single value, so a new command replaces the previous one even if that was not
// read.
void store_sound_command(int value) {
    sound_latch = value;
    sound_latch_read = 0;
}

const char *sound_chip_name_of(const SoundChipSlot *slot) {
    return slot->chip_type == 0 || slot->chip_type == 1 ? sound_chip_drivers[slot->chip_type].label : "";
}

static int config_word(const SoundChipSlot *slot, int index) {
    if (!slot->chip_config) return 0;
    int32_t v;
    // Copying the bytes avoids any alignment demand on chip_config; index 1 reads from offset 4.
    std::memcpy(&v, static_cast<const uint8_t *>(slot->chip_config) + 4 * index, sizeof v);
    return v;
}
int sound_chip_count_of(const SoundChipSlot *slot) { return config_word(slot, 0); }
int sound_chip_clock_of(const SoundChipSlot *slot) { return config_word(slot, 1); }
