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
static FILE *wav_file;
static uint32_t wav_bytes;

static void write_u32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
static void write_u16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }

static void write_wav_header() {
    const AudioKitState &k = audio_kit_state;
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    write_u32(h + 4, 36 + wav_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    write_u32(h + 16, 16);
    write_u16(h + 20, 1);
    write_u16(h + 22, static_cast<uint16_t>(k.device_channels));
    write_u32(h + 24, static_cast<uint32_t>(k.device_rate));
    write_u32(h + 28, static_cast<uint32_t>(k.device_rate * k.device_channels * 2));
    write_u16(h + 32, static_cast<uint16_t>(k.device_channels * 2));
    write_u16(h + 34, 16);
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
    k.master_volume = 256;
    device_open = true;
    if (!handheld_headless()) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = k.device_rate;
            want.format = AUDIO_S16SYS;
            want.channels = static_cast<Uint8>(k.device_channels);
            want.samples = 1024;
            sdl_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (sdl_device) SDL_PauseAudioDevice(sdl_device, 0);
        }
    } else if (const char *path = std::getenv("HANDHELD_WAV"); path && *path) {
        wav_file = std::fopen(path, "wb");
        wav_bytes = 0;
        if (wav_file) write_wav_header();
    }
    return 0;
}

int audio_kit_close_device() {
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
    return 0;
}

int audio_kit_set_mixer_value(int selector, int value) {
    if (selector != AUDIO_MASTER_VOLUME) return 1;
    audio_kit_state.master_volume = value < 0 ? 0 : value > 256 ? 256 : value;
    return 0;
}

int audio_kit_update(int samples) {
    AudioKitState &k = audio_kit_state;
    if (!device_open || samples <= 0) return 1;
    const int channels = k.device_channels;
    std::vector<int32_t> mix(static_cast<size_t>(samples) * channels, 0);
    for (AudioKitState::Voice &v : k.voices) {
        if (!v.in_use || !v.playing || !v.block || !v.block->samples) continue;
        const AudioBlock &b = *v.block;
        const uint64_t length = b.length / 2;
        const uint64_t loop_start = b.loop_start / 2, loop_end = b.loop_end / 2 ? b.loop_end / 2 : length;
        const bool looping = (b.format & AUDIO_BLOCK_LOOPING) && loop_end > loop_start && loop_end <= length;
        const uint64_t step = (static_cast<uint64_t>(v.frequency) << 16) / static_cast<uint64_t>(k.device_rate);
        // Gains in 1/256: both sides full in the centre, one side only when panned hard.
        const int left = (255 - v.panning < 128 ? 255 - v.panning : 128) * 2;
        const int right = (v.panning < 128 ? v.panning : 128) * 2;
        for (int i = 0; i < samples; i++) {
            uint64_t at = v.position >> 16;
            if (at >= (looping ? loop_end : length)) {
                if (!looping) {
                    v.playing = 0;
                    break;
                }
                const uint64_t span = (loop_end - loop_start) << 16;
                v.position = (loop_start << 16) + (v.position - (loop_end << 16)) % span;
                at = v.position >> 16;
            }
            const int32_t s = b.samples[at] * v.volume / 64;
            if (channels == 2) {
                mix[2 * i] += s * left / 256;
                mix[2 * i + 1] += s * right / 256;
            } else {
                mix[i] += s;
            }
            v.position += step;
        }
    }
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); i++) {
        int32_t v = mix[i] * k.master_volume / 256;
        out[i] = static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
    if (k.capture) k.captured.insert(k.captured.end(), out.begin(), out.end());
    const uint32_t bytes = static_cast<uint32_t>(out.size() * sizeof(int16_t));
    // The header follows every block, so a file cut short by a crash still plays.
    if (wav_file && std::fwrite(out.data(), 1, bytes, wav_file) == bytes) {
        wav_bytes += bytes;
        write_wav_header();
    }
    // Keep at most a quarter of a second queued, so the sound stays with the picture.
    if (sdl_device && SDL_GetQueuedAudioSize(sdl_device) < static_cast<Uint32>(k.device_rate * channels * 2 / 4))
        SDL_QueueAudio(sdl_device, out.data(), bytes);
    return 0;
}

void audio_kit_reset() {
    audio_kit_close_device();
    audio_kit_state = AudioKitState{};
}
