// Sound output through the audio kit: opening, the voice rings, their refill and the level.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/driver.h"
#include "handheld/audiokit.h"
#include "platform/audio.h"
#include "platform/entry.h"
#include "settings/settings.h"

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
        audio_out_stop();
        audio_kit_reset();
        machine_state = MachineState{};
        current_setup = nullptr;
    }
    const AudioKitState::Voice &voice(int i) { return audio_kit_state.voices[i]; }
};

TEST_F(SoundOutput, DeviceAndVoicesFollowTheSettings) {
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
        audio_kit_reset();
        game_settings.frequency = r.frequency;
        game_settings.stereo = r.stereo;
        ASSERT_EQ(audio_out_init(), 0);
        EXPECT_EQ(machine_state.audio_rate, r.rate);
        EXPECT_EQ(audio_kit_state.device_channels, r.stereo ? 2 : 1);
        EXPECT_EQ(audio_out_start(r.stereo ? 1 : 0), static_cast<int>(r.first_count));
        EXPECT_EQ(frame_audio.exact, r.exact);
        EXPECT_EQ(frame_audio.carry, r.exact - r.first_count);
        EXPECT_EQ(frame_audio.ring_length, r.ring);
        EXPECT_EQ(frame_audio.active, 1);
        for (int v = 0; v < r.voices; v++) {
            SCOPED_TRACE(v);
            ASSERT_TRUE(voice(v).block);
            EXPECT_EQ(voice(v).block->length, static_cast<uint32_t>(r.ring * 2));
            EXPECT_EQ(voice(v).block->loop_end, static_cast<uint32_t>(r.ring * 2));
            EXPECT_EQ(voice(v).block->format, 0x11);
            EXPECT_EQ(voice(v).frequency, r.rate);
            EXPECT_EQ(voice(v).volume, r.volume);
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
    EXPECT_EQ(left->samples[ring - 100], 0);
    EXPECT_EQ(left->samples[ring - 1], 99);
    EXPECT_EQ(left->samples[0], 100);
    EXPECT_EQ(right->samples[266], -366);

    // A frame that ends exactly at the ring's end starts the next one at 0.
    frame_audio.write_position = ring - 367;
    audio_out_frame();
    EXPECT_EQ(frame_audio.write_position, 0);
}

TEST_F(SoundOutput, WrittenSamplesComeRoundWithTheRing) {
    ASSERT_EQ(audio_out_init(), 0);
    ASSERT_EQ(audio_out_start(0), 367);
    audio_kit_state.capture = 1;
    std::vector<int16_t> frame(367);
    frame_audio.samples = frame.data();
    frame_audio.count = 367;
    // Each frame the kit plays on from where it was, then the frame is written ahead of it.
    for (int f = 1; f <= 3; f++) {
        std::fill(frame.begin(), frame.end(), static_cast<int16_t>(1000 * f));
        EXPECT_EQ(audio_out_frame(), 1);
    }
    ASSERT_EQ(audio_kit_state.captured.size(), 3 * 367u);
    for (int16_t s : audio_kit_state.captured) ASSERT_EQ(s, 0);
    audio_out_set_level_db(-6);
    audio_out_frame();
    // Ring of 1122: positions 1101-1121 were never written, then frame 1 comes round at half level.
    EXPECT_EQ(audio_kit_state.captured[3 * 367 + 20], 0);
    EXPECT_EQ(audio_kit_state.captured[3 * 367 + 21], 500);
    EXPECT_EQ(audio_kit_state.captured.back(), 500);
}

TEST_F(SoundOutput, LevelInDecibelsSetsTheMasterVolume) {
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
    char tmpl[] = "/tmp/sound-output-XXXXXX";
    std::string folder = ::mkdtemp(tmpl);
    std::string path = folder + "/out.wav";
    ::setenv("HANDHELD_WAV", path.c_str(), 1);
    game_settings.stereo = 256;
    ASSERT_EQ(audio_out_init(), 0);
    ::unsetenv("HANDHELD_WAV");
    ASSERT_EQ(audio_out_start(1), 367);
    std::vector<int16_t> frame(2 * 367, 100);
    frame_audio.samples = frame.data();
    frame_audio.count = 367;

    // After every frame the file reads as a whole WAV file, as a crash would leave it.
    auto check_file = [&](uint32_t data_bytes) {
        FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(f);
        uint8_t header[44];
        ASSERT_EQ(std::fread(header, 1, 44, f), 44u);
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fclose(f);
        auto u32 = [&](int at) {
            return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | uint32_t(header[at + 3]) << 24;
        };
        EXPECT_EQ(std::string(reinterpret_cast<char *>(header), 4), "RIFF");
        EXPECT_EQ(std::string(reinterpret_cast<char *>(header) + 8, 8), "WAVEfmt ");
        EXPECT_EQ(header[22], 2);        // channels
        EXPECT_EQ(u32(24), 22050u);      // rate
        EXPECT_EQ(u32(40), data_bytes);
        EXPECT_EQ(u32(4), static_cast<uint32_t>(size - 8));
        EXPECT_EQ(size, 44 + static_cast<long>(data_bytes));
    };
    const uint32_t frame_bytes = 367 * 2 * 2;  // 367 stereo 16-bit samples
    for (uint32_t frames = 1; frames <= 3; frames++) {
        SCOPED_TRACE(frames);
        audio_out_frame();
        check_file(frames * frame_bytes);
    }
    audio_out_stop();
    audio_kit_reset();  // closing the device leaves the file as it was
    check_file(3 * frame_bytes);
    std::remove(path.c_str());
    std::remove(folder.c_str());
}
