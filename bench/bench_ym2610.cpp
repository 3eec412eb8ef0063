// The YM2610's streams: output samples made per second at 44,100 Hz, and that rate as a
// multiple of real time. Four FM channels keyed (a modulated patch with feedback), with and
// without the LFO; then every channel at once: FM with the LFO, the SSG's three tones with
// noise and the envelope, six ADPCM-A channels and ADPCM-B on repeat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench_main.h"
#include "machine/driver.h"
#include "neogeo/ym2610.h"
#include "sound/sound.h"
#include "sound/streams.h"
#include "support/doubles.h"
#include "machine/timer.h"

namespace {

constexpr int RATE = 44100;
constexpr int FRAME = RATE / 60;
constexpr int SSG_STREAM = 0, FM_STREAM = 3;  // the SSG's stream is made first

void reg(int port, int address, int value) {
    ym2610_write(port * 2, address);
    ym2610_write(port * 2 + 1, value);
}

std::vector<uint8_t> samples_a, samples_b;

bool start_chip() {
    static MachineSetup setup{};
    static Ym2610Setup ym{1, 8000000, {0x081e, 0}, {}, {}, {}, {}, {}, {0x93, 0}, {0x92, 0}, {0x02320132, 0}};
    setup.frame_rate = 60.0f;
    setup.sound_flags = 1;
    setup.sound_chips[0] = {1, &ym};
    current_setup = machine_state.setup = &setup;
    machine_state.audio_rate = RATE;
    // 1 MB of noise-like ADPCM data in each sample region.
    for (std::vector<uint8_t> *m : {&samples_a, &samples_b}) {
        m->resize(1 << 20);
        uint32_t x = m == &samples_a ? 1 : 2;
        for (uint8_t &b : *m) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    }
    machine_state.region_base[0] = samples_a.data();
    machine_state.region_size[0] = static_cast<uint32_t>(samples_a.size());
    machine_state.region_kind[0] = 0x92;
    machine_state.region_base[1] = samples_b.data();
    machine_state.region_size[1] = static_cast<uint32_t>(samples_b.size());
    machine_state.region_kind[1] = 0x93;
    reset_timer_pool();
    return open_audio_chain() == 0;
}

void key_fm(bool lfo) {
    for (int port = 0; port < 2; port++)
        for (int c = 1; c < 3; c++) {
            for (int slot = 0; slot < 4; slot++) {
                int a = c + slot * 4;
                reg(port, 0x30 + a, 0x01 + slot);
                reg(port, 0x40 + a, slot == 3 ? 0 : 20);
                reg(port, 0x50 + a, 0x1c);
                reg(port, 0x60 + a, 0x85);
                reg(port, 0x70 + a, 0x03);
                reg(port, 0x80 + a, 0x4f);
            }
            reg(port, 0xb0 + c, 0x3c);  // feedback 7, algorithm 4
            reg(port, 0xb4 + c, 0xc0 | 0x33);
            reg(port, 0xa4 + c, (3 + c) << 3 | 2);
            reg(port, 0xa0 + c, 0x69);
            reg(0, 0x28, 0xf0 | port * 4 | c);
        }
    reg(0, 0x22, lfo ? 0x0b : 0x00);
}

void key_ssg() {
    const int periods[3] = {0x11c, 0x0d5, 0x0a9};
    for (int c = 0; c < 3; c++) {
        reg(0, 2 * c, periods[c] & 0xff);
        reg(0, 2 * c + 1, periods[c] >> 8);
    }
    reg(0, 6, 0x08);
    reg(0, 7, 0x30);  // all tones, noise on A
    reg(0, 8, 0x0f);
    reg(0, 9, 0x0c);
    reg(0, 10, 0x10);  // C follows the envelope
    reg(0, 11, 0x40);
    reg(0, 13, 0x0e);
}

// Each ADPCM-A channel over its own 64 KB blocks (about 7 s each); keyed again when it ends.
void key_adpcm_a(int channels) {
    reg(1, 0x01, 0x3f);
    for (int c = 0; c < 6; c++) {
        reg(1, 0x08 + c, 0xc0 | 0x1f);
        reg(1, 0x10 + c, 0x00);
        reg(1, 0x18 + c, c);
        reg(1, 0x20 + c, 0xff);
        reg(1, 0x28 + c, c);
    }
    reg(1, 0x00, channels);
}

void key_adpcm_b() {
    reg(0, 0x11, 0xc0);
    reg(0, 0x12, 0x00);
    reg(0, 0x13, 0x00);
    reg(0, 0x14, 0xff);
    reg(0, 0x15, 0x0f);
    reg(0, 0x19, 0x00);
    reg(0, 0x1a, 0x80);  // about 27.8 kHz
    reg(0, 0x1b, 0xc0);
    reg(0, 0x10, 0x90);  // start, repeat
}

// Samples per second of the loop's own time, and that as a multiple of 44,100.
void report(benchmark::State &state, int64_t made, std::chrono::steady_clock::time_point began) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    double rate = seconds > 0 ? made / seconds : 0;
    state.SetItemsProcessed(made);
    state.counters["samples_per_s"] = rate;
    state.counters["x_real_time"] = rate / RATE;
}

void fm_samples(benchmark::State &state, bool lfo) {
    if (!start_chip()) {
        state.SkipWithError("the chip did not start");
        return;
    }
    key_fm(lfo);
    std::vector<int16_t> left(FRAME), right(FRAME);
    int16_t *bufs[2] = {left.data(), right.data()};
    int64_t made = 0;
    auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sound_streams[FM_STREAM].update(sound_streams[FM_STREAM].param, bufs, FRAME);
        benchmark::DoNotOptimize(left[FRAME - 1]);
        made += FRAME;
    }
    report(state, made, began);
    close_audio_chain();
}

void BM_Ym2610Fm(benchmark::State &state) { fm_samples(state, false); }
void BM_Ym2610FmLfo(benchmark::State &state) { fm_samples(state, true); }

// Both streams of a frame, as the frame step asks for them.
void BM_Ym2610EveryChannel(benchmark::State &state) {
    if (!start_chip()) {
        state.SkipWithError("the chip did not start");
        return;
    }
    key_fm(true);
    key_ssg();
    key_adpcm_a(0x3f);
    key_adpcm_b();
    std::vector<int16_t> out[5];
    for (std::vector<int16_t> &o : out) o.assign(FRAME, 0);
    int16_t *ssg[3] = {out[0].data(), out[1].data(), out[2].data()};
    int16_t *fm[2] = {out[3].data(), out[4].data()};
    int64_t made = 0;
    auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sound_streams[SSG_STREAM].update(sound_streams[SSG_STREAM].param, ssg, FRAME);
        sound_streams[FM_STREAM].update(sound_streams[FM_STREAM].param, fm, FRAME);
        benchmark::DoNotOptimize(out[3][FRAME - 1]);
        if (int ended = ym2610_read_status_b() & 0x3f) {
            reg(0, 0x1c, ended);
            reg(0, 0x1c, 0x00);
            key_adpcm_a(ended);
        }
        made += FRAME;
    }
    report(state, made, began);
    close_audio_chain();
    for (int s = 0; s < 2; s++) {
        machine_state.region_base[s] = nullptr;
        machine_state.region_size[s] = 0;
        machine_state.region_kind[s] = 0;
    }
}

BENCHMARK(BM_Ym2610Fm);
BENCHMARK(BM_Ym2610FmLfo);
BENCHMARK(BM_Ym2610EveryChannel);

}  // namespace

BENCH_MAIN()
