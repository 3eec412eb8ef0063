// Sound streams: sample producers bound to consecutive mixer channels, brought up
// to the present moment inside a frame and finished at its end.
#pragma once
#include <cstdint>

#include "sound/mixer.h"

constexpr int STREAM_BUFFER_SAMPLES = 16384;  // one frame of one channel

using StreamUpdate = void (*)(int param, int16_t **buffers, int length);

// One record per mixer channel; a stream is named by its first channel, which holds
// channel_count, param and update.
struct SoundStream {
    int channel_count;  // 1 for positions that start no stream
    int param;
    StreamUpdate update;
    int16_t *buffer;    // this frame's samples from position 0
    int rate;
    int samples_produced;
    int us_per_sample;  // 1000000 / rate, 0 for rate 0
};

extern SoundStream sound_streams[MIXER_CHANNELS];

// No channel buffers, channel count 1 everywhere.
void clear_sound_streams();
// Frees every channel buffer.
void release_sound_streams();
// The first channel of the new stream, or -1 when a buffer cannot be allocated.
int create_multi_channel_stream(int channel_count, const char *const *names, const int *levels, int rate, int param,
                                StreamUpdate update);
void bring_stream_up_to_date(int first_channel, int min_span_us);
void advance_streams_to_frame_end();
