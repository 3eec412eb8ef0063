// Sound output: one looping voice per output channel whose ring is refilled every frame
// with the mixer's samples; the kit is polled once per frame.
#include "platform/audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/driver.h"
#include "platform/entry.h"
#include "settings/settings.h"

// Each frame's mix is copied into one ring per channel while a looping voice plays that ring, so
// writing moves around it in step with playback. audio_out_init comes first because it settles
// machine_state.audio_rate; at 0 no voices are made and no samples are written. audio_out_start
// then sizes the rings and makes the voices, audio_out_frame feeds them, and audio_out_stop frees
// them. frame_audio carries samples, counts and write position between these calls.
FrameAudioOutput frame_audio;
int output_master_volume = 256;
int output_attenuation_db;

static AudioBlock *blocks[2];
static int voices[2];
static int updating;

// Without a machine set up, 60 stands in, so the divisions by the frame rate have a usable value.
static float frame_rate() { return current_setup ? current_setup->frame_rate : 60.0f; }

int audio_out_init() {
    if (audio_kit_initialise() != 0) return 1;
    if (game_settings.sound_enabled == 0) {
        // Sound turned off still counts as success; the rate of 0 is what tells the other
        // functions to stay idle.
        machine_state.audio_rate = 0;
        return 0;
    }
    static const uint16_t rates[3] = {11025, 22050, 44100};
    const int f = game_settings.frequency;
    AudioDeviceRequest request{};
    request.device = AUDIO_ANY_DEVICE;
    // Any non-zero Stereo setting means stereo (the launcher writes 256, a hand-written file may say 1).
    request.format = static_cast<uint16_t>((game_settings.bits ? AUDIO_FORMAT_16BITS : 0) |
                                           (game_settings.stereo ? AUDIO_FORMAT_STEREO : 0) | 0x4000);
    // A frequency setting outside 0 to 2 falls back to index 1, so 7 gives 22050 just as 1 does.
    request.rate = rates[f >= 0 && f <= 2 ? f : 1];
    if (audio_kit_open_device(&request) != 0) {
        std::printf("audio initialization failed\n");
        return 1;
    }
    if (audio_kit_open_voices(2) != 0) {
        std::printf("voices initialization failed\n");
        return 1;
    }
    blocks[0] = blocks[1] = nullptr;
    frame_audio.samples = nullptr;
    frame_audio.stereo = 0;
    frame_audio.count = 0;
    frame_audio.active = 0;
    machine_state.audio_rate = request.rate;
    audio_out_set_level_db(output_attenuation_db);
    return 0;
}

int audio_out_start(int stereo) {
    FrameAudioOutput &a = frame_audio;
    const int rate = machine_state.audio_rate;
    a.stereo = stereo != 0;
    // At 22050 and 60 frames a second, exact is 367.5, next_count 367, carry 0.5 and ring_length
    // 1122 (1102.5 + 20, truncated).
    a.exact = static_cast<double>(rate) / static_cast<double>(frame_rate());
    a.next_count = static_cast<uint32_t>(a.exact);
    a.carry = a.exact - a.next_count;
    a.ring_length = static_cast<int>(a.exact * 3.0 + 20.0);
    if (rate == 0) return 0;
    const int channels = a.stereo ? 2 : 1;
    for (int c = 0; c < channels; c++) {
        if (audio_kit_create_voice(&voices[c]) != 0) return 0;
        AudioBlock *block = static_cast<AudioBlock *>(std::calloc(1, sizeof(AudioBlock)));
        if (!block) {
            audio_kit_release_voice(voices[c]);
            return 0;
        }
        // The length is in bytes, two per 16-bit sample: a ring of 1122 samples takes 2244. The
        // loop spans the whole block, which is what makes it a ring.
        block->length = static_cast<uint32_t>(a.ring_length) * 2;
        block->loop_start = 0;
        block->loop_end = block->length;
        block->rate = static_cast<uint16_t>(rate);
        block->format = AUDIO_BLOCK_16BITS | AUDIO_BLOCK_LOOPING;
        if (audio_kit_create_block(block) != 0) {
            // The voices before it stay, for the stop to release; this one has no block to be found by.
            std::free(block);
            audio_kit_release_voice(voices[c]);
            return 0;
        }
        blocks[c] = block;
        std::memset(block->samples, 0, block->length);
        audio_kit_prime_voice(voices[c], block);
        audio_kit_set_voice_frequency(voices[c], rate);
    }
    if (a.stereo) {
        audio_kit_set_voice_volume(voices[0], 32);
        audio_kit_set_voice_volume(voices[1], 32);
        audio_kit_set_voice_panning(voices[0], 0);
        audio_kit_set_voice_panning(voices[1], 255);
        audio_kit_start_voice(voices[0]);
        audio_kit_start_voice(voices[1]);
    } else {
        audio_kit_set_voice_volume(voices[0], 64);
        audio_kit_set_voice_panning(voices[0], 128);
        audio_kit_start_voice(voices[0]);
    }
    a.active = 1;
    a.write_position = 0;
    return static_cast<int>(a.next_count);
}

static void commit(AudioBlock *block, int first, int count) {
    if (block && count > 0) audio_kit_write_block(block, static_cast<uint32_t>(first) * 2, static_cast<uint32_t>(count) * 2);
}

void audio_out_write_samples() {
    FrameAudioOutput &a = frame_audio;
    if (!a.active || a.count == 0 || !a.samples || a.ring_length <= 0) return;
    const int ring = a.ring_length;
    // A frame never holds more than the ring; anything beyond it would overwrite itself.
    const int count = static_cast<int>(a.count) < ring ? static_cast<int>(a.count) : ring;
    int end = a.write_position + count;
    // With a ring of 1122, position 1000 and 367 samples, end becomes 1367 - 1122 = 245. That is
    // below the position, so the data goes out in two commits: 122 samples at 1000 and 245 at 0.
    // An end equal to the ring is left unwrapped here, so a frame that stops exactly at the edge
    // stays one commit.
    if (end > ring) end -= ring;
    const int channels = a.stereo ? 2 : 1;
    for (int c = 0; c < channels; c++) {
        if (!blocks[c]) continue;
        int16_t *out = blocks[c]->samples;
        int at = a.write_position;
        for (int i = 0; i < count; i++) {
            out[at] = a.samples[i * channels + c];
            if (++at == ring) at = 0;
        }
        if (a.write_position < end) {
            commit(blocks[c], a.write_position, count);
        } else {
            commit(blocks[c], a.write_position, ring - a.write_position);
            commit(blocks[c], 0, count - (ring - a.write_position));
        }
    }
    a.write_position = end == ring ? 0 : end;
}

int audio_out_frame() {
    if (machine_state.audio_rate == 0 || !frame_audio.samples) return 0;
    // The counter keeps audio_kit_update from being entered again while it is still running,
    // should it lead back here.
    if (audio_kit_device_open() && !updating) {
        updating++;
        audio_kit_update(static_cast<int>(static_cast<float>(machine_state.audio_rate) / frame_rate()));
        updating--;
    }
    audio_out_write_samples();
    return 1;
}

void audio_out_stop() {
    if (machine_state.audio_rate != 0) {
        for (int c = 0; c < 2; c++) {
            // A null block marks a channel that has no voice or was already stopped, so a repeated
            // stop skips it. The voice is stopped before its block is destroyed, because it plays
            // from that memory.
            if (!blocks[c]) continue;
            audio_kit_stop_voice(voices[c]);
            audio_kit_destroy_block(blocks[c]);
            std::free(blocks[c]->samples);
            std::free(blocks[c]);
            blocks[c] = nullptr;
            audio_kit_release_voice(voices[c]);
        }
    }
    frame_audio.active = 0;
}

void audio_out_set_level_db(int db) {
    if (db < -32) db = -32;
    if (db > 0) db = 0;
    output_attenuation_db = db;
    float v = 256.0f;
    // The factor is 10 to the power -1/20, one decibel down per turn: -6 gives 128 (256 times
    // 0.501) and the limit of -32 gives 6.
    for (int i = 0; i < -db; i++) v = static_cast<float>(v * 0x1.c8520b01b018cp-1);
    output_master_volume = static_cast<int>(v);
    audio_kit_set_mixer_value(AUDIO_MASTER_VOLUME, output_master_volume);
}
