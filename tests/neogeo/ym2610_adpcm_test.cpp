// The YM2610's ADPCM-A and ADPCM-B players through the chip's bus: decoding against
// decoders written here, rates, levels, keys, repeat and the end flags.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "neogeo/ym2610_fixture.h"

namespace {

// ADPCM-A: 49 step sizes, 1.1 apart, scaled to a decoder range of -6144..6143.
constexpr int A_STEPS[49] = {48,   52,   58,   63,   70,   77,   85,   93,   102,  113,  124,  136,  150,
                             165,  182,  200,  220,  242,  266,  293,  322,  355,  390,  429,  472,  520,
                             572,  629,  692,  761,  837,  921,  1013, 1114, 1226, 1348, 1483, 1632, 1795,
                             1974, 2172, 2389, 2628, 2891, 3180, 3498, 3848, 4233, 4656};

struct DecoderA {
    int value = 0, index = 0;
    int next(int nibble) {
        int magnitude = A_STEPS[index] * (2 * (nibble & 7) + 1) / 8;
        value += nibble & 8 ? -magnitude : magnitude;
        value = value > 6143 ? 6143 : value < -6144 ? -6144 : value;
        static constexpr int moves[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
        index += moves[nibble & 7];
        index = index > 48 ? 48 : index < 0 ? 0 : index;
        return value;
    }
};

// ADPCM-B (delta-T): an adaptive step with the output levelled halfway to each new value.
struct DecoderB {
    int value = 0, step = 127, level = 0;
    int next(int nibble) {
        int previous = value;
        int magnitude = (2 * (nibble & 7) + 1) * step / 8;
        value += nibble & 8 ? -magnitude : magnitude;
        value = value > 32767 ? 32767 : value < -32768 ? -32768 : value;
        static constexpr int scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};
        step = step * scale[nibble & 7] / 64;
        step = step > 24576 ? 24576 : step < 127 ? 127 : step;
        level = previous + (value - previous) / 2;
        return level;
    }
};

int nibble_at(const std::vector<uint8_t> &mem, size_t n) { return n & 1 ? mem[n >> 1] & 15 : mem[n >> 1] >> 4; }

// Climbs to the top, falls to the bottom, then wanders.
std::vector<uint8_t> sample_bytes(size_t size) {
    std::vector<uint8_t> m(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; i++) {
        x = x * 1103515245 + 12345;
        m[i] = i < 48 ? 0x77 : i < 112 ? 0xff : static_cast<uint8_t>(x >> 16);
    }
    return m;
}

int16_t scaled(int64_t volume, int value) { return static_cast<int16_t>((volume * value) >> 13); }

// The ADPCM-A nibble rate, 8 MHz / 432, in 16.16 steps per output sample.
uint32_t a_step(int rate) { return static_cast<uint32_t>(65536.0 * (8000000.0 / 432) / rate); }

// At 34,722 Hz, DELTA-N 40960 is exactly one nibble per sample, so every sample is the
// levelled value of its own nibble at the channel's volume (level x 32).
constexpr int ONE_NIBBLE_RATE = 34722, ONE_NIBBLE_DELTA_N = 40960;

class Adpcm : public Ym2610 {
protected:
    std::vector<uint8_t> mem = sample_bytes(0x800);

    // ADPCM-A channel c from byte block `first` to block `last` (256 bytes each), full level, both sides.
    void set_a(int c, int first, int last, int pan = 0xc0) {
        reg_b(0x01, 0x3f);
        reg_b(0x08 + c, pan | 0x1f);
        reg_b(0x10 + c, first & 0xff);
        reg_b(0x18 + c, first >> 8);
        reg_b(0x20 + c, last & 0xff);
        reg_b(0x28 + c, last >> 8);
    }
    void set_b(int first, int last, int delta_n, int level = 0xff) {
        reg_a(0x11, 0xc0);
        reg_a(0x12, first & 0xff);
        reg_a(0x13, first >> 8);
        reg_a(0x14, last & 0xff);
        reg_a(0x15, last >> 8);
        reg_a(0x19, delta_n & 0xff);
        reg_a(0x1a, delta_n >> 8);
        reg_a(0x1b, level);
    }
    // ADPCM-B at one nibble a sample over blocks first..last, not yet started.
    void start_b_one_nibble(int first, int last, int level = 0xff) {
        machine_state.audio_rate = ONE_NIBBLE_RATE;
        sample_region(0x93, mem);
        start();
        set_b(first, last, ONE_NIBBLE_DELTA_N, level);
    }
    // Clears every end flag and enables them all.
    void clear_flags() {
        reg_a(0x1c, 0xff);
        reg_a(0x1c, 0x00);
    }
    // Samples until status B shows `flag`, at most `limit`.
    int samples_until(int flag, int limit) {
        for (int n = 1; n <= limit; n++) {
            render_left(1);
            if (ym2610_read_status_b() & flag) return n;
        }
        return -1;
    }
};

TEST_F(Adpcm, ADecodesAFixedStreamAtItsNibbleRate) {
    for (int rate : {44100, 22050}) {
        SCOPED_TRACE(rate);
        machine_state.audio_rate = rate;
        sample_region(0x92, mem);
        start();
        set_a(0, 0, 7);
        reg_b(0x00, 0x01);
        const int n = 2000;
        std::vector<int16_t> l, r;
        render(n, l, r);
        DecoderA d;
        std::vector<int> values = {0};
        for (size_t i = 0; values.size() < 4000; i++) values.push_back(d.next(nibble_at(mem, i)));
        const uint32_t step = a_step(rate);
        for (int k = 0; k < n; k++) {
            int decoded = 1 + static_cast<int>(static_cast<uint64_t>(k) * step / 65536);
            ASSERT_EQ(l[k], scaled(32767, values[decoded])) << k;
            ASSERT_EQ(r[k], l[k]) << k;
        }
        close_audio_chain();
        reset_timer_pool();
    }
}

// 0.75 dB per unit of master level and channel level; pan bits pick the sides.
TEST_F(Adpcm, ALevelsAndPan) {
    sample_region(0x92, mem);
    start();
    struct Row { int master, level, pan; } rows[] = {
        {0x3f, 0x1f, 0xc0}, {0x3e, 0x1f, 0xc0}, {0x3f, 0x10, 0x80}, {0x20, 0x15, 0x40}, {0x00, 0x00, 0xc0},
        {0x3f, 0x1f, 0x00},
    };
    const uint32_t step = a_step(44100);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.master * 256 + row.level);
        reg_b(0x00, 0x80 | 0x3f);
        set_a(3, 0, 7);
        reg_b(0x01, row.master);
        reg_b(0x0b, row.pan | row.level);
        reg_b(0x00, 0x08);
        std::vector<int16_t> l, r;
        render(400, l, r);
        int units = 32 * ((~row.master & 0x3f) + (~row.level & 0x1f));
        int volume = static_cast<int>(67108863.0 / std::pow(10.0, units * 0.0234375 / 20)) / 2048;
        DecoderA d;
        std::vector<int> values = {0};
        for (size_t i = 0; values.size() < 400; i++) values.push_back(d.next(nibble_at(mem, i)));
        for (int k = 0; k < 400; k++) {
            int16_t v = scaled(volume, values[1 + k * static_cast<uint64_t>(step) / 65536]);
            ASSERT_EQ(l[k], row.pan & 0x80 ? v : 0) << k;
            ASSERT_EQ(r[k], row.pan & 0x40 ? v : 0) << k;
        }
    }
}

// A level write takes effect from the next sample, between nibbles too.
TEST_F(Adpcm, ALevelWritesApplyAtOnce) {
    sample_region(0x92, mem);
    start();
    set_a(5, 0, 7);
    reg_b(0x00, 0x20);
    DecoderA d;
    std::vector<int> values = {0};
    for (size_t i = 0; values.size() < 200; i++) values.push_back(d.next(nibble_at(mem, i)));
    const uint64_t step = a_step(44100);
    uint64_t k = 100;  // a sample after which the next decodes no new nibble
    while (k * step / 65536 != (k + 1) * step / 65536) k++;
    std::vector<int16_t> l = render_left(static_cast<int>(k + 1));
    ASSERT_EQ(l[k], scaled(32767, values[1 + k * step / 65536]));
    reg_b(0x0d, 0xc0 | (0x1f - 8));  // 6 dB down
    reg_b(0x01, 0x3f - 8);           // 6 dB more
    int volume = static_cast<int>(67108863.0 / std::pow(10.0, 512 * 0.0234375 / 20)) / 2048;
    EXPECT_EQ(render_left(1)[0], scaled(volume, values[1 + k * step / 65536]));
}

// Start and end blocks name the same 256 bytes: 510 nibbles, the last byte never decoded;
// the end flag rises on the sample that would pass it, which adds nothing. A region smaller
// than the addresses is cut at its last byte; a start past it stays silent.
TEST_F(Adpcm, AStopsAtItsEndAndRaisesItsFlag) {
    std::vector<uint8_t> small(mem.begin(), mem.begin() + 0x380);
    sample_region(0x92, small);
    start();
    const uint32_t step = a_step(44100);
    struct Row { int channel, first, last, nibbles; } rows[] = {
        {0, 1, 1, 510}, {1, 0, 1, 1022}, {2, 3, 3, 254}, {4, 4, 6, 0}, {5, 2, 0x7f, 766},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.channel);
        clear_flags();
        set_a(row.channel, row.first, row.last);
        reg_b(0x00, 1 << row.channel);
        int expected = -1;  // the sample whose advance would take the nibble past the end
        for (int k = 0; row.nibbles && expected < 0; k++)
            if (1 + static_cast<uint64_t>(k) * step / 65536 > static_cast<uint64_t>(row.nibbles)) expected = k + 1;
        int got = samples_until(1 << row.channel, 4000);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(ym2610_read_status_b(), row.nibbles ? 1 << row.channel : 0);
        EXPECT_EQ(render_left(20), std::vector<int16_t>(20, 0));
    }
}

TEST_F(Adpcm, AKeyOffStopsWithoutAFlagAndTheFlagControlMasks) {
    sample_region(0x92, mem);
    start();
    set_a(2, 0, 0);
    set_a(4, 0, 0);
    reg_b(0x00, 0x14);
    render_left(100);
    reg_b(0x00, 0x80 | 0x04);  // channel 2 off
    std::vector<int16_t> l = render_left(2000);
    EXPECT_EQ(ym2610_read_status_b(), 0x10) << "channel 4 ended, channel 2 was stopped";
    EXPECT_EQ(std::vector<int16_t>(l.end() - 10, l.end()), std::vector<int16_t>(10, 0));
    // Flag control: a set bit clears that flag and masks it, a clear bit enables it again.
    reg_a(0x1c, 0x10);
    EXPECT_EQ(ym2610_read_status_b(), 0);
    reg_b(0x00, 0x14);
    render_left(2000);
    EXPECT_EQ(ym2610_read_status_b(), 0x04);
    reg_a(0x1c, 0x00);
    EXPECT_EQ(ym2610_read_status_b(), 0x04);
    reg_b(0x00, 0x10);
    render_left(2000);
    EXPECT_EQ(ym2610_read_status_b(), 0x14);
    // A chip reset clears the flags and unmasks every channel.
    reg_a(0x1c, 0x3f);
    restart_ym2610_chips();
    EXPECT_EQ(ym2610_read_status_b(), 0);
    set_a(1, 0, 0);
    reg_b(0x00, 0x02);
    render_left(2000);
    EXPECT_EQ(ym2610_read_status_b(), 0x02);
}

// An end moved past the region while a channel plays is cut there too.
TEST_F(Adpcm, AnEndWrittenWhilePlayingStaysInsideTheRegion) {
    std::vector<uint8_t> small(mem.begin(), mem.begin() + 0x140);
    sample_region(0x92, small);
    start();
    set_a(0, 0, 0);
    reg_b(0x00, 0x01);
    render_left(10);
    reg_b(0x20, 0xff);
    reg_b(0x28, 0xff);
    render_left(2000);
    EXPECT_EQ(ym2610_read_status_b(), 0x01);
}

TEST_F(Adpcm, NoSampleRegionLeavesBothSilent) {
    start();
    set_a(0, 0, 1);
    reg_b(0x00, 0x3f);
    set_b(0, 1, 0x8000);
    reg_a(0x10, 0x80);
    std::vector<int16_t> l, r;
    render(500, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(500, 0));
    EXPECT_EQ(ym2610_read_status_b(), 0);
}

TEST_F(Adpcm, BDecodesAFixedStreamWithLevelling) {
    start_b_one_nibble(0, 7);
    reg_a(0x10, 0x80);
    std::vector<int16_t> l, r;
    render(3000, l, r);
    DecoderB d;
    for (int k = 0; k < 3000; k++) {
        ASSERT_EQ(l[k], scaled(255 * 32, d.next(nibble_at(mem, k)))) << k;
        ASSERT_EQ(r[k], l[k]) << k;
    }
}

// A level write rescales what is playing; level 0 silences it, and a later level catches up
// at the next nibble.
TEST_F(Adpcm, BLevelWrites) {
    start_b_one_nibble(0, 7, 0x80);
    reg_a(0x10, 0x80);
    struct Row { int level; } rows[] = {{0x80}, {0x40}, {0xff}, {0x00}, {0x20}, {0x7f}};
    DecoderB d;
    size_t nibble = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.level);
        reg_a(0x1b, row.level);
        for (int16_t v : render_left(300)) ASSERT_EQ(v, scaled(row.level * 32, d.next(nibble_at(mem, nibble++))));
    }
}

TEST_F(Adpcm, BRepeatRestartsWithoutAFlagAndEndsWithOneWhenEnabled) {
    start_b_one_nibble(1, 1);  // bytes 0x100-0x1ff: up to and including nibble 2 x 0x1ff
    const int period = 2 * 0xff + 1;
    std::vector<int> expected;
    DecoderB d;
    for (int k = 0; k < period; k++) expected.push_back(d.next(nibble_at(mem, 0x200 + k)));
    clear_flags();  // the ADPCM-B end flag is masked until the flag control enables it
    reg_a(0x10, 0x90);
    std::vector<int16_t> l = render_left(3 * period);
    for (int k = 0; k < 3 * period; k++) ASSERT_EQ(l[k], scaled(255 * 32, expected[k % period])) << k;
    EXPECT_EQ(ym2610_read_status_b(), 0);
    // Without repeat it stops after the same nibbles and raises bit 7.
    reg_a(0x10, 0x80);
    l = render_left(period + 1);
    EXPECT_EQ(l[period - 1], scaled(255 * 32, expected[period - 1]));
    EXPECT_EQ(l[period], 0);
    EXPECT_EQ(ym2610_read_status_b(), 0x80);
    // The flag control clears it; the reset bit stops a playing channel.
    reg_a(0x1c, 0x80);
    EXPECT_EQ(ym2610_read_status_b(), 0);
    reg_a(0x10, 0x90);
    render_left(10);
    reg_a(0x10, 0x01);
    EXPECT_EQ(render_left(10), std::vector<int16_t>(10, 0));
}

// DELTA-N x 8 MHz / (144 x 65536) nibbles a second, whatever the output rate.
TEST_F(Adpcm, BRateFollowsDeltaNAtEveryOutputRate) {
    struct Row { int rate, delta_n; } rows[] = {{44100, 0x4000}, {22050, 0x4000}, {44100, 0xc000}, {22050, 0xc000},
                                                {11025, 0xffff}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.rate) + " Hz, DELTA-N " + std::to_string(row.delta_n));
        machine_state.audio_rate = row.rate;
        sample_region(0x93, mem);
        start();
        clear_flags();
        set_b(0, 3, row.delta_n);  // 1024 bytes: 2047 nibbles
        reg_a(0x10, 0x80);
        double nibbles_per_s = row.delta_n * 8000000.0 / (144 * 65536.0);
        // The sample due to decode nibble 2048 finds the end instead.
        double expected = 2047 / nibbles_per_s * row.rate + 1;
        EXPECT_NEAR(samples_until(0x80, 20000), expected, 1.0);
        close_audio_chain();
        reset_timer_pool();
    }
}

// DELTA-N giving a step of 0 never starts; a start past the region stays silent.
TEST_F(Adpcm, BRefusesAZeroStepAndAStartOutsideItsRegion) {
    start_b_one_nibble(0, 1);
    clear_flags();
    set_b(0, 1, 0);
    reg_a(0x10, 0x80);
    EXPECT_EQ(render_left(100), std::vector<int16_t>(100, 0));
    set_b(0x08, 0x09, ONE_NIBBLE_DELTA_N);  // the region is 0x800 bytes
    reg_a(0x10, 0x80);
    EXPECT_EQ(render_left(100), std::vector<int16_t>(100, 0));
    EXPECT_EQ(ym2610_read_status_b(), 0);
    // An end past it is cut to its last byte: nibbles 2 x 0x700 to 2 x 0x7ff.
    set_b(0x07, 0xff, ONE_NIBBLE_DELTA_N);
    reg_a(0x10, 0x80);
    EXPECT_EQ(samples_until(0x80, 5000), 2 * 0xff + 2);
    // So is one written while it plays, and a repeat from a start moved past the region ends it.
    set_b(0x07, 0x07, ONE_NIBBLE_DELTA_N);
    clear_flags();
    reg_a(0x10, 0x90);
    render_left(10);
    reg_a(0x15, 0x40);
    reg_a(0x13, 0x20);
    EXPECT_EQ(samples_until(0x80, 5000), 2 * 0xff + 2 - 10);
}

// Nothing moves without an output rate: both streams stay silent with everything keyed.
TEST_F(Adpcm, RateZeroIsSilent) {
    machine_state.audio_rate = 0;
    sample_region(0x92, mem);
    sample_region(0x93, mem);
    start();
    set_a(0, 0, 7);
    reg_b(0x00, 0x3f);
    set_b(0, 7, 0xffff);
    reg_a(0x10, 0x80);
    one_carrier(1, 617, 4, 1, 0);
    reg_a(7, 0x00);
    for (int c = 0; c < 3; c++) reg_a(8 + c, 15);
    std::vector<int16_t> l, r;
    render(300, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(300, 0));
    EXPECT_EQ(r, std::vector<int16_t>(300, 0));
    for (const std::vector<int16_t> &c : render_ssg(300)) EXPECT_EQ(c, std::vector<int16_t>(300, 0));
}

}  // namespace
