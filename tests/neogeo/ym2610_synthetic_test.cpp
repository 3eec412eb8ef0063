// The YM2610 end to end: the real program plays the synthetic cartridge headless, its
// Z80 program drives the chip on the commands that presses of Start send (an SSG tone,
// an FM note and its key-off, an ADPCM-A burst, everything off), and the sound the
// audio kit writes to a WAV file is measured against the frames the commands went out in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/synthetic_run.h"

namespace {

constexpr int RATE = 44100;
constexpr int FRAME = RATE / 60;  // samples per frame
constexpr int STEPS = 5;

uint32_t le(const std::string &b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Frequency from the rising crossings of the mean, placed between samples by linear
// interpolation, over samples [first, last).
double frequency(const std::vector<int16_t> &s, size_t first, size_t last) {
    double mean = 0;
    for (size_t n = first; n < last; n++) mean += s[n];
    mean /= static_cast<double>(last - first);
    double first_rise = -1, last_rise = -1;
    int rises = 0;
    for (size_t n = first + 1; n < last; n++) {
        double a = s[n - 1] - mean, b = s[n] - mean;
        if (a < 0 && b >= 0) {
            double at = static_cast<double>(n - 1) + a / (a - b);
            if (rises++ == 0) first_rise = at;
            last_rise = at;
        }
    }
    return rises > 1 ? (rises - 1) * RATE / (last_rise - first_rise) : 0;
}

TEST(Ym2610EndToEnd, ToneNoteAndBurstComeWhereTheirCommandsWent) {
    SyntheticFolder folder;
    folder.put("config/joyjoy.torvelcfg", "[Sound]\nFrequency=2\nStereo=0\n");  // 44,100 Hz mono
    SyntheticRunOptions options;
    for (int ms : {1500, 2500, 3300, 3700, 3850})
        options.script += std::to_string(ms) + " keydown 0x0d\n" + std::to_string(ms + 50) + " keyup 0x0d\n";
    options.script += "5000 close\n";
    options.env = {{"HANDHELD_WAV", folder.path() + "/out.wav"}};
    SyntheticRun run = folder.run(options);
    ASSERT_FALSE(run.timed_out);

    const std::string &nv = run.written["nvram/joyjoy.nv"];
    ASSERT_EQ(synthetic_result_word(nv, SR_SOUND + 0x3e), STEPS) << "every step was sent";
    EXPECT_EQ(synthetic_result_word(nv, SR_UNANSWERED), 0);
    int sent_frame[STEPS];
    for (int n = 0; n < STEPS; n++) sent_frame[n] = static_cast<int>(synthetic_result_long(nv, SR_SOUND + 4 * n));

    const std::string &wav = run.written["out.wav"];
    ASSERT_GE(wav.size(), 44u);
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    ASSERT_EQ(le(wav, 22, 2), 1u) << "mono";
    ASSERT_EQ(le(wav, 24, 4), static_cast<uint32_t>(RATE));
    std::vector<int16_t> s((wav.size() - 44) / 2);
    std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
    ASSERT_GT(s.size(), static_cast<size_t>(sent_frame[STEPS - 1] + 30) * FRAME);

    // The file runs on the device's clock from the program's start: the first sound, the
    // tone, comes a few frames after the first press, and each step as many frames after it
    // as its command went out later.
    size_t onset = 0;
    while (onset < s.size() && s[onset] == 0) onset++;
    const long latency = static_cast<long>(onset) - static_cast<long>(1500 + NOTICE_MS) * RATE / 1000;
    ASSERT_GE(latency, 0);
    ASSERT_LE(latency, 6 * FRAME);
    auto heard = [&](int step) { return onset + static_cast<size_t>((sent_frame[step] - sent_frame[0]) * FRAME); };

    double tone = frequency(s, heard(0) + FRAME, heard(1) - FRAME);
    EXPECT_NEAR(tone, 440.0, 1.0);
    EXPECT_NEAR(tone, 2000000.0 / (16 * 0x11c), 0.1) << "the 2 MHz SSG clock over 16 x 0x11c";
    // F-number 617 in block 4: 617 x 8 x (8 MHz / 144) / 2^20.
    EXPECT_NEAR(frequency(s, heard(1) + FRAME, heard(2) - FRAME), 617 * 8 * (8000000.0 / 144) / 1048576, 1.0);

    // After the key-off, silence until the burst; it starts within a frame of its command.
    for (size_t n = heard(2) + FRAME; n < heard(3) - FRAME; n++) ASSERT_EQ(s[n], 0) << "sample " << n;
    size_t burst = heard(3) - FRAME;
    while (burst < s.size() && std::abs(s[burst]) < 8000) burst++;
    EXPECT_NEAR(static_cast<double>(burst), static_cast<double>(heard(3)), FRAME);
    // It plays until everything is switched off, then nothing more is heard.
    int peak = 0;
    for (size_t n = heard(4) - FRAME; n < heard(4) - FRAME / 2; n++) peak = std::max(peak, std::abs(s[n]));
    EXPECT_GT(peak, 8000);
    for (size_t n = heard(4) + FRAME; n < s.size(); n++) ASSERT_EQ(s[n], 0) << "sample " << n;
}

}  // namespace
