// Sound output through the audio kit.
#pragma once
#include <cstdint>

struct FrameAudioOutput {
    int16_t *samples;
    int stereo;
    double carry;
    uint32_t next_count;
    uint32_t count;
    double exact;
    int ring_length;
};

extern FrameAudioOutput frame_audio;
extern int output_master_volume;  // 0-256

// Opens the audio kit and the sound device; 0 when there is no sound.
int audio_out_init();
int audio_out_start(int stereo);
// Hands the frame's samples to the audio kit and lets it feed the device.
void audio_out_frame();
void audio_out_stop();
void audio_out_set_level_db(int db);
void audio_kit_set_mixer_value(int value_number, int value);
