// The sound a user hears, end to end: the real program plays the synthetic cartridge
// headless, the first press of Start sounds its 440 Hz SSG tone, and the WAV file the audio
// kit writes holds the mixer's output whole, at the device's rate, for the run's time; in
// 8-bit when the Bits setting asks for it; silent through a pause, even when the volume
// slider is moved in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/synthetic_run.h"

namespace {

constexpr double SSG_TONE = 2000000.0 / (16 * 0x11c);  // 440.14 Hz: the 2 MHz SSG clock over 16 x 0x11c

uint32_t le(const std::string &b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

struct Wav {
    int channels = 0, rate = 0, bits = 0, block_align = 0;
    uint32_t byte_rate = 0;
    std::vector<int> left;  // the first channel, 8-bit samples as signed
};

Wav read_wav(const std::string &b) {
    Wav w;
    if (b.size() < 44 || b.substr(0, 4) != "RIFF" || b.substr(8, 8) != "WAVEfmt " || le(b, 40, 4) != b.size() - 44)
        return w;
    w.channels = static_cast<int>(le(b, 22, 2));
    w.rate = static_cast<int>(le(b, 24, 4));
    w.byte_rate = le(b, 28, 4);
    w.block_align = static_cast<int>(le(b, 32, 2));
    w.bits = static_cast<int>(le(b, 34, 2));
    if (w.block_align == 0) return w;
    for (size_t at = 44; at + w.block_align <= b.size(); at += w.block_align)
        w.left.push_back(w.bits == 16 ? static_cast<int16_t>(le(b, at, 2)) : static_cast<uint8_t>(b[at]) - 128);
    return w;
}

// Runs the program with these settings; Start pressed at 1.5 s, closed at `close_ms`
// (both after the notices).
SyntheticRun run_tone(const std::string &settings, int close_ms, const std::string &more_script = "") {
    SyntheticFolder folder;
    folder.put("config/joyjoy.torvelcfg", settings);
    SyntheticRunOptions options;
    options.script = "1500 keydown 0x0d\n1550 keyup 0x0d\n" + more_script + std::to_string(close_ms) + " close\n";
    options.env = {{"HANDHELD_WAV", folder.path() + "/out.wav"}};
    SyntheticRun run = folder.run(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1);
    return run;
}

size_t first_sound(const std::vector<int> &s) {
    size_t n = 0;
    while (n < s.size() && s[n] == 0) n++;
    return n;
}

TEST(SoundOutputEndToEnd, TheToneIsPlayedWholeAtEveryRateAndInStereo) {
    struct Row {
        const char *settings;
        int channels, rate;
    } rows[] = {{"[Sound]\nFrequency=0\nStereo=0\n", 1, 11025},
                {"[Sound]\nFrequency=1\nStereo=0\n", 1, 22050},
                {"[Sound]\nFrequency=2\nStereo=0\n", 1, 44100},
                {"[Sound]\nFrequency=0\nStereo=256\n", 2, 11025},
                {"[Sound]\nFrequency=2\nStereo=256\n", 2, 44100}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.settings);
        const int close_ms = 8500;
        SyntheticRun run = run_tone(r.settings, close_ms);
        const Wav w = read_wav(run.written["out.wav"]);
        ASSERT_EQ(w.channels, r.channels);
        ASSERT_EQ(w.rate, r.rate);
        ASSERT_EQ(w.bits, 16);
        EXPECT_EQ(w.block_align, 2 * r.channels);
        EXPECT_EQ(w.byte_rate, static_cast<uint32_t>(r.rate * 2 * r.channels));
        // The run's time on the device's clock, from the program's start to its end, which
        // comes within two frames of the close.
        const double seconds = static_cast<double>(w.left.size()) / r.rate, closed = (close_ms + NOTICE_MS) / 1000.0;
        EXPECT_GE(seconds, closed);
        EXPECT_LT(seconds, closed + 2 / 60.0);

        // From a frame after the tone starts to a frame before the close, at least 5 seconds:
        // every crossing of its middle lies within a sample or so of one straight line, the
        // tone's period. A splice of the ring would move the crossings after it off the line.
        const size_t onset = first_sound(w.left);
        ASSERT_LT(onset, static_cast<size_t>((1.6 + NOTICE_MS / 1000.0) * r.rate));
        const size_t first = onset + r.rate / 60, last = static_cast<size_t>(closed * r.rate) - r.rate / 60;
        ASSERT_GT(last - first, 5u * r.rate);
        const auto [low, high] = std::minmax_element(w.left.begin() + first, w.left.begin() + last);
        ASSERT_GT(*high - *low, 4000);
        const double middle = (*high + *low) / 2.0;
        std::vector<double> crossings;
        for (size_t n = first + 1; n < last; n++)
            if ((w.left[n - 1] < middle) != (w.left[n] < middle)) crossings.push_back(static_cast<double>(n));
        ASSERT_GT(crossings.size(), 4000u);
        // The line by least squares over the crossings' numbers.
        const double count = static_cast<double>(crossings.size()), mean_k = (count - 1) / 2;
        double mean_at = 0, covariance = 0, variance = 0;
        for (double c : crossings) mean_at += c / count;
        for (size_t k = 0; k < crossings.size(); k++) {
            covariance += (k - mean_k) * (crossings[k] - mean_at);
            variance += (k - mean_k) * (k - mean_k);
        }
        const double half_period = covariance / variance;
        double worst = 0;
        for (size_t k = 0; k < crossings.size(); k++)
            worst = std::max(worst, std::abs(crossings[k] - mean_at - (k - mean_k) * half_period));
        EXPECT_LT(worst, 1.5) << "a crossing is out of rhythm";
        EXPECT_NEAR(r.rate / (2 * half_period), SSG_TONE, 0.05);
        EXPECT_NEAR(r.rate / (2 * half_period), 440.0, 1.0);
    }
}

TEST(SoundOutputEndToEnd, Bits8WritesAn8BitFileOfTheSameSound) {
    const Wav wide = read_wav(run_tone("[Sound]\nFrequency=0\nBits=1\n", 4000).written["out.wav"]);
    const Wav narrow = read_wav(run_tone("[Sound]\nFrequency=0\nBits=0\n", 4000).written["out.wav"]);
    ASSERT_EQ(wide.bits, 16);
    ASSERT_EQ(narrow.bits, 8);
    EXPECT_EQ(narrow.block_align, 1);
    EXPECT_EQ(narrow.byte_rate, 11025u);
    ASSERT_EQ(narrow.left.size(), wide.left.size());
    ASSERT_LT(first_sound(wide.left), wide.left.size());
    // Each 8-bit sample is the 16-bit one's top byte.
    for (size_t n = 0; n < wide.left.size(); n++) ASSERT_EQ(narrow.left[n], wide.left[n] >> 8) << "sample " << n;
}

TEST(SoundOutputEndToEnd, TheVolumeMovedWhilePausedIsHeardWhenThePauseEnds) {
    // Pause at 3 s; the sliders, the volume slider down 10 dB; the pause ends at 5.5 s.
    std::string keys = "3000 keydown 80\n3050 keyup 80\n3200 keydown 192\n3250 keyup 192\n";
    for (int i = 0; i < 10; i++)
        keys += std::to_string(3400 + 100 * i) + " keydown 0x28\n" + std::to_string(3450 + 100 * i) + " keyup 0x28\n";
    keys += "5500 keydown 80\n5550 keyup 80\n";
    SyntheticRun run = run_tone("[Input]\nKeyFunctionCode18=80\nKeyFunctionCode23=192\n", 7500, keys);
    const Wav w = read_wav(run.written["out.wav"]);
    ASSERT_EQ(w.rate, 11025);
    auto at = [&](double s) { return static_cast<size_t>((s + NOTICE_MS / 1000.0) * w.rate); };
    auto peak = [&](double from, double to) {
        int p = 0;
        for (size_t n = at(from); n < at(to) && n < w.left.size(); n++) p = std::max(p, std::abs(w.left[n]));
        return p;
    };
    const int before = peak(2.0, 2.9);
    ASSERT_GT(before, 4000);
    EXPECT_EQ(peak(3.1, 5.5), 0) << "the pause is silent";
    // -10 dB is a master volume of 80 in 256.
    EXPECT_NEAR(peak(5.7, 7.4), before * 80 / 256, before / 50);
}

}  // namespace
