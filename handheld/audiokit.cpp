#include "handheld/audiokit.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "handheld/device.h"

AudioKitState audio_kit_state = {};

static constexpr int MAX_VOICES = 8;
static bool initialised;
static bool device_open;
static SDL_AudioDeviceID sdl_device;
static AudioFeed sdl_feed;
static FILE *wav_file;
static uint32_t wav_bytes;
// Headless, the virtual clock when the device opened; the device has played (now - this) x rate.
static uint64_t opened_us;

static int bytes_per_sample() { return audio_kit_state.device_bits / 8; }

static void write_u32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
static void write_u16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }

static void write_wav_header() {
    const AudioKitState &k = audio_kit_state;
    const int frame_bytes = k.device_channels * bytes_per_sample();
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    write_u32(h + 4, 36 + wav_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    write_u32(h + 16, 16);
    write_u16(h + 20, 1);
    write_u16(h + 22, static_cast<uint16_t>(k.device_channels));
    write_u32(h + 24, static_cast<uint32_t>(k.device_rate));
    write_u32(h + 28, static_cast<uint32_t>(k.device_rate * frame_bytes));
    write_u16(h + 32, static_cast<uint16_t>(frame_bytes));
    write_u16(h + 34, static_cast<uint16_t>(k.device_bits));
    std::memcpy(h + 36, "data", 4);
    write_u32(h + 40, wav_bytes);
    std::fseek(wav_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav_file);
    std::fseek(wav_file, 0, SEEK_END);
    std::fflush(wav_file);
}

static void close_outputs() {
    if (wav_file) {
        write_wav_header();
        std::fclose(wav_file);
        wav_file = nullptr;
    }
    if (sdl_device) SDL_CloseAudioDevice(sdl_device);
    sdl_device = 0;
}

// The device samples the headless device has played by now, the fraction carried exactly.
static uint64_t headless_played() {
    return (handheld_clock_peek() - opened_us) * static_cast<uint64_t>(audio_kit_state.device_rate) / 1000000;
}

// The device sample being played now, by the device's clock.
static uint64_t device_now() {
    const AudioKitState &k = audio_kit_state;
    if (!sdl_device) return headless_played();
    if (!sdl_feed.running) return k.mixed;
    return k.mixed + (handheld_clock_peek() - sdl_feed.last_us) * static_cast<uint64_t>(k.device_rate) / 1000000;
}

int audio_kit_initialise() {
    if (audio_kit_state.initialise_fails) return 1;
    if (!initialised) std::atexit([] { audio_kit_close_device(); });
    initialised = true;
    return 0;
}

int audio_kit_open_device(AudioDeviceRequest *request) {
    AudioKitState &k = audio_kit_state;
    if (!initialised || !request || k.open_fails || device_open) return 1;
    if (request->rate != 11025 && request->rate != 22050 && request->rate != 44100) return 1;
    k.device_rate = request->rate;
    k.device_channels = (request->format & AUDIO_FORMAT_STEREO) ? 2 : 1;
    k.device_bits = (request->format & AUDIO_FORMAT_16BITS) ? 16 : 8;
    k.master_volume = 256;
    k.mixed = 0;
    sdl_feed = AudioFeed{};
    opened_us = handheld_clock_peek();
    device_open = true;
    if (!handheld_headless()) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = k.device_rate;
            want.format = k.device_bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
            want.channels = static_cast<Uint8>(k.device_channels);
            // About 23 ms a chunk: the queue then stays short.
            want.samples = static_cast<Uint16>(k.device_rate >= 44100 ? 1024 : k.device_rate >= 22050 ? 512 : 256);
            sdl_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (sdl_device) {
                audio_feed_start(&sdl_feed, k.device_rate, have.samples);
                SDL_PauseAudioDevice(sdl_device, 0);
            }
        }
    } else if (const char *path = std::getenv("HANDHELD_WAV"); path && *path) {
        wav_file = std::fopen(path, "wb");
        wav_bytes = 0;
        if (wav_file) write_wav_header();
    }
    return 0;
}

static void mix_until(uint64_t end);

int audio_kit_close_device() {
    // Headless the device has played on to now.
    if (device_open && !sdl_device) mix_until(headless_played());
    close_outputs();
    device_open = false;
    audio_kit_state.voice_count = 0;
    return 0;
}

int audio_kit_device_open() { return device_open ? 1 : 0; }

int audio_kit_open_voices(int count) {
    AudioKitState &k = audio_kit_state;
    if (!device_open || k.voices_fail || count < 1 || count > MAX_VOICES) return 1;
    k.voice_count = count;
    return 0;
}

static AudioKitState::Voice *voice_of(int voice) {
    AudioKitState &k = audio_kit_state;
    if (voice < 0 || voice >= k.voice_count || !k.voices[voice].in_use) return nullptr;
    return &k.voices[voice];
}

int audio_kit_create_voice(int *voice) {
    AudioKitState &k = audio_kit_state;
    for (int i = 0; i < k.voice_count; i++) {
        if (k.voices[i].in_use) continue;
        k.voices[i] = AudioKitState::Voice{};
        k.voices[i].in_use = 1;
        k.voices[i].volume = 64;
        k.voices[i].panning = 128;
        *voice = i;
        return 0;
    }
    return 1;
}

int audio_kit_release_voice(int voice) {
    AudioKitState::Voice *v = voice_of(voice);
    if (!v) return 1;
    *v = AudioKitState::Voice{};
    return 0;
}

int audio_kit_create_block(AudioBlock *block) {
    if (!block || block->length < 2 || audio_kit_state.blocks_fail) return 1;
    block->samples = static_cast<int16_t *>(std::calloc(block->length / 2, sizeof(int16_t)));
    block->kit_word = 0;
    return block->samples ? 0 : 1;
}

int audio_kit_destroy_block(AudioBlock *block) {
    if (!block) return 1;
    for (AudioKitState::Voice &v : audio_kit_state.voices)
        if (v.block == block) {
            v.block = nullptr;
            v.playing = 0;
        }
    return 0;
}

int audio_kit_prime_voice(int voice, AudioBlock *block) {
    AudioKitState::Voice *v = voice_of(voice);
    if (!v || !block || !block->samples) return 1;
    v->block = block;
    v->frequency = block->rate;
    v->position = 0;
    v->phase = 0;
    return 0;
}

int audio_kit_set_voice_frequency(int voice, int rate) {
    AudioKitState::Voice *v = voice_of(voice);
    if (!v || rate <= 0) return 1;
    v->frequency = rate;
    return 0;
}

int audio_kit_set_voice_volume(int voice, int volume) {
    AudioKitState::Voice *v = voice_of(voice);
    if (!v || volume < 0 || volume > 64) return 1;
    v->volume = volume;
    return 0;
}

int audio_kit_set_voice_panning(int voice, int pan) {
    AudioKitState::Voice *v = voice_of(voice);
    if (!v || pan < 0 || pan > 255) return 1;
    v->panning = pan;
    return 0;
}

int audio_kit_start_voice(int voice) {
    AudioKitState::Voice *v = voice_of(voice);
    if (!v || !v->block) return 1;
    v->position = 0;
    v->phase = 0;
    v->sounds_from = device_now();
    v->following = 0;
    v->playing = 1;
    return 0;
}

int audio_kit_stop_voice(int voice) {
    AudioKitState::Voice *v = voice_of(voice);
    if (!v) return 1;
    v->playing = 0;
    return 0;
}

int audio_kit_write_block(AudioBlock *block, uint32_t offset, uint32_t count) {
    if (!block || offset > block->length || count > block->length - offset) return 1;
    audio_kit_state.commits.push_back({block, offset, count});
    // The block's word: 1 + the block sample after the last refilled one, 0 before any refill.
    if (count >= 2) block->kit_word = (offset + count) / 2 + 1;
    return 0;
}

int audio_kit_set_mixer_value(int selector, int value) {
    if (selector != AUDIO_MASTER_VOLUME) return 1;
    audio_kit_state.master_volume = value < 0 ? 0 : value > 256 ? 256 : value;
    return 0;
}

// The loop of a voice's block in block samples: [start, end), looping or played once.
struct Span {
    uint64_t start, end;
    bool looping;
};

static Span span_of(const AudioBlock &b) {
    const uint64_t length = b.length / 2;
    const uint64_t loop_start = b.loop_start / 2, loop_end = b.loop_end / 2 ? b.loop_end / 2 : length;
    const bool looping = (b.format & AUDIO_BLOCK_LOOPING) && loop_end > loop_start && loop_end <= length;
    return {loop_start, looping ? loop_end : length, looping};
}

// A looping voice whose block is refilled as it plays is kept a steady distance behind the
// refills, so that it plays them in the order they came. Its first mix after the first refill
// starts half a ring behind them; should the device's clock and the refills drift apart until
// a mix would run into what was just refilled (or past it, into what is a ring old), the voice
// is set back to that distance once, and plays on in order.
static void follow_refills(AudioKitState::Voice &v, const Span &s, int count) {
    const AudioBlock &b = *v.block;
    if (!s.looping || b.kit_word == 0 || s.start != 0) return;
    const uint64_t ring = s.end, refilled = b.kit_word - 1;
    const uint64_t rate = static_cast<uint64_t>(audio_kit_state.device_rate);
    const uint64_t reads = (static_cast<uint64_t>(count) * static_cast<uint64_t>(v.frequency) + v.phase) / rate + 1;
    if (refilled > ring || reads >= ring) return;
    const uint64_t at = v.position < ring ? v.position : v.position % ring;
    // What it plays in order from here: up to the refills' end, a whole ring when it is there.
    const uint64_t ahead = (refilled + ring - at) % ring ? (refilled + ring - at) % ring : ring;
    if (v.following && ahead >= reads) return;
    v.following = 1;
    v.position = (refilled + ring - (ring + reads) / 2) % ring;
}

// Adds `count` device samples of one voice, from device sample `first` on, to the mix.
static void mix_voice(AudioKitState::Voice &v, uint64_t first, int count, int32_t *mix) {
    const AudioKitState &k = audio_kit_state;
    const AudioBlock &b = *v.block;
    const Span s = span_of(b);
    int i = 0;
    // Not yet started: silent until its start comes.
    if (v.sounds_from > first)
        i = v.sounds_from - first >= static_cast<uint64_t>(count) ? count : static_cast<int>(v.sounds_from - first);
    follow_refills(v, s, count - i);
    const uint32_t rate = static_cast<uint32_t>(k.device_rate), frequency = static_cast<uint32_t>(v.frequency);
    // Gains in 1/256: both sides full in the centre, one side only when panned hard.
    const int left = (255 - v.panning < 128 ? 255 - v.panning : 128) * 2;
    const int right = (v.panning < 128 ? v.panning : 128) * 2;
    for (; i < count; i++) {
        if (v.position >= s.end) {
            if (!s.looping) {
                v.playing = 0;
                return;
            }
            v.position = s.start + (v.position - s.end) % (s.end - s.start);
        }
        const int32_t sample = b.samples[v.position] * v.volume / 64;
        if (k.device_channels == 2) {
            mix[2 * i] += sample * left / 256;
            mix[2 * i + 1] += sample * right / 256;
        } else {
            mix[i] += sample;
        }
        if (frequency == rate) {
            v.position++;
        } else if ((v.phase += frequency) >= rate) {
            v.position += v.phase / rate;
            v.phase %= rate;
        }
    }
}

// Mixes `count` device samples of every playing voice, hands them to the device and counts them.
static void mix_and_play(int count) {
    AudioKitState &k = audio_kit_state;
    const int channels = k.device_channels;
    std::vector<int32_t> mix(static_cast<size_t>(count) * channels, 0);
    for (AudioKitState::Voice &v : k.voices)
        if (v.in_use && v.playing && v.block && v.block->samples) mix_voice(v, k.mixed, count, mix.data());
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); i++) {
        int32_t v = mix[i] * k.master_volume / 256;
        out[i] = static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
    k.mixed += static_cast<uint64_t>(count);
    if (k.capture) k.captured.insert(k.captured.end(), out.begin(), out.end());
    // An 8-bit device takes unsigned samples: the top byte, its sign flipped.
    std::vector<uint8_t> narrow;
    const void *data = out.data();
    uint32_t bytes = static_cast<uint32_t>(out.size() * sizeof(int16_t));
    if (k.device_bits == 8) {
        narrow.resize(out.size());
        for (size_t i = 0; i < out.size(); i++) narrow[i] = static_cast<uint8_t>((out[i] >> 8) ^ 0x80);
        data = narrow.data();
        bytes = static_cast<uint32_t>(narrow.size());
    }
    // The header follows every block, so a file cut short by a crash still plays.
    if (wav_file && std::fwrite(data, 1, bytes, wav_file) == bytes) {
        wav_bytes += bytes;
        write_wav_header();
    }
    if (sdl_device) SDL_QueueAudio(sdl_device, data, bytes);
}

// Mixes on to device sample `end`, a second at a time.
static void mix_until(uint64_t end) {
    AudioKitState &k = audio_kit_state;
    while (k.mixed < end) {
        const uint64_t left = end - k.mixed, most = static_cast<uint64_t>(k.device_rate);
        mix_and_play(static_cast<int>(left < most ? left : most));
    }
}

int audio_kit_update(int samples) {
    AudioKitState &k = audio_kit_state;
    if (!device_open || samples <= 0) return 1;
    if (!sdl_device) {
        mix_until(headless_played());
        return 0;
    }
    const uint32_t frame_bytes = static_cast<uint32_t>(k.device_channels * bytes_per_sample());
    const AudioFeedCount c =
        audio_feed_count(&sdl_feed, handheld_clock_peek(), SDL_GetQueuedAudioSize(sdl_device) / frame_bytes);
    if (c.silence) {
        // An 8-bit device's silence is its middle value.
        const std::vector<uint8_t> silence(static_cast<size_t>(c.silence) * frame_bytes, k.device_bits == 8 ? 0x80 : 0);
        SDL_QueueAudio(sdl_device, silence.data(), static_cast<Uint32>(silence.size()));
    }
    mix_until(k.mixed + c.mix);
    return 0;
}

void audio_feed_start(AudioFeed *feed, int rate, uint32_t device_chunk) {
    *feed = AudioFeed{};
    feed->rate = rate;
    // Two chunks and two frames: a chunk taken just before a frame's update leaves another.
    feed->target = 2 * device_chunk + static_cast<uint32_t>(rate / 30);
    feed->most = feed->target + device_chunk;
}

AudioFeedCount audio_feed_count(AudioFeed *feed, uint64_t now_us, uint32_t queued) {
    AudioFeedCount c{0, 0};
    if (feed->rate <= 0) return c;
    uint64_t due = 0;
    const bool was_running = feed->running;
    if (was_running) {
        const uint64_t scaled = (now_us - feed->last_us) * static_cast<uint64_t>(feed->rate) + feed->carry;
        due = scaled / 1000000;
        feed->carry = scaled % 1000000;
    }
    feed->last_us = now_us;
    if (!was_running || queued == 0) {
        // Starting, or run dry (the device played silence meanwhile): it gets its level back
        // in silence, so the voices move on only by what is mixed.
        c.silence = queued < feed->target ? feed->target - queued : 0;
        feed->running = 1;
        feed->carry = 0;
        if (!was_running) return c;
    }
    const int64_t level = static_cast<int64_t>(queued) + c.silence;
    const int64_t error = static_cast<int64_t>(feed->target) - level - static_cast<int64_t>(due);
    int64_t count = static_cast<int64_t>(due) + error / 16;
    const int64_t room = static_cast<int64_t>(feed->most) - level;
    if (count > room) count = room;
    c.mix = count > 0 ? static_cast<uint32_t>(count) : 0;
    return c;
}

void audio_kit_reset() {
    audio_kit_close_device();
    audio_kit_state = AudioKitState{};
}
