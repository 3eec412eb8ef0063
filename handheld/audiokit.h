// The audio kit: an audio device at a chosen rate, voices that play looping 16-bit sample
// blocks with volume and panning, mixed when the program polls the kit once per frame.
// Headless the mix is captured (to a WAV file when HANDHELD_WAV=<file> is set); with the
// SDL back end it goes to the sound card.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t AUDIO_ANY_DEVICE = 0xffff;
// Format word of the device request.
constexpr uint16_t AUDIO_FORMAT_16BITS = 0x0001;
constexpr uint16_t AUDIO_FORMAT_STEREO = 0x0100;
// Format of a sample block.
constexpr uint16_t AUDIO_BLOCK_16BITS = 0x01;
constexpr uint16_t AUDIO_BLOCK_LOOPING = 0x10;
constexpr int AUDIO_MASTER_VOLUME = 1;  // mixer value selector

struct AudioDeviceRequest {
    uint32_t device;
    uint16_t format;
    uint16_t rate;  // the kit leaves the rate it opened
};

struct AudioBlock {
    int16_t *samples;  // made by audio_kit_create_block; the caller frees it after destroying the block
    uint32_t kit_word;
    uint32_t length;  // bytes
    uint32_t loop_start;
    uint32_t loop_end;
    uint16_t rate;
    uint16_t format;
};

// All return 0 on success.
int audio_kit_initialise();
int audio_kit_open_device(AudioDeviceRequest *request);
int audio_kit_close_device();
int audio_kit_device_open();  // 1 while a device is open
int audio_kit_open_voices(int count);
int audio_kit_create_voice(int *voice);
int audio_kit_release_voice(int voice);
int audio_kit_create_block(AudioBlock *block);
int audio_kit_destroy_block(AudioBlock *block);
int audio_kit_prime_voice(int voice, AudioBlock *block);
int audio_kit_set_voice_frequency(int voice, int rate);
int audio_kit_set_voice_volume(int voice, int volume);  // 0-64
int audio_kit_set_voice_panning(int voice, int pan);    // 0 left, 128 centre, 255 right
int audio_kit_start_voice(int voice);
int audio_kit_stop_voice(int voice);
// The byte range of the block has been refilled.
int audio_kit_write_block(AudioBlock *block, uint32_t offset, uint32_t count);
// Mixes this many output samples of every playing voice and hands them to the device.
int audio_kit_update(int samples);
int audio_kit_set_mixer_value(int selector, int value);

// What the kit did, for tests.
struct AudioKitState {
    int initialise_fails, open_fails, voices_fail, blocks_fail;  // set by tests
    int voice_count;          // opened voices
    int device_rate;
    int device_channels;
    int master_volume;        // 0-256
    struct Voice {
        int in_use, playing;
        AudioBlock *block;
        int frequency, volume, panning;
        uint64_t position;    // in block samples, 16.16
    } voices[8];
    struct Commit {
        const AudioBlock *block;
        uint32_t offset, count;
    };
    std::vector<Commit> commits;
    std::vector<int16_t> captured;  // the mix, interleaved per device channel
    int capture;                    // keep the mix in captured
};
extern AudioKitState audio_kit_state;
// Closes everything and forgets what happened (tests start afresh).
void audio_kit_reset();
