/*
 * Produces source samples in step with emulated time and passes them to the mixer at the end of
 * each frame. A stream owns consecutive mixer channels with one buffer each, while its callback,
 * parameter and channel count sit in the first channel's entry. Updates within the frame generate
 * only what elapsed time calls for; the frame end fills in the rest, so the two share
 * samples_produced. open_mixer must run before streams are created.
 */
#include "sound/streams.h"

#include <cstdio>
#include <cstdlib>

#include "machine/driver.h"
#include "sound/sound.h"

SoundStream sound_streams[MIXER_CHANNELS];

void clear_sound_streams() {
    for (SoundStream &s : sound_streams) {
        s = SoundStream{};
        // A count of 1 lets the frame-end loops step over unused entries one at a time.
        s.channel_count = 1;
    }
}

void release_sound_streams() {
    for (SoundStream &s : sound_streams) {
        std::free(s.buffer);
        s.buffer = nullptr;
    }
}

int create_multi_channel_stream(int channel_count, const char *const *names, const int *levels, int rate, int param,
                                StreamUpdate update) {
    int first = reserve_mix_channels(channel_count, levels);
    sound_streams[first].channel_count = channel_count;
    for (int i = 0; i < channel_count; i++) {
        int c = first + i;
        MixerChannel &ch = mixer_channels[c];
        const char *suffix = ch.pan == PAN_LEFT ? " (Lt)" : ch.pan == PAN_RIGHT ? " (Rt)" : "";
        if (names && names[i]) std::snprintf(ch.name, sizeof ch.name, "%s%s", names[i], suffix);
        else std::snprintf(ch.name, sizeof ch.name, "<channel #%d>%s", c, suffix);
        SoundStream &s = sound_streams[c];
        s.buffer = static_cast<int16_t *>(std::calloc(STREAM_BUFFER_SAMPLES, sizeof(int16_t)));
        // Buffers obtained so far stay in sound_streams, where release_sound_streams frees them.
        if (!s.buffer) return -1;
        s.rate = rate;
        s.samples_produced = 0;
        s.us_per_sample = rate ? 1000000 / rate : 0;
    }
    sound_streams[first].param = param;
    sound_streams[first].update = update;
    return first;
}

// Samples of channel c due in the current frame, held to what its buffer takes.
static int due_samples(int c) {
    uint32_t rate = static_cast<uint32_t>(sound_streams[c].rate);
    uint32_t output_rate = static_cast<uint32_t>(machine_state.audio_rate);
    // The extra sample makes up for rounding down. At 22050 into 44100 with 735 due, 736 gives 368
    // source samples, mixed to 736 with 1 left over; the next frame then needs only 367.
    uint32_t ahead = static_cast<uint32_t>(samples_this_frame) -
                     static_cast<uint32_t>(mixer_channels[c].samples_available) + 1;
    uint32_t due = rate * ahead / output_rate;
    return due < static_cast<uint32_t>(STREAM_BUFFER_SAMPLES) ? static_cast<int>(due) : STREAM_BUFFER_SAMPLES;
}

static void generate(int first, int n) {
    SoundStream &head = sound_streams[first];
    int16_t *buffers[MIXER_CHANNELS];
    for (int i = 0; i < head.channel_count; i++) {
        SoundStream &s = sound_streams[first + i];
        // Each callback continues where the last one stopped. Callers keep n within due_samples,
        // so writing stays inside the buffer.
        buffers[i] = s.buffer + s.samples_produced;
    }
    if (head.update) head.update(head.param, buffers, n);
    for (int i = 0; i < head.channel_count; i++) sound_streams[first + i].samples_produced += n;
}

// Called before a chip's state changes, this makes the samples up to now come from the old state.
// Halfway through a frame with 368 due and 100 produced, 84 are generated, unless their 84 * 45 us
// is no more than min_span_us.
void bring_stream_up_to_date(int first_channel, int min_span_us) {
    if (machine_state.audio_rate == 0 || first_channel < 0 || first_channel >= MIXER_CHANNELS) return;
    SoundStream &s = sound_streams[first_channel];
    if (!s.buffer) return;
    int n = samples_elapsed_in_frame(due_samples(first_channel)) - s.samples_produced;
    if (n <= 0 || static_cast<long long>(s.us_per_sample) * n <= min_span_us) return;
    generate(first_channel, n);
}

void advance_streams_to_frame_end() {
    if (machine_state.audio_rate == 0) return;
    // Steps from one stream's first channel to the next; the fallback of 1 keeps a zero count from
    // looping forever.
    for (int f = 0; f < MIXER_CHANNELS; f += sound_streams[f].channel_count > 0 ? sound_streams[f].channel_count : 1) {
        SoundStream &s = sound_streams[f];
        if (!s.buffer) continue;
        int n = due_samples(f) - s.samples_produced;
        if (n > 0) generate(f, n);
        // The next frame writes from the buffer's start again; the mixing pass below takes its
        // length from due_samples instead.
        for (int i = 0; i < s.channel_count && f + i < MIXER_CHANNELS; i++) sound_streams[f + i].samples_produced = 0;
    }
    for (int f = 0; f < MIXER_CHANNELS; f += sound_streams[f].channel_count > 0 ? sound_streams[f].channel_count : 1) {
        SoundStream &s = sound_streams[f];
        if (!s.buffer) continue;
        for (int i = 0; i < s.channel_count && f + i < MIXER_CHANNELS; i++) {
            int c = f + i;
            // due_samples is evaluated before the call raises samples_available, so it matches the
            // amount generated above; doubled, it is a byte count.
            mix_channel_samples(c, sound_streams[c].buffer, 2 * due_samples(c), s.rate);
        }
    }
}
