// A machine with sound and nothing else: a setup, an output rate, the timer pool,
// and a clock for the time elapsed in the frame.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "machine/driver.h"
#include "sound/mixer.h"
#include "machine/osdepend.h"
#include "sound/sound.h"
#include "sound/streams.h"
#include "support/doubles.h"
#include "machine/timer.h"

class SoundMachine : public ::testing::Test {
protected:
    MachineSetup setup{};
    GameEntry game{".\\drivers\\test", nullptr, "testgame", "Test Game", "2026", "Nobody", &setup,
                   nullptr, nullptr, nullptr, 0};
    SoundChipDriver saved_row = sound_chip_drivers[1];

    void SetUp() override {
        reset_doubles();
        setup.frame_rate = 60.0f;
        setup.sound_flags = 1;
        current_setup = machine_state.setup = &setup;
        current_game = machine_state.game = &game;
        machine_state.audio_rate = 44100;
        reset_timer_pool();
        load_channel_levels(nullptr);  // no saved volumes apply
    }
    void TearDown() override {
        close_audio_chain();
        sound_chip_drivers[1] = saved_row;
        machine_state.audio_rate = 0;
    }
    // Opens the sound (mixer, timer, chips of the setup).
    void open() { ASSERT_EQ(open_audio_chain(), 0); }
    // The sound timer reads as `frames` of a frame elapsed.
    void elapse(double frames) { sound_timer->set_time = current_time() - frames / static_cast<double>(setup.frame_rate); }
    // This frame's output samples (both channels when stereo).
    std::vector<int16_t> output() {
        size_t n = frame_audio.count * (frame_audio.stereo ? 2 : 1);
        return std::vector<int16_t>(frame_audio.samples, frame_audio.samples + n);
    }
};
