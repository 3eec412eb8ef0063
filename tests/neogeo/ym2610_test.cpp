// The YM2610 through its bus: start and stop, reads, timers with their interrupt,
// and the FM stream's output for simple patches.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "neogeo/ym2610_fixture.h"

namespace {

// The output of one carrier at attenuation `att` and phase `p`, worked out from the level
// and sine definitions: 2^26 - 1 scaled by 0.0234375 dB per unit, 2048 phase steps.
int32_t carrier_value(int32_t p, int att) {
    int idx = (p / 8192) & 2047;
    int s = idx & 1023;
    if (s == 0) return 0;
    if (s > 512) s = 1024 - s;
    double x = std::sin(s * (2 * M_PI / 2048));
    int j = static_cast<int>(20.0 * std::log10(1.0 / x) / 0.0234375);
    if (j > 3328) j = 3328;
    int t = j + att;
    int32_t v = t < 3328 ? static_cast<int32_t>(67108863.0 / std::pow(10.0, t * 0.0234375 / 20)) : 0;
    return idx >= 1024 ? -v : v;
}

// The SSG's stream comes first, so the mixer's channel numbers (and the volumes saved by
// number) are those of the chip's order.
TEST_F(Ym2610, StartNamesTheStreamsInOrderAndRefusesBadOrSecondStarts) {
    start();
    const char *names[] = {"YM-2610 #0 Ch A", "YM-2610 #0 Ch B", "YM-2610 #0 Ch C", "YM-2610 #0 Ch1 (Lt)",
                           "YM-2610 #0 Ch2 (Rt)"};
    const int levels[] = {30, 30, 30, 50, 50};
    for (int c = 0; c < 5; c++) {
        SCOPED_TRACE(c);
        EXPECT_STREQ(mixer_channels[c].name, names[c]);
        EXPECT_EQ(mixer_channels[c].default_volume, levels[c]);
    }
    EXPECT_EQ(mixer_channels_in_use, 5);
    EXPECT_EQ(sound_streams[SSG_STREAM].channel_count, 3);
    EXPECT_EQ(sound_streams[FM_STREAM].channel_count, 2);
    EXPECT_EQ(open_ym2610_chips(&setup.sound_chips[0]), 1) << "a second start without a stop";
    close_ym2610_chips();
    Ym2610Setup three = ym;
    three.chips = 3;
    SoundChipSlot slot{1, &three};
    EXPECT_EQ(open_ym2610_chips(&slot), 1);
    slot.chip_config = &ym;
    EXPECT_EQ(open_ym2610_chips(&slot), 0) << "starts again after a stop";
}

TEST_F(Ym2610, PortAReadsFollowTheAddressAndTheSsgLatch) {
    start();
    reg_a(0x07, 0x3f);
    ym2610_write(0, 0x07);
    EXPECT_EQ(ym2610_read_data_a(), 0x3f);
    ym2610_write(2, 0x03);  // port B address leaves the SSG latch alone
    ym2610_write(0, 0x07);
    EXPECT_EQ(ym2610_read_data_a(), 0x3f);
    ym2610_write(0, 0x10);
    EXPECT_EQ(ym2610_read_data_a(), 0);
    ym2610_write(0, 0xff);
    EXPECT_EQ(ym2610_read_data_a(), 1);
    EXPECT_EQ(ym2610_read_status_a(), 0);
    EXPECT_EQ(ym2610_read_status_b(), 0);
}

TEST_F(Ym2610, TimerPeriodsAreExactTicks) {
    start();
    struct Case {
        int which, hi, lo;
        double period;
    } cases[] = {
        {0, 0xff, 3, 1 * TICK},            // ta = 1023: 18 us
        {0, 0x00, 0, 1024 * TICK},         // ta = 0: 18.432 ms
        {0, 0x80, 2, (1024 - 514) * TICK}, // ta = 0x202
        {1, 0xff, 0, 16 * TICK},           // tb = 255
        {1, 0x00, 0, 256 * 16 * TICK},
    };
    for (const Case &c : cases) {
        if (c.which == 0) {
            reg_a(0x24, c.hi);
            reg_a(0x25, c.lo);
        } else {
            reg_a(0x26, c.hi);
        }
        reg_a(0x27, c.which == 0 ? 0x01 : 0x02);
        Timer *t = chip_timer(c.which);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->due_time - current_time(), c.period, 1e-12) << c.which << " " << c.hi;
        reg_a(0x27, 0x00);
        EXPECT_EQ(chip_timer(c.which), nullptr) << "clearing the load bit cancels";
    }
}

TEST_F(Ym2610, ReloadAndValueWritesNeverRestartARunningTimer) {
    start();
    struct Case {
        int which, load;
        std::vector<std::pair<int, int>> first, later;  // register writes
        double reload_period;
    } cases[] = {
        {0, 0x01, {{0x24, 0x00}, {0x25, 0x00}}, {{0x24, 0xff}, {0x25, 0x03}}, 1 * TICK},
        {1, 0x02, {{0x26, 0x00}}, {{0x26, 0xff}}, 16 * TICK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.which ? "timer B" : "timer A");
        for (auto [r, v] : c.first) reg_a(r, v);
        reg_a(0x27, c.load);
        Timer *t = chip_timer(c.which);
        ASSERT_NE(t, nullptr);
        double due = t->due_time;
        reg_a(0x27, c.load);
        for (auto [r, v] : c.later) reg_a(r, v);
        EXPECT_EQ(chip_timer(c.which), t);
        EXPECT_EQ(t->due_time, due);
        // The new value counts from the next reload; with the enable bit clear the
        // overflow leaves the status and the line alone.
        fire(t);
        Timer *next = chip_timer(c.which);
        ASSERT_NE(next, nullptr);
        EXPECT_NEAR(next->due_time - current_time(), c.reload_period, 1e-12);
        EXPECT_EQ(ym2610_read_status_a(), 0);
        EXPECT_EQ(irq_states, std::vector<int>{});
        reg_a(0x27, 0x00);
    }
}

TEST_F(Ym2610, ATimerRefusedByAFullPoolStartsOnlyAfterANewLoad) {
    start();
    std::vector<Timer *> held;
    while (Timer *t = start_oneshot_timer(1.0, 0, nullptr)) held.push_back(t);
    reg_a(0x27, 0x01);
    EXPECT_EQ(chip_timer(0), nullptr);
    for (Timer *t : held) release_timer(t);
    reg_a(0x27, 0x01);
    EXPECT_EQ(chip_timer(0), nullptr) << "its count is still set";
    reg_a(0x27, 0x00);
    reg_a(0x27, 0x01);
    EXPECT_NE(chip_timer(0), nullptr);
}

TEST_F(Ym2610, OverflowFlagsDriveTheInterruptLine) {
    start();
    reg_a(0x24, 0xff);
    reg_a(0x25, 0x03);
    reg_a(0x26, 0xff);
    reg_a(0x27, 0x0f);  // both running, both enabled
    fire(chip_timer(0));
    EXPECT_EQ(ym2610_read_status_a(), 1);
    EXPECT_EQ(irq_states, std::vector<int>{1});
    fire(chip_timer(1));
    EXPECT_EQ(ym2610_read_status_a(), 3);
    EXPECT_EQ(irq_states, std::vector<int>{1}) << "the callback runs only on a change";
    // Clearing A's flag while B's is set keeps the line high.
    ym2610_write(0, 0x27);
    EXPECT_EQ(ym2610_write(1, 0x1f), 1);
    EXPECT_EQ(ym2610_read_status_a(), 2);
    EXPECT_EQ(irq_states, std::vector<int>{1});
    EXPECT_EQ(ym2610_write(1, 0x2f), 0);
    EXPECT_EQ(ym2610_read_status_a(), 0);
    EXPECT_EQ(irq_states, (std::vector<int>{1, 0}));
    // A reset lowers a raised line and stops the timers.
    fire(chip_timer(0));
    EXPECT_EQ(irq_states, (std::vector<int>{1, 0, 1}));
    restart_ym2610_chips();
    EXPECT_EQ(irq_states, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(ym2610_read_status_a(), 0);
    EXPECT_EQ(chip_timer(0), nullptr);
    EXPECT_EQ(chip_timer(1), nullptr);
}

TEST_F(Ym2610, ResetIsSilent) {
    start();
    std::vector<int16_t> l, r;
    render(256, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(256, 0));
    EXPECT_EQ(r, std::vector<int16_t>(256, 0));
}

TEST_F(Ym2610, OneCarrierPlaysItsSineAtTheNotedPitch) {
    start();
    const int fnum = 617, block = 4;
    one_carrier(1, fnum, block, 1, 0);
    std::vector<int16_t> l, r;
    render(44100, l, r);
    // Phase step: twice the multiple times the block-shifted F-number increment.
    double freqbase = (8000000.0 / 44100) * (1.0 / 144);
    uint32_t fc = static_cast<uint32_t>(fnum * freqbase * 512.0) >> (7 - block);
    uint32_t phase = 0;
    for (int n = 0; n < 64; n++) {
        phase += 2 * fc;
        int expected = carrier_value(static_cast<int32_t>(phase), 0) >> 13;
        ASSERT_EQ(l[n], expected) << n;
        ASSERT_EQ(r[n], expected) << n;
    }
    // F-number x 2^(block - 1) x (clock / 144) / 2^20 x multiple: about 261.5 Hz.
    int rises = 0;
    for (size_t n = 1; n < l.size(); n++) rises += l[n - 1] < 0 && l[n] >= 0;
    double hz = fnum * 8.0 * (8000000.0 / 144) / 1048576.0;
    EXPECT_NEAR(rises, hz, 1.5);
    int16_t peak = 0;
    for (int16_t v : l) peak = std::max(peak, v);
    EXPECT_EQ(peak, 67108863 >> 13);
}

TEST_F(Ym2610, TotalLevelAndPanShapeTheOutput) {
    start();
    // TL 32: 1032 units; pan left only.
    one_carrier(2, 1024, 4, 1, 32, 0x80);
    std::vector<int16_t> l, r;
    render(2000, l, r);
    int16_t peak = 0;
    for (int16_t v : l) peak = std::max(peak, v);
    EXPECT_EQ(peak, static_cast<int>(67108863.0 / std::pow(10.0, 1032 * 0.0234375 / 20)) >> 13);
    EXPECT_EQ(r, std::vector<int16_t>(2000, 0));
    // TL 127 is past the audible limit.
    reg_a(0x4e, 127);
    render(200, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(200, 0));
}

TEST_F(Ym2610, EnvelopeEdges) {
    start();
    std::vector<int16_t> l, r;
    // AR 0 never leaves the attack: silent.
    one_carrier(1, 1024, 4, 1, 0, 0xc0, 0);
    render(500, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(500, 0));
    // A key-on while in attack changes nothing; a new attack rate takes over the running step.
    reg_a(0x28, 0x81);
    render(500, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(500, 0));
    reg_a(0x5d, 31);
    render(50, l, r);
    EXPECT_NE(l, std::vector<int16_t>(50, 0));
    // Release rate 15 after a key-off falls silent within a few milliseconds.
    reg_a(0x28, 0x01);
    render(2000, l, r);
    EXPECT_NE(l[0], 0);
    EXPECT_EQ(std::vector<int16_t>(l.end() - 100, l.end()), std::vector<int16_t>(100, 0));
}

TEST_F(Ym2610, APortBChannelSoundsToo) {
    start();
    for (int slot = 0; slot < 4; slot++) {
        reg_b(0x31 + slot * 4, 1);
        reg_b(0x41 + slot * 4, slot == 3 ? 0 : 127);
        reg_b(0x51 + slot * 4, 31);
    }
    reg_b(0xb1, 7);
    reg_b(0xb5, 0x40);  // right only
    reg_b(0xa5, 4 << 3);
    reg_b(0xa1, 0xff);
    reg_a(0x28, 0x80 | 4 | 1);
    std::vector<int16_t> l, r;
    render(500, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(500, 0));
    EXPECT_NE(r, std::vector<int16_t>(500, 0));
}

TEST_F(Ym2610, AFullScaleSumClampsOneSideOnly) {
    start();
    // Four channels of four in-phase carriers, all panned left.
    auto all_carriers = [&](int c, bool port_b) {
        for (int slot = 0; slot < 4; slot++) {
            int a = c + slot * 4;
            port_b ? reg_b(0x30 + a, 1) : reg_a(0x30 + a, 1);
            port_b ? reg_b(0x40 + a, 0) : reg_a(0x40 + a, 0);
            port_b ? reg_b(0x50 + a, 31) : reg_a(0x50 + a, 31);
        }
        port_b ? reg_b(0xb0 + c, 7) : reg_a(0xb0 + c, 7);
        port_b ? reg_b(0xb4 + c, 0x80) : reg_a(0xb4 + c, 0x80);
        port_b ? reg_b(0xa4 + c, 4 << 3) : reg_a(0xa4 + c, 4 << 3);
        port_b ? reg_b(0xa0 + c, 0x80) : reg_a(0xa0 + c, 0x80);
        reg_a(0x28, 0xf0 | (port_b ? 4 : 0) | c);
    };
    all_carriers(1, false);
    all_carriers(2, false);
    all_carriers(1, true);
    all_carriers(2, true);
    std::vector<int16_t> l, r;
    render(2000, l, r);
    int16_t hi = 0, lo = 0;
    for (int16_t v : l) hi = std::max(hi, v), lo = std::min(lo, v);
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(lo, -32768);
    EXPECT_EQ(r, std::vector<int16_t>(2000, 0));
}

// Operator 1 with feedback modulating operator 2 (algorithm 4); operators 3 and 4 silent.
// Register slots: +0 operator 1, +4 operator 3, +8 operator 2, +12 operator 4.
TEST_F(Ym2610, FeedbackAndModulationFollowTheAlgorithm) {
    start();
    const int c = 1, fb = 5;
    const int tl[4] = {0, 127, 0, 127};
    for (int slot = 0; slot < 4; slot++) {
        reg_a(0x30 + c + slot * 4, slot == 2 ? 2 : 1);  // operator 2 at multiple 2
        reg_a(0x40 + c + slot * 4, tl[slot]);
        reg_a(0x50 + c + slot * 4, 31);
    }
    reg_a(0xb0 + c, fb << 3 | 4);
    reg_a(0xa4 + c, 3 << 3 | 1);
    reg_a(0xa0 + c, 0x40);
    reg_a(0x28, 0xf0 | c);
    std::vector<int16_t> l, r;
    render(200, l, r);
    double freqbase = (8000000.0 / 44100) * (1.0 / 144);
    uint32_t fc = static_cast<uint32_t>(0x140 * freqbase * 512.0) >> (7 - 3);
    uint32_t p1 = 0, p2 = 0;
    int32_t last = 0, prev = 0;
    for (int n = 0; n < 200; n++) {
        p1 += 2 * fc;
        p2 += 4 * fc;
        int32_t in1 = static_cast<int32_t>(p1) + ((last + prev) >> (9 - fb));
        prev = last;
        last = carrier_value(in1, 0);
        int32_t o2 = carrier_value(static_cast<int32_t>(p2) + last, 0);
        ASSERT_EQ(l[n], o2 >> 13) << n;
    }
}

// Channel index 2 in special mode: operator 1 takes its pitch from 0xad/0xa9.
TEST_F(Ym2610, SpecialModeGivesOperatorsTheirOwnFrequency) {
    start();
    reg_a(0x27, 0x40);
    for (int slot = 0; slot < 4; slot++) {
        reg_a(0x32 + slot * 4, 1);
        reg_a(0x42 + slot * 4, slot == 0 ? 0 : 127);
        reg_a(0x52 + slot * 4, 31);
    }
    reg_a(0xb2, 7);
    reg_a(0xa6, 2 << 3);
    reg_a(0xa2, 0x10);  // the channel's own pitch, not heard
    reg_a(0xad, 5 << 3 | 2);
    reg_a(0xa9, 0x34);
    reg_b(0xae, 0x3f);  // port B has no special registers
    reg_b(0xaa, 0xff);
    reg_a(0x28, 0xf2);
    std::vector<int16_t> l, r;
    render(64, l, r);
    double freqbase = (8000000.0 / 44100) * (1.0 / 144);
    uint32_t fc = static_cast<uint32_t>(0x234 * freqbase * 512.0) >> (7 - 5);
    uint32_t p = 0;
    for (int n = 0; n < 64; n++) {
        p += 2 * fc;
        ASSERT_EQ(l[n], carrier_value(static_cast<int32_t>(p), 0) >> 13) << n;
    }
}

// CSM: timer A's overflow keys channel index 2; a key-on write to it is ignored.
TEST_F(Ym2610, CsmKeysChannelThreeOnTimerA) {
    start();
    for (int slot = 0; slot < 4; slot++) {
        reg_a(0x32 + slot * 4, 1);
        reg_a(0x42 + slot * 4, slot == 3 ? 0 : 127);
        reg_a(0x52 + slot * 4, 31);
    }
    reg_a(0xb2, 7);
    reg_a(0xa6, 4 << 3);
    reg_a(0xa2, 0x80);
    reg_a(0x27, 0x81);
    reg_a(0x28, 0xf2);
    std::vector<int16_t> l, r;
    render(100, l, r);
    EXPECT_EQ(l, std::vector<int16_t>(100, 0));
    fire(chip_timer(0));
    render(100, l, r);
    EXPECT_NE(l, std::vector<int16_t>(100, 0));
    EXPECT_EQ(ym2610_read_status_a(), 0) << "the flag needs its enable bit";
}

// The LFO running with PMS and AMS 0 leaves the plain sine; with AMS it dips the level.
TEST_F(Ym2610, LfoWithoutDepthAddsNothing) {
    start();
    reg_a(0x22, 0x0f);
    one_carrier(1, 617, 4, 1, 0);
    std::vector<int16_t> l, r;
    render(64, l, r);
    double freqbase = (8000000.0 / 44100) * (1.0 / 144);
    uint32_t fc = static_cast<uint32_t>(617 * freqbase * 512.0) >> 3;
    uint32_t p = 0;
    for (int n = 0; n < 64; n++) {
        p += 2 * fc;
        ASSERT_EQ(l[n], carrier_value(static_cast<int32_t>(p), 0) >> 13) << n;
    }
    reg_a(0x6d, 0x80);       // AM on for the carrier
    reg_a(0xb5, 0xc0 | 0x30);  // AMS 3: up to 503 units
    render(44100, l, r);
    int16_t lowest_peak = 32767;
    for (size_t i = 0; i + 200 <= l.size(); i += 200)
        lowest_peak = std::min(lowest_peak, *std::max_element(l.begin() + i, l.begin() + i + 200));
    EXPECT_LT(lowest_peak, 8191 / 3);  // 11.8 dB down at the deepest
}

// FM and ADPCM data writes first make the samples due so far, unless 100 us or less of
// them are due; address writes and SSG writes leave the FM stream alone.
TEST_F(Ym2610, DataWritesBringTheFmStreamUpToDate) {
    start();
    elapse(0.5);
    reg_a(0x07, 0x3f);
    ym2610_write(2, 0x40);
    EXPECT_EQ(sound_streams[FM_STREAM].samples_produced, 0);
    reg_a(0x41, 0x10);
    int made = sound_streams[FM_STREAM].samples_produced;
    EXPECT_NEAR(made, 44100 / 60 / 2, 2);
    ym2610_write(3, 0x10);
    EXPECT_EQ(sound_streams[FM_STREAM].samples_produced, made) << "nothing more is due";
    elapse(0.5 + 0.003);  // about 2.2 samples more: under the threshold
    ym2610_write(3, 0x10);
    EXPECT_EQ(sound_streams[FM_STREAM].samples_produced, made);
    elapse(0.75);
    ym2610_write(3, 0x10);
    EXPECT_GT(sound_streams[FM_STREAM].samples_produced, made);
}

TEST_F(Ym2610, WithoutAnOutputRateTheTimersStillRun) {
    machine_state.audio_rate = 0;
    start();
    reg_a(0x27, 0x01);
    Timer *t = chip_timer(0);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->due_time - current_time(), 1024 * TICK, 1e-12);
}

}  // namespace
