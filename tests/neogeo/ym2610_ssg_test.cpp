// The YM2610's SSG through the chip's bus: registers, tone, noise, envelope, volumes and
// the mixer bits, measured on its own stream.
#include <cmath>
#include <numeric>
#include <vector>

#include "neogeo/ym2610_fixture.h"

namespace {

// 1.5 dB steps down from full scale.
constexpr int VOLUMES[32] = {0,    184,  219,  260,  309,  368,   437,   519,   617,   734,   872,
                             1036, 1232, 1464, 1740, 2067, 2457,  2920,  3471,  4125,  4903,  5827,
                             6925, 8231, 9782, 11626, 13818, 16422, 19518, 23197, 27570, 32767};

// The noise output after k shifts of its 17-bit register, seeded with 1: the register's low
// bit, which follows b[n + 17] = b[n] ^ b[n + 2].
std::vector<int> noise_bits(size_t count) {
    std::vector<int> b = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    while (b.size() < count) b.push_back(b[b.size() - 17] ^ b[b.size() - 15]);
    return b;
}

class Ssg : public Ym2610 {
protected:
    // At 250,000 Hz one period unit of the 2 MHz SSG clock's x 8 divider is exactly one
    // output sample, so every event falls on a sample boundary.
    void start_aligned() {
        machine_state.audio_rate = 250000;
        start();
    }
    void reopen() {
        close_audio_chain();
        reset_timer_pool();
        start();
    }
};

TEST_F(Ssg, RegistersKeepTheirMasksAndReadBack) {
    start();
    struct Row { int reg, written, read; } rows[] = {
        {0, 0xff, 0xff}, {1, 0xff, 0x0f}, {2, 0xa5, 0xa5}, {3, 0xff, 0x0f}, {4, 0x5a, 0x5a}, {5, 0xf3, 0x03},
        {6, 0xff, 0x1f}, {7, 0xff, 0xff}, {8, 0xff, 0x1f}, {9, 0xef, 0x0f}, {10, 0x30, 0x10}, {11, 0xff, 0xff},
        {12, 0xff, 0xff}, {13, 0xff, 0x0f}, {14, 0xab, 0xab}, {15, 0xcd, 0xcd},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.reg);
        reg_a(r.reg, r.written);
        EXPECT_EQ(read_ssg(r.reg), r.read);
    }
    // The reset writes 0 to registers 0-13 only.
    restart_ym2610_chips();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.reg);
        EXPECT_EQ(read_ssg(r.reg), r.reg < 14 ? 0 : r.read);
    }
}

// Every due sample is made before a write that changes something (no threshold); a write
// of a register's current value, or of the ports, makes none. The envelope shape always does.
TEST_F(Ssg, WritesThatChangeSoundBringItsStreamUpToDate) {
    start();
    auto produced = [] { return sound_streams[SSG_STREAM].samples_produced; };
    struct Row { double frames; int reg, value; bool updates; } rows[] = {
        {0.10, 8, 0, false},  {0.10, 8, 5, true},     {0.20, 8, 5, false},   {0.20, 7, 0x3e, true},
        {0.30, 13, 0, true},  {0.30 + 1.0 / 735, 13, 0, true}, {0.40, 14, 0x12, false}, {0.40, 15, 0x34, false},
        {0.50, 0, 0, false},  {0.50, 1, 0x0c, true},  {0.60, 1, 0x0c, false},
    };
    int before = produced();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.reg);
        elapse(r.frames);
        reg_a(r.reg, r.value);
        if (r.updates) {
            EXPECT_GT(produced(), before);
            EXPECT_NEAR(produced(), r.frames * 735, 1.5);
        } else {
            EXPECT_EQ(produced(), before);
        }
        before = produced();
    }
    EXPECT_EQ(sound_streams[FM_STREAM].samples_produced, 0) << "the FM stream is not touched";
}

// Frequency from the stream: the mean removed, rising zero crossings counted over one second.
TEST_F(Ssg, TonePeriodsGiveTheClockOver16TimesThePeriod) {
    struct Row { int channel, period; } rows[] = {{0, 0x11c}, {1, 0x400}, {2, 0xfff}, {0, 0x0d5}, {2, 0x01f}};
    start();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.period);
        reopen();
        reg_a(7, 0x3f & ~(1 << r.channel));
        reg_a(8 + r.channel, 15);
        reg_a(2 * r.channel, r.period & 0xff);
        reg_a(2 * r.channel + 1, r.period >> 8);
        std::vector<int16_t> s = render_ssg(44100)[r.channel];
        double mean = std::accumulate(s.begin(), s.end(), 0.0) / s.size();
        int rises = 0;
        for (size_t n = 1; n < s.size(); n++) rises += s[n - 1] < mean && s[n] >= mean;
        EXPECT_NEAR(rises, 2000000.0 / (16 * r.period), 1.0);
    }
}

TEST_F(Ssg, PeriodZeroActsAsOne) {
    start_aligned();
    std::vector<std::vector<int16_t>> heard[2];
    for (int period : {0, 1}) {
        reopen();
        reg_a(7, 0x30);  // all three tones, noise on A
        for (int c = 0; c < 3; c++) {
            reg_a(8 + c, 15);
            reg_a(2 * c, period);
        }
        reg_a(6, period);
        heard[period] = render_ssg(400);
    }
    EXPECT_EQ(heard[0], heard[1]);
    // The envelope's period 0 is half of its period 1: two steps a sample.
    for (int period : {0, 1}) {
        SCOPED_TRACE(period);
        reopen();
        reg_a(7, 0x3f);
        reg_a(10, 0x10);
        reg_a(11, period);
        reg_a(13, 0x0c);  // repeated rises
        std::vector<int16_t> c = render_ssg(40)[2];
        for (int n = 0; n < 40; n++) ASSERT_EQ(c[n], VOLUMES[((period ? 1 : 2) * (n + 1)) % 32]) << n;
    }
}

TEST_F(Ssg, NoiseFollowsItsShiftRegister) {
    start_aligned();
    const int period = 3;
    reg_a(7, 0x37);  // tones off, noise on channel A only
    reg_a(8, 15);
    reg_a(6, period);
    const size_t shifts = 700;
    std::vector<int16_t> a = render_ssg(static_cast<int>(shifts * period))[0];
    std::vector<int> bits = noise_bits(shifts);
    for (size_t n = 0; n < a.size(); n++) ASSERT_EQ(a[n], bits[n / period] ? 32767 : 0) << n;
}

// Levels 0-31 of shape `shape` after `t` steps, from the shapes' definitions: the first
// cycle rises with the attack bit and falls without; without the continue bit silence
// follows; with hold the last level stays (the other end with alternate); otherwise cycles
// repeat, reversing each time with alternate.
int envelope_level(int shape, int t) {
    bool rise = shape & 4;
    bool cont = shape & 8, alt = shape & 2, hold = shape & 1;
    if (t < 32) return rise ? t : 31 - t;
    if (!cont) return 0;
    if (hold) return (rise != alt) ? 31 : 0;
    bool up = alt && (t / 32) % 2 ? !rise : rise;
    return up ? t % 32 : 31 - t % 32;
}

TEST_F(Ssg, AllSixteenEnvelopeShapesOverTwoCycles) {
    start_aligned();
    for (int shape = 0; shape < 16; shape++) {
        SCOPED_TRACE(shape);
        reopen();
        reg_a(7, 0x3f);
        reg_a(8, 0x10);  // amplitude from the envelope, low bits 0
        reg_a(11, 2);    // one step every two samples
        reg_a(13, shape);
        std::vector<int16_t> a = render_ssg(2 * 70)[0];
        for (int n = 0; n < static_cast<int>(a.size()); n++)
            ASSERT_EQ(a[n], VOLUMES[envelope_level(shape, (n + 1) / 2)]) << n;
    }
}

// Tone and noise both off: the channel outputs its volume as a constant level.
TEST_F(Ssg, FixedAmplitudesUseEveryOtherVolumeStep) {
    start();
    reg_a(7, 0x3f);
    for (int amp = 0; amp < 16; amp++) {
        SCOPED_TRACE(amp);
        reg_a(9, amp);
        std::vector<int16_t> b = render_ssg(50)[1];
        EXPECT_EQ(b, std::vector<int16_t>(50, static_cast<int16_t>(amp ? VOLUMES[2 * amp + 1] : 0)));
    }
}

// Bits 0-2 switch tones A-C off, bits 3-5 their noise; a channel with both on is high only
// while both are.
TEST_F(Ssg, MixerBitsGateToneAndNoisePerChannel) {
    start_aligned();
    const int tone_period = 5, noise_period = 3, samples = 600;
    std::vector<int> bits = noise_bits(samples / noise_period + 1);
    struct Row { int enable; } rows[] = {{0x3f}, {0x3e}, {0x3d}, {0x3b}, {0x37}, {0x2f}, {0x1f},
                                         {0x36}, {0x2d}, {0x1b}, {0x00}, {0x07}, {0x38}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.enable);
        reopen();
        reg_a(7, r.enable);
        for (int c = 0; c < 3; c++) {
            reg_a(8 + c, 15);
            reg_a(2 * c, tone_period);
        }
        reg_a(6, noise_period);
        std::vector<std::vector<int16_t>> out = render_ssg(samples);
        for (int c = 0; c < 3; c++) {
            bool tone = !(r.enable & (1 << c)), noise = !(r.enable & (8 << c));
            for (int n = 0; n < samples; n++) {
                bool high = (!tone || (n / tone_period) % 2) && (!noise || bits[n / noise_period]);
                ASSERT_EQ(out[c][n], high ? 32767 : 0) << "channel " << c << " sample " << n;
            }
        }
    }
}

// A period change keeps the phase: a longer period only postpones the next edge.
TEST_F(Ssg, APeriodChangeKeepsThePhase) {
    start_aligned();
    reg_a(7, 0x3e);
    reg_a(8, 15);
    reg_a(0, 10);
    std::vector<int16_t> a = render_ssg(4)[0];  // 4 of 10 samples low
    reg_a(0, 20);
    a = render_ssg(30)[0];
    for (int n = 0; n < 30; n++) ASSERT_EQ(a[n], n < 16 ? 0 : 32767) << n;
    reg_a(0, 2);  // already past the new period: the edge comes at once
    a = render_ssg(3)[0];
    EXPECT_EQ(a, (std::vector<int16_t>{0, 0, 32766})) << "one unit high, two samples low, then high";
}

// The Neo-Geo wires no SSG ports; handlers, when a setup gives them, are asked while the
// direction bits of register 7 (6 port A, 7 port B) say input and told while they say output.
std::vector<int> port_writes;
int port_a_in(int) { return 0x5a; }
int port_b_in(int) { return 0x1a5; }
void port_a_out(int, int data) { port_writes.push_back(data); }
void port_b_out(int, int data) { port_writes.push_back(0x100 | data); }

TEST_F(Ssg, PortHandlersFollowTheDirectionBits) {
    ym.io_a_in[0] = port_a_in;
    ym.io_b_in[0] = port_b_in;
    ym.io_a_out[0] = port_a_out;
    ym.io_b_out[0] = port_b_out;
    port_writes.clear();
    start();
    reg_a(14, 0x11);
    reg_a(15, 0x22);
    EXPECT_EQ(read_ssg(14), 0x5a);
    EXPECT_EQ(read_ssg(15), 0xa5);
    EXPECT_EQ(port_writes, std::vector<int>{});
    reg_a(7, 0xc0);
    reg_a(14, 0x33);
    reg_a(15, 0x44);
    EXPECT_EQ(read_ssg(14), 0x33);
    EXPECT_EQ(read_ssg(15), 0x44);
    EXPECT_EQ(port_writes, (std::vector<int>{0x33, 0x144}));
}

}  // namespace
