// Sound output through the audio kit: opening, the voice rings, their refill and the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/driver.h"
#include "handheld/audiokit.h"
#include "handheld/device.h"
#include "platform/audio.h"
#include "platform/entry.h"
#include "settings/settings.h"

// Drives the sound output on a simulated audio kit and reads the outcome from the global state of
// both. SetUp puts those globals at known values; a test then goes through audio_out_init,
// audio_out_start and, frame by frame, audio_out_frame. Samples pass from frame_audio.samples into
// one looping ring per voice. As the virtual clock advances the kit plays the rings and, with
// capture on, keeps the mix for comparison. init_output opens the output for a table row, and
// play_frames plays the part of the mixer.
class SoundOutput : public ::testing::Test {
protected:
    MachineSetup setup{};
    void SetUp() override {
        audio_kit_reset();
        game_settings = GameSettings{};
        game_settings.sound_enabled = 1;
        game_settings.frequency = 1;
        game_settings.bits = 1;
        setup.frame_rate = 60.0f;
        current_setup = &setup;
        machine_state = MachineState{};
        frame_audio = FrameAudioOutput{};
        output_attenuation_db = 0;
    }
    void TearDown() override {
        // The output is stopped while the kit still holds its voices, and only then is the kit
        // wiped. current_setup is cleared as well, because setup is a member and dies with the
        // fixture.
        audio_out_stop();
        audio_kit_reset();
        machine_state = MachineState{};
        current_setup = nullptr;
    }
    const AudioKitState::Voice &voice(int i) { return audio_kit_state.voices[i]; }
    // A fresh kit and the output opened at these Sound settings.
    void init_output(int frequency, int stereo) {
        // The reset drops the device and voices an earlier row left behind. A failing ASSERT_EQ
        // here returns from this helper only; the calling test carries on.
        audio_kit_reset();
        game_settings.frequency = frequency;
        game_settings.stereo = stereo;
        ASSERT_EQ(audio_out_init(), 0);
    }
};

TEST_F(SoundOutput, DeviceAndVoicesFollowTheSettings) {
    // exact is the number of samples per 60 Hz frame: 22050 / 60 = 367.5, of which 367 go into the
    // first frame and 0.5 is carried. The ring lengths equal three frames plus 20 samples, cut to
    // a whole number: 3 * 367.5 + 20 = 1122.5 gives 1122, and 3 * 183.75 + 20 = 571.25 gives 571.
    struct Row {
        int frequency, stereo;
        int rate;
        double exact;
        uint32_t first_count;
        int ring, voices, volume;
    } rows[] = {{1, 0, 22050, 367.5, 367, 1122, 1, 64}, {2, 256, 44100, 735.0, 735, 2225, 2, 32},
                {0, 0, 11025, 183.75, 183, 571, 1, 64},
                {2, 1, 44100, 735.0, 735, 2225, 2, 32}};  // any non-zero Stereo is stereo
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "frequency " << r.frequency << " stereo " << r.stereo);
        init_output(r.frequency, r.stereo);
        EXPECT_EQ(machine_state.audio_rate, r.rate);
        EXPECT_EQ(audio_kit_state.device_channels, r.stereo ? 2 : 1);
        EXPECT_EQ(audio_out_start(r.stereo ? 1 : 0), static_cast<int>(r.first_count));
        // Exact comparison of doubles works here: the frame sizes and carries are multiples of a
        // quarter, which binary floating point holds without rounding.
        EXPECT_EQ(frame_audio.exact, r.exact);
        EXPECT_EQ(frame_audio.carry, r.exact - r.first_count);
        EXPECT_EQ(frame_audio.ring_length, r.ring);
        EXPECT_EQ(frame_audio.active, 1);
        for (int v = 0; v < r.voices; v++) {
            SCOPED_TRACE(v);
            ASSERT_TRUE(voice(v).block);
            // Lengths are in bytes, two per 16-bit sample, so 1122 samples make 2244. The loop end
            // equals the length, which makes the voice run round the whole ring.
            EXPECT_EQ(voice(v).block->length, static_cast<uint32_t>(r.ring * 2));
            EXPECT_EQ(voice(v).block->loop_end, static_cast<uint32_t>(r.ring * 2));
            EXPECT_EQ(voice(v).block->format, 0x11);
            EXPECT_EQ(voice(v).frequency, r.rate);
            EXPECT_EQ(voice(v).volume, r.volume);
            // One voice sits in the middle at 128. Of two, voice 0 is hard left and voice 1 hard
            // right, each at half the single voice's volume.
            EXPECT_EQ(voice(v).panning, r.voices == 1 ? 128 : v == 0 ? 0 : 255);
            EXPECT_TRUE(voice(v).playing);
        }
        EXPECT_FALSE(voice(r.voices).in_use);
        audio_out_stop();
        EXPECT_FALSE(voice(0).in_use);
        EXPECT_EQ(frame_audio.active, 0);
    }
}

TEST_F(SoundOutput, NoSoundWhenDisabledOrTheKitFails) {
    struct Row {
        const char *name;
        int enabled, kit_fails, open_fails, voices_fail;
        int result;
        const char *printed;
    } rows[] = {{"disabled", 0, 0, 0, 0, 0, ""},
                {"no kit", 1, 1, 0, 0, 1, ""},
                {"no device", 1, 0, 1, 0, 1, "audio initialization failed\n"},
                {"no voices", 1, 0, 0, 1, 1, "voices initialization failed\n"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        audio_kit_reset();
        game_settings.sound_enabled = r.enabled;
        audio_kit_state.initialise_fails = r.kit_fails;
        audio_kit_state.open_fails = r.open_fails;
        audio_kit_state.voices_fail = r.voices_fail;
        machine_state.audio_rate = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(audio_out_init(), r.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.printed);
        EXPECT_EQ(machine_state.audio_rate, 0);
        EXPECT_EQ(audio_out_start(0), 0);
        // Real samples and a count are supplied, so the 0 from audio_out_frame cannot be put down
        // to an empty frame. The array is static because frame_audio keeps pointing at it after
        // the row's scope ends.
        static int16_t silence[400];
        frame_audio.samples = silence;
        frame_audio.count = 367;
        EXPECT_EQ(audio_out_frame(), 0);
    }
}

TEST_F(SoundOutput, AVoiceWhoseBlockCannotBeMadeIsReleased) {
    ASSERT_EQ(audio_out_init(), 0);
    audio_kit_state.blocks_fail = 1;
    EXPECT_EQ(audio_out_start(0), 0);
    EXPECT_FALSE(voice(0).in_use);
    EXPECT_EQ(frame_audio.active, 0);
    // The voices are free for the next start.
    audio_kit_state.blocks_fail = 0;
    EXPECT_EQ(audio_out_start(1), 367);
    EXPECT_TRUE(voice(0).in_use);
    EXPECT_TRUE(voice(1).in_use);
}

TEST_F(SoundOutput, FramesFillTheRingsAndCommitAcrossItsEnd) {
    game_settings.stereo = 256;
    ASSERT_EQ(audio_out_init(), 0);
    ASSERT_EQ(audio_out_start(1), 367);
    const int ring = frame_audio.ring_length;
    std::vector<int16_t> frame(2 * 367);
    for (int i = 0; i < 367; i++) {
        frame[2 * i] = static_cast<int16_t>(i);       // left
        frame[2 * i + 1] = static_cast<int16_t>(-i);  // right
    }
    frame_audio.samples = frame.data();
    frame_audio.count = 367;
    // The ring has 1122 samples here, so writing starts at 1022: 100 samples fit before the end
    // and the other 267 go to the start. Each voice therefore needs two commits, of 200 and 534
    // bytes.
    frame_audio.write_position = ring - 100;
    audio_kit_state.commits.clear();
    EXPECT_EQ(audio_out_frame(), 1);
    EXPECT_EQ(frame_audio.write_position, 267);
    const AudioBlock *left = voice(0).block, *right = voice(1).block;
    ASSERT_EQ(audio_kit_state.commits.size(), 4u);
    const struct {
        const AudioBlock *block;
        uint32_t offset, count;
    } expected[] = {{left, (ring - 100) * 2u, 200}, {left, 0, 267 * 2}, {right, (ring - 100) * 2u, 200}, {right, 0, 267 * 2}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(audio_kit_state.commits[i].block, expected[i].block);
        EXPECT_EQ(audio_kit_state.commits[i].offset, expected[i].offset);
        EXPECT_EQ(audio_kit_state.commits[i].count, expected[i].count);
    }
    // Ring position 1022 takes the frame's sample 0, position 1121 sample 99, and position 0 goes
    // on with sample 100. On the right, position 266 holds sample 366, negated.
    EXPECT_EQ(left->samples[ring - 100], 0);
    EXPECT_EQ(left->samples[ring - 1], 99);
    EXPECT_EQ(left->samples[0], 100);
    EXPECT_EQ(right->samples[266], -366);

    // A frame that ends exactly at the ring's end starts the next one at 0.
    frame_audio.write_position = ring - 367;
    audio_out_frame();
    EXPECT_EQ(frame_audio.write_position, 0);
}

// Runs `frames` frames as the program does: the mixer's share of samples (the fraction carried),
// numbered 2, 4, 6 ... (left) and their negatives (right); the frame's time on the virtual
// clock, `frame_us`; then the frame output.
struct MixerOutput {
    int frames = 0;
    uint32_t made = 0;  // samples so far
    // Room for 800 stereo samples; the largest frame in these tests is 735, at 44100 Hz.
    std::vector<int16_t> frame = std::vector<int16_t>(2 * 800);  // the last frame's, as the mixer keeps it
};

static void play_frames(int frames, uint64_t frame_us, MixerOutput *mixer) {
    FrameAudioOutput &a = frame_audio;
    const int channels = a.stereo ? 2 : 1;
    std::vector<int16_t> &frame = mixer->frame;
    a.samples = frame.data();
    uint32_t *made = &mixer->made;
    for (int f = 0; f < frames; f++) {
        // The count is the whole-number total due by this frame less what was already made, so the
        // fraction never gets lost: at 367.5 per frame the first gets 367 and the second 735 - 367
        // = 368. Both totals live in MixerOutput, so a later call continues the numbering.
        a.count = static_cast<uint32_t>(++mixer->frames * a.exact) - *made;
        for (uint32_t i = 0; i < a.count; i++) {
            // Values run from 2 to 30000 and then repeat. They are never 0, which keeps them apart
            // from silence, and always even, so halving them for stereo loses nothing.
            const int16_t v = static_cast<int16_t>(2 * (1 + (*made + i) % 15000));
            frame[i * channels] = v;
            if (channels == 2) frame[i * channels + 1] = static_cast<int16_t>(-v);
        }
        *made += a.count;
        // Time passes before the refill, so the device plays this frame's span from what the ring
        // already holds.
        handheld_clock_advance(frame_us);
        ASSERT_EQ(audio_out_frame(), 1);
    }
}

TEST_F(SoundOutput, TheMixersOutputIsPlayedWholeOneConstantLatencyBehind) {
    struct Row {
        int frequency, stereo;
    } rows[] = {{0, 0}, {1, 0}, {2, 0}, {0, 256}, {2, 256}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "frequency " << r.frequency << " stereo " << r.stereo);
        init_output(r.frequency, r.stereo);
        const int rate = machine_state.audio_rate, channels = r.stereo ? 2 : 1;
        audio_out_start(r.stereo ? 1 : 0);
        audio_kit_state.capture = 1;
        const uint64_t start = handheld_clock_peek();
        // The mixer's first frame comes a while after its start, as in the program (the
        // device plays its silence meanwhile); then eight seconds of frames as long as the
        // headless program's (16,680 us).
        handheld_clock_advance(43320);
        MixerOutput mixer;
        // A frame of 16,680 us uses about 367.79 samples at 22050 Hz while the mixer supplies
        // 367.5. Over 480 frames the device gains some 141 samples, which the data waiting in the
        // ring has to cover.
        play_frames(8 * 60, 16680, &mixer);
        const std::vector<int16_t> &heard = audio_kit_state.captured;
        EXPECT_EQ(heard.size(), (handheld_clock_peek() - start) * rate / 1000000 * channels);
        // Stereo: each voice at half volume, hard to its side.
        const int scale = channels == 2 ? 2 : 1;
        size_t first = 0;
        while (first < heard.size() && heard[first] == 0) first++;
        ASSERT_LT(first / channels, static_cast<size_t>(11 * frame_audio.exact));
        // The first sound gives its own sample number: value 2, or 1 at stereo's half volume, is
        // sample 0. Subtracting that number from its position gives the latency, even if the first
        // sound heard were a later sample.
        const long latency = static_cast<long>(first / channels) - (heard[first] * scale / 2 - 1);
        for (size_t n = first / channels; n < heard.size() / channels; n++) {
            // At the first n the difference n - latency is the number of the first sample heard,
            // so the unsigned arithmetic does not wrap below zero.
            const int16_t expected = static_cast<int16_t>(2 * (1 + (n - latency) % 15000) / scale);
            ASSERT_EQ(heard[n * channels], expected) << "sample " << n;
            if (channels == 2) {
                ASSERT_EQ(heard[n * channels + 1], -expected) << "sample " << n;
            }
        }
        audio_out_stop();
    }
}

TEST_F(SoundOutput, LevelInDecibelsSetsTheMasterVolume) {
    // The volumes match 256 * 10^(dB / 20) with the fraction dropped: -10 dB gives 80.95, stored
    // as 80. Requests are held between -32 and 0 dB, so 5 counts as 0 and -40 as -32.
    struct Row {
        int asked, stored, volume;
    } rows[] = {{5, 0, 256},     {0, 0, 256},     {-1, -1, 228},   {-3, -3, 181},
                {-6, -6, 128},   {-10, -10, 80},  {-20, -20, 25},  {-32, -32, 6}, {-40, -32, 6}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.asked);
        audio_out_set_level_db(r.asked);
        EXPECT_EQ(output_attenuation_db, r.stored);
        EXPECT_EQ(output_master_volume, r.volume);
        EXPECT_EQ(audio_kit_state.master_volume, r.volume);
    }
}

TEST_F(SoundOutput, HeadlessMixGoesToTheWavFileWhoseHeaderStaysTrue) {
    struct Row {
        int frequency, stereo, bits;
        int rate, channels, bytes_per_sample;
    } rows[] = {{1, 256, 1, 22050, 2, 2}, {0, 0, 0, 11025, 1, 1}};  // Bits 0 is 8-bit output
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << " Hz, bits setting " << r.bits);
        audio_kit_reset();
        // mkdtemp writes the generated name into this array, so each row needs a fresh template.
        char tmpl[] = "/tmp/sound-output-XXXXXX";
        std::string folder = ::mkdtemp(tmpl);
        std::string path = folder + "/out.wav";
        ::setenv("HANDHELD_WAV", path.c_str(), 1);
        game_settings.frequency = r.frequency;
        game_settings.stereo = r.stereo;
        game_settings.bits = r.bits;
        ASSERT_EQ(audio_out_init(), 0);
        ::unsetenv("HANDHELD_WAV");
        EXPECT_EQ(audio_kit_state.device_bits, 8 * r.bytes_per_sample);
        audio_out_start(r.stereo ? 1 : 0);
        audio_kit_state.capture = 1;
        const uint64_t start = handheld_clock_peek();

        // After every frame the file reads as a whole WAV file, as a crash would leave it.
        auto check_file = [&](std::string *data) {
            FILE *f = std::fopen(path.c_str(), "rb");
            ASSERT_TRUE(f);
            std::string bytes;
            // c is an int so that a 0xff byte in the data is not taken for EOF.
            for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
            std::fclose(f);
            ASSERT_GE(bytes.size(), 44u);
            // WAV fields are little-endian. The uint8_t casts stop bytes of 0x80 and above from
            // being sign-extended into the higher bits.
            auto u16 = [&](int at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; };
            auto u32 = [&](int at) { return u16(at) | uint32_t(u16(at + 2)) << 16; };
            // The expected length comes from the clock alone, rounded down to whole samples. After
            // 30 frames 499,990 us have passed: 11,024 samples at 22050 Hz, or 44,096 data bytes
            // in 16-bit stereo.
            const uint32_t played = static_cast<uint32_t>((handheld_clock_peek() - start) * r.rate / 1000000);
            const uint32_t data_bytes = played * r.channels * r.bytes_per_sample;
            EXPECT_EQ(bytes.substr(0, 4), "RIFF");
            EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
            EXPECT_EQ(u16(22), r.channels);
            EXPECT_EQ(u32(24), static_cast<uint32_t>(r.rate));
            EXPECT_EQ(u32(28), static_cast<uint32_t>(r.rate * r.channels * r.bytes_per_sample));
            EXPECT_EQ(u16(32), r.channels * r.bytes_per_sample);
            EXPECT_EQ(u16(34), 8 * r.bytes_per_sample);
            EXPECT_EQ(u32(40), data_bytes);
            EXPECT_EQ(u32(4), static_cast<uint32_t>(bytes.size() - 8));
            EXPECT_EQ(bytes.size(), 44 + data_bytes);
            *data = bytes.substr(44);
        };
        MixerOutput mixer;
        std::string data;
        for (int frames = 1; frames <= 30; frames++) {
            SCOPED_TRACE(frames);
            play_frames(1, 1000000 / 60 + frames % 3 / 2, &mixer);  // 16,666 or 16,667 us
            audio_out_frame();  // the clock has not moved: nothing more is played
            check_file(&data);
        }
        // The file holds the kit's mix: 16-bit as it is, 8-bit as its top bytes, unsigned.
        const std::vector<int16_t> &mix = audio_kit_state.captured;
        ASSERT_EQ(data.size(), mix.size() * r.bytes_per_sample);
        for (size_t i = 0; i < mix.size(); i++) {
            // An 8-bit sample is unsigned around 0x80; flipping the top bit makes it signed and
            // the shift puts it back in the high byte. A mix value of 0x10ab is stored as 0x90 and
            // read back as 0x1000.
            const int16_t got = r.bytes_per_sample == 2
                                    ? static_cast<int16_t>(uint8_t(data[2 * i]) | uint8_t(data[2 * i + 1]) << 8)
                                    : static_cast<int16_t>((uint8_t(data[i]) ^ 0x80) << 8);
            ASSERT_EQ(got, r.bytes_per_sample == 2 ? mix[i] : static_cast<int16_t>(mix[i] & 0xff00)) << "sample " << i;
        }
        // Without this, a file and a mix of pure silence would pass the comparison above.
        EXPECT_NE(std::count(mix.begin(), mix.end(), 0), static_cast<long>(mix.size())) << "something was heard";
        audio_out_stop();
        audio_kit_reset();  // closing the device leaves the file as it was
        check_file(&data);
        // The file goes first, since remove deletes a directory only when it is empty.
        std::remove(path.c_str());
        std::remove(folder.c_str());
    }
}
