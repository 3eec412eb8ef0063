// The YM2610's stream: output samples made per second with all four FM channels
// keyed (a modulated patch with feedback), with and without the LFO.
#include <benchmark/benchmark.h>

#include <vector>

#include "machine/driver.h"
#include "neogeo/ym2610.h"
#include "sound/sound.h"
#include "sound/streams.h"
#include "support/doubles.h"
#include "machine/timer.h"

namespace {

void reg(int port, int address, int value) {
    ym2610_write(port * 2, address);
    ym2610_write(port * 2 + 1, value);
}

void fm_samples(benchmark::State &state, bool lfo) {
    static MachineSetup setup{};
    static Ym2610Setup ym{1, 8000000, {0x081e, 0}, {}, {}, {}, {}, {}, {0x93, 0}, {0x92, 0}, {0x02320132, 0}};
    setup.frame_rate = 60.0f;
    setup.sound_flags = 1;
    setup.sound_chips[0] = {1, &ym};
    current_setup = machine_state.setup = &setup;
    machine_state.audio_rate = 44100;
    reset_timer_pool();
    if (open_audio_chain() != 0) {
        state.SkipWithError("the chip did not start");
        return;
    }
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
    std::vector<int16_t> left(735), right(735);
    int16_t *bufs[2] = {left.data(), right.data()};
    int64_t made = 0;
    for (auto _ : state) {
        sound_streams[0].update(sound_streams[0].param, bufs, 735);
        benchmark::DoNotOptimize(left[734]);
        made += 735;
    }
    close_audio_chain();
    state.SetItemsProcessed(made);
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
}

void BM_Ym2610Fm(benchmark::State &state) { fm_samples(state, false); }
void BM_Ym2610FmLfo(benchmark::State &state) { fm_samples(state, true); }
BENCHMARK(BM_Ym2610Fm);
BENCHMARK(BM_Ym2610FmLfo);

}  // namespace

BENCHMARK_MAIN();
