// The audio kit: an audio device at a chosen rate, 8 or 16 bits, mono or stereo; voices that
// play looping 16-bit sample blocks with volume and panning, mixed when the program polls the
// kit once per frame. The device plays by its own clock: each poll mixes what the device has
// played since the last one, so a voice moves through its block at its frequency whatever the
// program's frames take, and a looping voice whose block is refilled as it plays keeps a
// steady distance behind the refills. Headless the clock is the virtual one and the mix is
// captured (to a WAV file when HANDHELD_WAV=<file> is set); with the SDL back end it goes to
// the sound card, whose pace sets the clock.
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
    uint32_t kit_word;  // the kit's: where the last refill ended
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
// Mixes every playing voice for the time the device has played since the last update and
// hands it to the device. The count of samples per frame the caller passes is not used: the
// device's clock decides.
int audio_kit_update(int samples);
int audio_kit_set_mixer_value(int selector, int value);

// What the kit did, for tests.
struct AudioKitState {
    int initialise_fails, open_fails, voices_fail, blocks_fail;  // set by tests
    int voice_count;          // opened voices
    int device_rate;
    int device_channels;
    int device_bits;          // 8 or 16
    int master_volume;        // 0-256
    struct Voice {
        int in_use, playing;
        AudioBlock *block;
        int frequency, volume, panning;
        uint64_t position;     // in block samples
        uint32_t phase;        // and the fraction of one, in 1/device rate
        uint64_t sounds_from;  // the device sample its block's start falls on
        int following;         // kept behind the refills of its block
    } voices[8];
    uint64_t mixed;           // device samples mixed since the device opened
    struct Commit {
        const AudioBlock *block;
        uint32_t offset, count;
    };
    std::vector<Commit> commits;
    std::vector<int16_t> captured;  // the mix, interleaved per device channel, as 16-bit samples
    int capture;                    // keep the mix in captured
};
extern AudioKitState audio_kit_state;
// Closes everything and forgets what happened (tests start afresh).
void audio_kit_reset();

// How much to hand a device that takes samples from a queue at its own pace (the SDL one):
// the time since the last call at the device's rate, nudged toward a queue level that keeps
// it from running dry between two frames, and never more than fills the queue to `most`.
struct AudioFeed {
    int rate;
    uint32_t target, most;  // samples per channel
    int running;            // primed: the first call and one after the queue ran dry fill it with silence
    uint64_t last_us;
    uint64_t carry;         // what the time since last_us left of a sample, in 1/1,000,000
};
struct AudioFeedCount {
    uint32_t silence;  // to queue first
    uint32_t mix;      // then this many samples of the voices
};
void audio_feed_start(AudioFeed *feed, int rate, uint32_t device_chunk);
AudioFeedCount audio_feed_count(AudioFeed *feed, uint64_t now_us, uint32_t queued);
