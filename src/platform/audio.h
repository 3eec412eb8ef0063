// Sound output through the audio kit.
#pragma once
#include <cstdint>

#include "handheld/audiokit.h"

struct FrameAudioOutput {
    int16_t *samples;     // this frame's mix, left and right interleaved when stereo
    int stereo;
    double carry;
    uint32_t next_count;
    uint32_t count;       // samples per channel in samples
    double exact;         // output rate / frame rate
    int ring_length;      // samples per voice ring: three frames and 20
    int active;           // 1 while the voices exist
    int write_position;   // next ring position to write
};

extern FrameAudioOutput frame_audio;
extern int output_master_volume;  // 0-256
extern int output_attenuation_db;  // -32 .. 0

// Opens the audio kit and the sound device; 0, or 1 when there is no sound.
int audio_out_init();
// Makes the voices; the samples of the first frame, 0 when there is no sound.
int audio_out_start(int stereo);
// Hands the frame's samples to the audio kit and lets it feed the device; 1 when it did.
int audio_out_frame();
void audio_out_write_samples();
void audio_out_stop();
void audio_out_set_level_db(int db);
