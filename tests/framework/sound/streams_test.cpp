// Sound streams: names, the minimum span of an update, samples made in pieces during
// a frame and finished at its end, and silence without an output rate.
#include <string>

#include "sound_fixture.h"

namespace {

std::vector<int> update_lengths;
int16_t next_value;
// Writes a running count into every channel, so each sample shows when it was made.
void counting_update(int, int16_t **buffers, int length) {
    update_lengths.push_back(length);
    for (int i = 0; i < length; i++, next_value++) buffers[0][i] = buffers[1][i] = next_value;
}

class Streams : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        update_lengths.clear();
        next_value = 0;
    }
    int stream(int rate, const char *const *names = nullptr) {
        static const int left_right[2] = {0x0164, 0x0264};
        return create_multi_channel_stream(2, names, left_right, rate, 0, counting_update);
    }
};

TEST_F(Streams, ChannelsAreNamedWithTheirPan) {
    open();
    const int three[3] = {0, 0, 0};
    reserve_mix_channels(3, three);
    const int pans[2] = {0x0132, 0x0232};
    ASSERT_EQ(create_multi_channel_stream(2, nullptr, pans, 44100, 0, counting_update), 3);
    EXPECT_STREQ(mixer_channels[3].name, "<channel #3> (Lt)");
    EXPECT_STREQ(mixer_channels[4].name, "<channel #4> (Rt)");
    const char *names[2] = {"YM-2610 #0 Ch1", nullptr};
    ASSERT_EQ(create_multi_channel_stream(2, names, pans, 44100, 0, counting_update), 5);
    EXPECT_STREQ(mixer_channels[5].name, "YM-2610 #0 Ch1 (Lt)");
    EXPECT_STREQ(mixer_channels[6].name, "<channel #6> (Rt)");
    // A name too long for its suffix is cut to fit the record.
    const char *long_names[2] = {"a channel name of exactly forty chars..", "b"};
    ASSERT_EQ(create_multi_channel_stream(2, long_names, pans, 44100, 0, counting_update), 7);
    EXPECT_EQ(std::string(mixer_channels[7].name), std::string("a channel name of exactly forty chars.. (Lt)").substr(0, 39));
    EXPECT_EQ(sound_streams[3].channel_count, 2);
    EXPECT_EQ(sound_streams[4].channel_count, 1);
}

TEST_F(Streams, AnUpdateWaitsUntilMoreThanTheMinimumSpanIsDue) {
    machine_state.audio_rate = 22050;
    open();
    int f = stream(55555);
    EXPECT_EQ(sound_streams[f].us_per_sample, 18);
    // 927 samples are due in the frame: 55555 x (367 + 1) / 22050.
    elapse(5.5 / 927);
    bring_stream_up_to_date(f, 100);  // 5 x 18 = 90 us
    EXPECT_EQ(update_lengths, std::vector<int>{});
    elapse(6.5 / 927);
    bring_stream_up_to_date(f, 100);  // 6 x 18 = 108 us
    EXPECT_EQ(update_lengths, std::vector<int>{6});
    bring_stream_up_to_date(f, 0);  // nothing new is due
    EXPECT_EQ(update_lengths, std::vector<int>{6});
    step_audio_chain();
    EXPECT_EQ(update_lengths, (std::vector<int>{6, 921}));
}

TEST_F(Streams, AFrameIsMadeInPiecesOnceAndMixedWhole) {
    open();
    int f = stream(44100);
    elapse(0);
    bring_stream_up_to_date(f, 0);  // a register write as the frame starts
    EXPECT_EQ(update_lengths, std::vector<int>{});
    elapse(0.5);
    bring_stream_up_to_date(f, 0);
    step_audio_chain();
    // 736 samples due (735 + 1): half before the write in mid-frame, the rest at the end.
    EXPECT_EQ(update_lengths, (std::vector<int>{368, 368}));
    EXPECT_EQ(sound_streams[f].samples_produced, 0);
    std::vector<int16_t> out = output();
    ASSERT_EQ(out.size(), 2u * 735);
    for (int k = 0; k < 735; k++)
        if (out[2 * k] != k || out[2 * k + 1] != k) FAIL() << "sample " << k << " reads " << out[2 * k];
    // The sample mixed beyond the frame opens the next one; the next frame is due from there.
    step_audio_chain();
    EXPECT_EQ(update_lengths, (std::vector<int>{368, 368, 735}));
    EXPECT_EQ(output()[0], 735);
    EXPECT_EQ(output()[2 * 734], 735 + 734);
}

TEST_F(Streams, AStreamFasterThanItsBufferIsHeldToTheBuffer) {
    open();
    // 2 MHz: 33,378 samples would be due in a frame, twice what a channel buffer holds.
    int f = stream(2000000);
    elapse(0.75);
    bring_stream_up_to_date(f, 0);
    step_audio_chain();
    int made = 0;
    for (int n : update_lengths) made += n;
    EXPECT_EQ(made, STREAM_BUFFER_SAMPLES);
    // A source rate of 0 never advances through its samples: nothing is mixed.
    const int16_t some[4] = {1, 2, 3, 4};
    int before = mixer_channels[f].samples_available;
    mix_channel_samples(f, some, sizeof some, 0);
    EXPECT_EQ(mixer_channels[f].samples_available, before);
}

TEST_F(Streams, WithoutAnOutputRateNoUpdateIsEverCalled) {
    machine_state.audio_rate = 0;
    open();
    int f = stream(0);
    elapse(0.5);
    bring_stream_up_to_date(f, 0);
    step_audio_chain();
    step_audio_chain();
    EXPECT_EQ(update_lengths, std::vector<int>{});
    EXPECT_EQ(frame_audio.count, 0u);
}

}  // namespace
