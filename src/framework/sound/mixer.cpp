/*
 * Adds 16-bit source samples into 32-bit rings at the output rate, then turns one frame's worth of
 * ring contents into clamped output samples. Channels are handed out in order and stay reserved
 * until open_mixer runs again. Within a frame, mix_channel_samples appends at ring_position plus
 * the channel's samples_available; mix_frame then consumes samples_this_frame entries, zeroes them
 * and sets the next frame's length. Saved volumes must be loaded before open_mixer, which copies
 * them into the channels.
 */
#include "sound/mixer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/driver.h"
#include "machine/osdepend.h"

MixerChannel mixer_channels[MIXER_CHANNELS];
// Doubles as the number of the next free channel.
int mixer_channels_in_use;
int samples_this_frame;

static int stereo_output;
// Ring index of the current frame's first sample; each channel's samples_available counts from
// here.
static int ring_position;
// 32 bits wide, so a sum of several channels can pass the 16-bit range before clamp16 cuts it.
static int32_t left_ring[MIXER_RING];
static int32_t right_ring[MIXER_RING];
static int16_t output_frames[MIXER_RING * 2];

// What the last input settings file held; they apply only while the channels come up
// with exactly the default volumes stored with them.
static uint8_t saved_defaults[MIXER_CHANNELS];
static uint8_t saved_volumes[MIXER_CHANNELS];
static bool saved_levels_valid = true;

static const char *pan_suffix(int pan) {
    return pan == PAN_LEFT ? " (Lt)" : pan == PAN_RIGHT ? " (Rt)" : "";
}

int open_mixer() {
    for (int c = 0; c < MIXER_CHANNELS; c++) {
        MixerChannel &ch = mixer_channels[c];
        // This also zeroes last_rate, so the first mix at a nonzero rate works out the step
        // against the current output rate.
        ch = MixerChannel{};
        ch.volume = 255;
        ch.default_volume = 255;
        ch.saved_volume = saved_volumes[c];
        ch.saved_default = saved_defaults[c];
    }
    mixer_channels_in_use = 0;
    ring_position = 0;
    stereo_output = current_setup->sound_flags & 1;
    std::memset(left_ring, 0, sizeof left_ring);
    std::memset(right_ring, 0, sizeof right_ring);
    samples_this_frame = audio_out_start(stereo_output);
    return 0;
}

int reserve_mix_channels(int count, const int *levels) {
    if (count < 0 || mixer_channels_in_use + count > MIXER_CHANNELS) std::exit(1);
    int first = mixer_channels_in_use;
    for (int i = 0; i < count; i++) {
        int c = first + i;
        MixerChannel &ch = mixer_channels[c];
        int level = levels[i];
        int volume = level & MIXER_VOLUME_MASK;
        // Keeps every reserved default at 100 or below: 255 becomes 25 and 101 becomes 9.
        if (volume > 100) volume = volume * 25 / 255;
        ch.pan = (level >> MIXER_PAN_SHIFT) & 3;
        ch.percent = 100;
        ch.gain = (level >> MIXER_GAIN_SHIFT) & 3;
        ch.default_volume = static_cast<uint8_t>(volume);
        ch.volume = ch.default_volume;
        if (saved_levels_valid) {
            if (ch.default_volume == ch.saved_default) {
                // 0xff: the file ended before this channel's volume; any other value above
                // 100 is damage, and the channel keeps its default.
                if (ch.saved_volume <= 100) ch.volume = ch.saved_volume;
            } else {
                // One differing default discards the whole saved set, including volumes already
                // applied. With saved defaults 50, 60 and new ones 50, 40, channel 0 goes back to
                // 50 and channel 1 keeps 40; later channels skip the saved values until the next
                // load.
                saved_levels_valid = false;
                for (int j = 0; j < c; j++) set_mixer_channel_level(j, mixer_channels[j].default_volume);
            }
        }
        std::snprintf(ch.name, sizeof ch.name, "<channel #%d>%s", c, pan_suffix(ch.pan));
    }
    mixer_channels_in_use += count;
    return first;
}

// Takes effect at the next mix_channel_samples call, which computes its scale from the volume;
// samples already in the rings keep their old level.
void set_mixer_channel_level(int channel, int volume) {
    if (channel < 0 || channel >= MIXER_CHANNELS) return;
    mixer_channels[channel].volume = static_cast<uint8_t>(volume);
}

void load_channel_levels(GameFile *file) {
    uint8_t levels[2 * MIXER_CHANNELS];
    // A reserved default is at most 100, so 0xff never matches one: with a null file the first
    // reserved channel rejects the saved set and the defaults stand.
    std::memset(levels, 0xff, sizeof levels);
    if (file) game_file_read(file, levels, sizeof levels);
    std::memcpy(saved_defaults, levels, MIXER_CHANNELS);
    std::memcpy(saved_volumes, levels + MIXER_CHANNELS, MIXER_CHANNELS);
    saved_levels_valid = true;
}

// Adds n scaled source samples into one contiguous stretch of the rings. The source
// sample is the one at or before the position; a step of exactly one sample reads in order.
template <bool Left, bool Right>
static void add_stretch(int32_t *left, int32_t *right, const int16_t *samples, uint64_t pos, uint32_t step, int n,
                        int32_t scale) {
    // At this step the fraction never changes, so one starting index serves the whole stretch.
    if (step == 0x10000) {
        const int16_t *src = samples + (pos >> 16);
        for (int i = 0; i < n; i++) {
            int32_t v = (scale * src[i]) >> 8;
            if (Left) left[i] += v;
            if (Right) right[i] += v;
        }
        return;
    }
    for (int i = 0; i < n; i++) {
        int32_t v = (scale * samples[pos >> 16]) >> 8;
        if (Left) left[i] += v;
        if (Right) right[i] += v;
        pos += step;
    }
}

void mix_channel_samples(int channel, const int16_t *samples, int bytes, int rate) {
    int output_rate = machine_state.audio_rate;
    if (output_rate == 0 || channel < 0 || channel >= MIXER_CHANNELS) return;
    MixerChannel &ch = mixer_channels[channel];
    // 256 stands for unity, undone by the shift by 8 in add_stretch. Volume 100 at 100 percent
    // gives 100 * 100 * 256 / 10000 = 256; a gain of 1 doubles it to 512.
    int32_t scale = ((ch.volume * ch.percent * 256) << ch.gain) / 10000;
    if (rate != ch.last_rate) {
        ch.last_rate = rate;
        // A rate of 22050 into 44100 gives 0x8000, half a source sample per output sample, so each
        // source sample is used twice.
        ch.step = static_cast<uint32_t>(static_cast<double>(rate) * 65536 / output_rate);
    }
    uint64_t pos = ch.fraction;
    uint64_t end = static_cast<uint64_t>(bytes > 0 ? bytes / 2 : 0) << 16;
    // A step of 0 never reaches the end: nothing can be mixed at that rate.
    if (pos >= end || ch.step == 0) return;
    // Rounded up, so each position before the end yields an output sample: 4 source samples at a
    // step of 0x18000 give 3, read at 0, 1.5 and 3.
    uint64_t total = (end - pos + ch.step - 1) / ch.step;

    void (*add)(int32_t *, int32_t *, const int16_t *, uint64_t, uint32_t, int, int32_t);
    // Mono output uses the left ring alone, whatever the channel's pan.
    if (stereo_output && ch.pan == PAN_RIGHT) add = add_stretch<false, true>;
    else if (stereo_output && ch.pan == PAN_CENTRE) add = add_stretch<true, true>;
    else add = add_stretch<true, false>;

    // The mask wraps the index only because MIXER_RING is a power of two.
    int index = (ring_position + ch.samples_available) & (MIXER_RING - 1);
    uint64_t left_to_add = total;
    while (left_to_add > 0) {
        // Splits the run where the ring ends: 735 samples from index 8000 go in as 192, then 543
        // from index 0.
        int n = MIXER_RING - index;
        if (static_cast<uint64_t>(n) > left_to_add) n = static_cast<int>(left_to_add);
        add(left_ring + index, right_ring + index, samples, pos, ch.step, n, scale);
        pos += static_cast<uint64_t>(n) * ch.step;
        left_to_add -= n;
        index = 0;
    }
    // Only the part below one sample is kept, so the next block starts in phase: a final position
    // of 4.5 leaves 0x8000.
    ch.fraction = static_cast<uint32_t>(pos & 0xffff);
    ch.samples_available += static_cast<int>(total);
}

// Clips instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
static inline int16_t clamp16(int32_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

void mix_frame() {
    int n = samples_this_frame;
    for (int c = 0; c < mixer_channels_in_use; c++) {
        int &available = mixer_channels[c].samples_available;
        // Samples mixed past this frame stay counted for the next: 736 added to a frame of 735
        // leave 1. A channel that fell short starts again at 0, level with the new ring_position.
        available = available > n ? available - n : 0;
    }
    // The output buffer holds one ring of frames; a longer frame is cut there.
    int out = n < MIXER_RING ? n : MIXER_RING;
    int index = ring_position;
    int done = 0;
    while (done < out) {
        int stretch = MIXER_RING - index;
        if (stretch > out - done) stretch = out - done;
        int32_t *l = left_ring + index, *r = right_ring + index;
        if (stereo_output) {
            int16_t *dst = output_frames + 2 * done;
            for (int i = 0; i < stretch; i++) {
                dst[2 * i] = clamp16(l[i]);
                dst[2 * i + 1] = clamp16(r[i]);
            }
        } else {
            int16_t *dst = output_frames + done;
            for (int i = 0; i < stretch; i++) dst[i] = clamp16(l[i]);
        }
        // Mixing adds to what the ring holds, so used entries must be zero before the ring comes
        // round to them again.
        std::memset(l, 0, stretch * sizeof *l);
        std::memset(r, 0, stretch * sizeof *r);
        done += stretch;
        index = (index + stretch) & (MIXER_RING - 1);
    }
    ring_position = (ring_position + n) & (MIXER_RING - 1);

    frame_audio.samples = output_frames;
    frame_audio.count = frame_audio.next_count < static_cast<uint32_t>(MIXER_RING) ? frame_audio.next_count : MIXER_RING;
    // Carries the fraction of a sample forward so that the average frame length stays exact: with
    // 800.5 per frame and no carry, the next frames get 800 and 801.
    double total = frame_audio.exact + frame_audio.carry;
    frame_audio.next_count = static_cast<uint32_t>(total);
    frame_audio.carry = total - frame_audio.next_count;
    samples_this_frame = static_cast<int>(frame_audio.next_count);
}
