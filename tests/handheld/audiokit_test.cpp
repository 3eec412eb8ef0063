// The audio kit's device: it plays by its clock, not by the count an update is handed, and
// the SDL device's feed keeps its queue from running dry or growing over a steady run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "handheld/audiokit.h"
#include "handheld/device.h"

namespace {

class AudioKit : public ::testing::Test {
protected:
    void SetUp() override {
        audio_kit_reset();
        ASSERT_EQ(audio_kit_initialise(), 0);
    }
    void TearDown() override { audio_kit_reset(); }
    void open(uint16_t rate, uint16_t format) {
        AudioDeviceRequest request{AUDIO_ANY_DEVICE, format, rate};
        ASSERT_EQ(audio_kit_open_device(&request), 0);
        ASSERT_EQ(audio_kit_open_voices(2), 0);
        audio_kit_state.capture = 1;
    }
};

TEST_F(AudioKit, FramesOfASixtiethOfASecondPlayTheirExactShareWhateverTheUpdateIsHanded) {
    for (uint16_t rate : {11025, 22050, 44100}) {
        for (uint16_t format :
             {AUDIO_FORMAT_16BITS, static_cast<uint16_t>(AUDIO_FORMAT_16BITS | AUDIO_FORMAT_STEREO)}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, format " << format);
            audio_kit_reset();
            ASSERT_EQ(audio_kit_initialise(), 0);
            open(rate, format);
            const int channels = format & AUDIO_FORMAT_STEREO ? 2 : 1;
            const uint64_t start = handheld_clock_peek();
            for (uint64_t frame = 1; frame <= 600; frame++) {
                const uint64_t now = start + frame * 1000000 / 60;
                handheld_clock_advance(now - handheld_clock_peek());
                // 183 at 11,025 Hz is what the platform hands it; 1 and 5,000 change nothing.
                ASSERT_EQ(audio_kit_update(frame % 3 == 0 ? 1 : frame % 3 == 1 ? rate / 60 : 5000), 0);
                ASSERT_EQ(audio_kit_state.captured.size(), (now - start) * rate / 1000000 * channels)
                    << "frame " << frame;
            }
            EXPECT_EQ(audio_kit_state.captured.size(), 10u * rate * channels);  // 183.75 a frame at 11,025 Hz
        }
    }
}

// A looping voice over a ring written each frame a frame's worth, as the platform writes it.
struct RingWriter {
    AudioBlock block{};
    int voice = -1;
    uint32_t written = 0;  // samples so far; each sample's value is its number (mod 30,000)
    void start(int ring, int rate) {
        block.length = static_cast<uint32_t>(ring) * 2;
        block.loop_end = block.length;
        block.rate = static_cast<uint16_t>(rate);
        block.format = AUDIO_BLOCK_16BITS | AUDIO_BLOCK_LOOPING;
        ASSERT_EQ(audio_kit_create_block(&block), 0);
        ASSERT_EQ(audio_kit_create_voice(&voice), 0);
        ASSERT_EQ(audio_kit_prime_voice(voice, &block), 0);
        ASSERT_EQ(audio_kit_start_voice(voice), 0);
    }
    // The samples, then one commit, two when they cross the ring's end.
    void write(int count) {
        const uint32_t ring = block.length / 2, first = written % ring;
        for (int i = 0; i < count; i++, written++)
            block.samples[written % ring] = static_cast<int16_t>(1 + written % 30000);
        const uint32_t to_end = std::min<uint32_t>(static_cast<uint32_t>(count), ring - first);
        audio_kit_write_block(&block, first * 2, to_end * 2);
        if (to_end < static_cast<uint32_t>(count)) audio_kit_write_block(&block, 0, (count - to_end) * 2);
        audio_kit_state.commits.clear();
    }
    ~RingWriter() {
        audio_kit_destroy_block(&block);
        std::free(block.samples);
    }
};

// Where the distance between a captured sample's place and its number changes, the first
// sample heard included: the moments the play was set behind the writes.
std::vector<size_t> latency_changes(const std::vector<int16_t> &captured) {
    std::vector<size_t> changes;
    long last = -1;
    for (size_t n = 0; n < captured.size(); n++) {
        if (captured[n] == 0) continue;  // never written
        const long latency = (static_cast<long>(n % 30000) - (captured[n] - 1) + 30000) % 30000;
        if (latency != last) changes.push_back(n);
        last = latency;
    }
    return changes;
}

TEST_F(AudioKit, AVoiceFollowsTheRefillsOfItsRingInOrder) {
    // The platform's ring of three frames and 20 at 11,025 Hz; frames of 183 or 184 samples.
    struct Row {
        const char *name;
        uint64_t frame_us;   // 0: exactly a sixtieth of a second
        int seconds;
        size_t most_changes;  // the first sample heard and the set-backs
    } rows[] = {{"frames of a sixtieth of a second", 0, 300, 1},
                // As the headless program's frames last: the play gains 0.15 samples a frame on
                // the writes, and is set back once in a while, not spliced frame after frame.
                {"frames of 16,680 us", 16680, 120, 1 + 120 / 20}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        audio_kit_reset();
        ASSERT_EQ(audio_kit_initialise(), 0);
        open(11025, AUDIO_FORMAT_16BITS);
        RingWriter writer;
        writer.start(571, 11025);
        const uint64_t start = handheld_clock_peek();
        for (uint64_t frame = 1; frame <= 60u * r.seconds; frame++) {
            const uint64_t now = start + (r.frame_us ? frame * r.frame_us : frame * 1000000 / 60);
            handheld_clock_advance(now - handheld_clock_peek());
            audio_kit_update(183);
            const uint32_t due = static_cast<uint32_t>(frame * 11025 / 60);
            writer.write(static_cast<int>(due - writer.written));
        }
        const std::vector<size_t> changes = latency_changes(audio_kit_state.captured);
        ASSERT_FALSE(changes.empty());
        EXPECT_LE(changes.size(), r.most_changes);
        // Between set-backs at least 20 seconds play in order.
        for (size_t i = 1; i < changes.size(); i++) ASSERT_GE(changes[i] - changes[i - 1], 20u * 11025) << i;
        // The first samples written are heard within four frames.
        EXPECT_LT(changes.front(), 4u * 184);
    }
}

// The SDL device as it takes samples: a chunk at a time from the queue, at its own pace.
TEST(AudioFeed, ASteadyMinuteNeitherRunsDryNorGrows) {
    struct Row {
        int rate;
        uint32_t chunk;
        double device_ppm;      // the sound card's clock against the host's
        uint64_t frame_us;      // the program's frames by the host's clock
        uint64_t stall_us = 0;  // after the first frame the program stalls; the device runs dry meanwhile
    } rows[] = {{11025, 256, 0, 16667},   {22050, 512, 80, 16666},   {44100, 1024, -80, 16667},
                {44100, 4096, 40, 16666}, {11025, 512, -200, 16668}, {11025, 256, 0, 16667, 1000000}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << " Hz, chunks of " << r.chunk << ", " << r.device_ppm << " ppm, "
                                        << r.stall_us << " us stalled");
        AudioFeed feed;
        audio_feed_start(&feed, r.rate, r.chunk);
        uint64_t queued = 0, mixed = 0, taken = 0;
        int dry = 0;
        const double chunk_us = r.chunk * 1e6 / (r.rate * (1 + r.device_ppm * 1e-6));
        double next_take_us = 0;
        bool primed = false;
        uint64_t frames = 0;
        int64_t least_lead = INT64_MAX, most_lead = INT64_MIN;  // mixed - the frames' share
        // A minute of frames, each a little late now and then, the device taking its chunks between.
        for (uint64_t now = 0; now < 60000000;
             now += r.frame_us + (frames % 7 == 3 ? 900 : 0) + (frames == 1 ? r.stall_us : 0), frames++) {
            const bool after_stall = r.stall_us && frames == 2;
            while (primed && next_take_us <= static_cast<double>(now)) {
                if (queued < r.chunk && !after_stall) dry++;
                const uint64_t take = std::min<uint64_t>(queued, r.chunk);
                queued -= take;
                taken += take;
                next_take_us += chunk_us;
            }
            const AudioFeedCount c = audio_feed_count(&feed, now, static_cast<uint32_t>(queued));
            if (!primed) {
                EXPECT_EQ(c.mix, 0u);
                EXPECT_EQ(c.silence, feed.target);
                primed = true;
                next_take_us = static_cast<double>(now);
            } else {
                // Run dry, the queue gets its level back in silence.
                EXPECT_EQ(c.silence, after_stall ? feed.target : 0u) << "frame " << frames;
            }
            queued += c.silence + c.mix;
            mixed += c.mix;
            EXPECT_LE(queued, feed.most);
            const int64_t lead = static_cast<int64_t>(mixed) - static_cast<int64_t>(now * r.rate / 1000000);
            if (frames > 60) least_lead = std::min(least_lead, lead), most_lead = std::max(most_lead, lead);
        }
        EXPECT_EQ(dry, 0);
        EXPECT_GT(taken, (59u - r.stall_us / 1000000) * r.rate);
        // The voices move on at the device's pace: against the host's clock they drift only by
        // the sound card's clock (and a frame's jitter), far less than a frame's share.
        const double card_drift = std::abs(r.device_ppm) * 1e-6 * 60 * r.rate;
        EXPECT_LT(most_lead - least_lead, static_cast<int64_t>(card_drift + r.rate / 60));
    }
}

}  // namespace
