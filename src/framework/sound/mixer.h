// The mixer: 16 output channels resampled, scaled, panned and summed into each
// frame's output samples.
#pragma once
#include <cstdint>

struct GameFile;

constexpr int MIXER_CHANNELS = 16;
constexpr int MIXER_RING = 8192;  // accumulator ring and output buffer, in frames

// MixerLevel: packed default level of a channel.
enum MixerLevelBits : int {
    MIXER_VOLUME_MASK = 0x00ff,  // 0-100; above 100 taken as value * 25 / 255
    MIXER_PAN_SHIFT = 8,         // 2 bits: 0 centre, 1 left, 2 right
    MIXER_GAIN_SHIFT = 10,       // 2 bits: left shift of the scale factor
};
enum MixerPan : int { PAN_CENTRE = 0, PAN_LEFT = 1, PAN_RIGHT = 2 };

struct MixerChannel {
    char name[40];
    int percent;
    int gain;
    int pan;
    uint8_t volume;          // 255 until reserved
    uint8_t default_volume;  // 255 until reserved
    uint8_t saved_volume;    // as the input settings file stored them
    uint8_t saved_default;
    uint32_t fraction;       // 16-bit source position fraction left from the last mix
    int samples_available;   // output samples already added in this frame
    int last_rate;
    uint32_t step;           // 16.16 source samples per output sample
};

extern MixerChannel mixer_channels[MIXER_CHANNELS];
extern int mixer_channels_in_use;
extern int samples_this_frame;  // output samples of the current frame

int open_mixer();
// The first of `count` new channels; more than 16 in all end the program.
int reserve_mix_channels(int count, const int *levels);
void mix_channel_samples(int channel, const int16_t *samples, int bytes, int rate);
void mix_frame();
void set_mixer_channel_level(int channel, int volume);
// Reads the saved default volumes and volumes (16 bytes each) at the end of an input settings file.
void load_channel_levels(GameFile *file);
