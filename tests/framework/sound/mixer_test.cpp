// The mixer: levels, pans, scaling, clamping, resampling, frame counts, channel
// limits and the volumes saved with the input settings.
#include <cstring>
#include <string>

#include "sound_fixture.h"

namespace {

// A test first changes the rate or the flags if it needs to, then calls open, reserves channels
// and mixes. At 44100 Hz and 60 frames a second a frame is 735 samples, the default n.
class Mixer : public SoundMachine {
protected:
    // Mixes `n` samples of value v into channel c at the output rate and ends the frame.
    std::vector<int16_t> mix_constant(int c, int16_t v, int n = 735) {
        std::vector<int16_t> samples(n, v);
        // The length is in bytes, two for each 16-bit sample. The source rate equals the output
        // rate, so each sample is used once.
        mix_channel_samples(c, samples.data(), 2 * n, machine_state.audio_rate);
        mix_frame();
        return output();
    }
};

// The low byte is the volume, the next two bits the pan and the bits above them the gain, which
// doubles the level per step. For 0x081e the volume is 30 and the gain 2: 30 * 4 * 256 / 100 gives
// scale 307, and 1000 * 307 / 256 gives 1199.
TEST_F(Mixer, LevelWordsGiveVolumePanGainAndName) {
    struct Row {
        int level;
        int volume, pan, gain;
        int16_t in, left, right;  // one stereo frame mixed from `in`
        const char *name;
    } rows[] = {
        {0x0064, 100, 0, 0, 1000, 1000, 1000, "<channel #0>"},         // passes unchanged
        {0x081e, 30, 0, 2, 1000, 1199, 1199, "<channel #0>"},          // scale 307
        {0x00ff, 25, 0, 0, 1000, 250, 250, "<channel #0>"},            // 255 read as 25: scale 64
        {0x0132, 50, 1, 0, 1000, 500, 0, "<channel #0> (Lt)"},
        {0x0232, 50, 2, 0, -1000, 0, -500, "<channel #0> (Rt)"},
        {0x0c64, 100, 0, 3, 1000, 8000, 8000, "<channel #0>"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.level));
        open();
        ASSERT_EQ(reserve_mix_channels(1, &r.level), 0);
        const MixerChannel &ch = mixer_channels[0];
        EXPECT_EQ(ch.volume, r.volume);
        EXPECT_EQ(ch.default_volume, r.volume);
        EXPECT_EQ(ch.pan, r.pan);
        EXPECT_EQ(ch.gain, r.gain);
        EXPECT_STREQ(ch.name, r.name);
        std::vector<int16_t> out = mix_constant(0, r.in);
        ASSERT_EQ(out.size(), 2u * 735);
        EXPECT_EQ(out[0], r.left);
        EXPECT_EQ(out[1], r.right);
        EXPECT_EQ(out[2 * 734], r.left);
        close_audio_chain();
    }
}

TEST_F(Mixer, MonoOutputTakesEveryPanOnItsOneChannel) {
    setup.sound_flags = 0;
    open();
    const int levels[3] = {0x0064, 0x0164, 0x0264};
    reserve_mix_channels(3, levels);
    // 100, 20 and 3 each fill their own digit, so a wrong sum shows which channel was lost: 23
    // would mean the first.
    std::vector<int16_t> a(735, 100), b(735, 20), c(735, 3);
    mix_channel_samples(0, a.data(), 2 * 735, 44100);
    mix_channel_samples(1, b.data(), 2 * 735, 44100);
    mix_channel_samples(2, c.data(), 2 * 735, 44100);
    mix_frame();
    std::vector<int16_t> out = output();
    ASSERT_EQ(out.size(), 735u);
    EXPECT_EQ(out[0], 123);
    EXPECT_EQ(out[734], 123);
}

TEST_F(Mixer, SumsClampToSixteenBitsAndTheRingIsClearAfterTheFrame) {
    open();
    const int levels[2] = {0x0064, 0x0064};
    reserve_mix_channels(2, levels);
    std::vector<int16_t> up(735, 30000), down(735, -30000);
    // The zero in the second sample lands in out[2] and out[3] and shows that clamping one sample
    // leaves its neighbour alone. 30000 + 30000 = 60000 does not fit in 16 bits and ends at 32767.
    up[1] = down[1] = 0;
    mix_channel_samples(0, up.data(), 2 * 735, 44100);
    mix_channel_samples(1, up.data(), 2 * 735, 44100);
    mix_frame();
    std::vector<int16_t> out = output();
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], 0);
    mix_channel_samples(0, down.data(), 2 * 735, 44100);
    mix_channel_samples(1, down.data(), 2 * 735, 44100);
    mix_frame();
    out = output();
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[3], 0);
    // Nothing mixed: the frame is silent, so no entry kept its sum.
    mix_frame();
    out = output();
    EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
}

TEST_F(Mixer, ResamplesByTakingTheSampleAtOrBeforeThePosition) {
    machine_state.audio_rate = 22050;
    open();
    const int level = 0x0164;  // left only, so the left ring shows every output sample
    reserve_mix_channels(1, &level);
    std::vector<int16_t> src(1000);
    // Each sample holds its own index, so an output value names the source sample it was taken
    // from.
    for (int i = 0; i < 1000; i++) src[i] = static_cast<int16_t>(i);
    // 55,555 Hz to 22,050 Hz: about 2.52 source samples per output sample.
    mix_channel_samples(0, src.data(), 2 * 925, 55555);
    // The step is a 16.16 fixed-point ratio: 55555 * 65536 / 22050, rounded down.
    EXPECT_EQ(mixer_channels[0].step, 165118u);
    // 925 source samples give ceil(925 * 65536 / 165118) output samples.
    EXPECT_EQ(mixer_channels[0].samples_available, 368);
    // 368 steps reach 60763424, which is 927 whole samples and 11552 / 65536; the field keeps only
    // that remainder.
    EXPECT_EQ(mixer_channels[0].fraction, (368u * 165118u) & 0xffff);
    mix_frame();
    std::vector<int16_t> out = output();
    ASSERT_EQ(out.size(), 2u * 367);
    for (int k : {0, 1, 2, 100, 366}) {
        SCOPED_TRACE(k);
        // For k = 100 the position is 16511800, and shifting out the 16 fraction bits gives sample
        // 251.
        EXPECT_EQ(out[2 * k], static_cast<int16_t>((static_cast<uint64_t>(k) * 165118) >> 16));
        EXPECT_EQ(out[2 * k + 1], 0);
    }
    // One sample beyond the frame was mixed: it opens the next frame.
    EXPECT_EQ(mixer_channels[0].samples_available, 1);
    mix_frame();
    // Output sample 367 falls in source sample 924, the last of the 925 passed in.
    EXPECT_EQ(output()[0], static_cast<int16_t>((367ull * 165118) >> 16));
}

TEST_F(Mixer, FrameCountsCarryTheFractionOfASample) {
    machine_state.audio_rate = 22050;
    open();
    // 22050 / 60 is 367.5, so the half sample left over lengthens every second frame below, and
    // the four frames give 1470 samples. The first frame's count is ready once the sound is open.
    EXPECT_EQ(samples_this_frame, 367);
    std::vector<int> counts;
    for (int i = 0; i < 4; i++) {
        mix_frame();
        counts.push_back(static_cast<int>(frame_audio.count));
    }
    EXPECT_EQ(counts, (std::vector<int>{367, 368, 367, 368}));
    EXPECT_EQ(samples_this_frame, 367);
}

TEST_F(Mixer, WithoutSoundNothingIsMixedAndFramesAreEmpty) {
    machine_state.audio_rate = 0;
    open();
    const int level = 0x0064;
    reserve_mix_channels(1, &level);
    std::vector<int16_t> src(735, 1000);
    mix_channel_samples(0, src.data(), 2 * 735, 44100);
    EXPECT_EQ(mixer_channels[0].samples_available, 0);
    mix_frame();
    EXPECT_EQ(frame_audio.count, 0u);
    // An empty frame still has a buffer, so a reader gets no null pointer.
    EXPECT_NE(frame_audio.samples, nullptr);
}

TEST_F(Mixer, TheSeventeenthChannelEndsTheProgram) {
    open();
    int levels[16] = {};
    EXPECT_EQ(reserve_mix_channels(16, levels), 0);
    // The call runs in a child process, so the exit ends that child and the tests go on.
    EXPECT_EXIT(reserve_mix_channels(1, levels), ::testing::ExitedWithCode(1), "");
}

// An input settings file's tail: 16 saved defaults, then 16 saved volumes.
GameFile *levels_file(std::vector<uint8_t> &bytes) {
    // The one static record is reused by each call and points into the caller's bytes without
    // copying them, so bytes must stay alive and unresized while the record is in use.
    static GameFile file;
    file = GameFile{};
    file.image = bytes.data();
    file.size = static_cast<uint32_t>(bytes.size());
    file.source = 1;
    return &file;
}

TEST_F(Mixer, SavedVolumesApplyOnlyWhileEveryDefaultMatches) {
    const int levels[3] = {0x0132, 0x0232, 0x081e};  // defaults 50, 50, 30
    struct Row {
        const char *name;
        std::vector<uint8_t> defaults, saved;
        std::vector<int> volumes;
    } rows[] = {
        {"all match", {50, 50, 30}, {7, 8, 9}, {7, 8, 9}},
        {"the last differs", {50, 50, 31}, {7, 8, 9}, {50, 50, 30}},
        {"the first differs", {49, 50, 30}, {7, 8, 9}, {50, 50, 30}},
        {"a damaged volume above 100 keeps its default", {50, 50, 30}, {100, 101, 9}, {100, 50, 9}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> bytes(32, 0xff);
        std::memcpy(bytes.data(), r.defaults.data(), 3);
        std::memcpy(bytes.data() + 16, r.saved.data(), 3);
        load_channel_levels(levels_file(bytes));
        open();
        // The three channels are reserved in two calls. In the row where the last default differs,
        // that shows only in the second call, yet the first two channels must still end at their
        // own 50.
        reserve_mix_channels(2, levels);
        reserve_mix_channels(1, levels + 2);
        for (int c = 0; c < 3; c++) EXPECT_EQ(mixer_channels[c].volume, r.volumes[c]) << "channel " << c;
        EXPECT_EQ(mixer_channels[3].volume, 255);
        close_audio_chain();
    }
}

TEST_F(Mixer, ACutOffLevelListRestoresOnlyTheVolumesItHolds) {
    // The defaults are all there, the volumes cut off after the first: missing bytes read 0xff.
    std::vector<uint8_t> bytes = {50, 50, 30, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 7};
    load_channel_levels(levels_file(bytes));
    open();
    const int levels[3] = {0x0132, 0x0232, 0x081e};
    reserve_mix_channels(3, levels);
    EXPECT_EQ(mixer_channels[0].volume, 7);
    EXPECT_EQ(mixer_channels[1].volume, 50);  // no volume stored for it: its default, not 255
    EXPECT_EQ(mixer_channels[2].volume, 30);
    // With only two bytes the third default reads 0xff, not 30, so no saved volume applies.
    std::vector<uint8_t> short_file = {50, 50};
    close_audio_chain();
    load_channel_levels(levels_file(short_file));
    open();
    reserve_mix_channels(3, levels);
    EXPECT_EQ(mixer_channels[0].volume, 50);
    EXPECT_EQ(mixer_channels[2].volume, 30);
}

}  // namespace
