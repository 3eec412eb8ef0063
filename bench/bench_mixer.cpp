// The mixer alone: output samples mixed per second, each channel's frame counted once.
// The Neo-Geo's layout: an FM/ADPCM stream (2 channels, left and right) and an SSG
// stream (3 centre channels), at the output rate or resampled from a higher rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_main.h"
#include "machine/driver.h"
#include "sound/mixer.h"
#include "machine/osdepend.h"
#include "support/doubles.h"
#include "machine/timer.h"

namespace {

void mix_frames(benchmark::State &state, int source_rate, int stereo) {
    static MachineSetup setup{};
    setup.frame_rate = 60.0f;
    setup.sound_flags = stereo;
    current_setup = machine_state.setup = &setup;
    machine_state.audio_rate = 44100;
    open_mixer();
    const int levels[5] = {0x0132, 0x0232, 0x081e, 0x081e, 0x081e};
    reserve_mix_channels(5, levels);

    std::vector<int16_t> samples(2000);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    int64_t mixed = 0;
    for (auto _ : state) {
        int due = static_cast<int>(static_cast<int64_t>(source_rate) * (samples_this_frame + 1) / 44100);
        int before = samples_this_frame;
        for (int c = 0; c < 5; c++) mix_channel_samples(c, samples.data(), 2 * due, source_rate);
        mix_frame();
        benchmark::DoNotOptimize(frame_audio.samples[0]);
        mixed += 5LL * before;
    }
    state.SetItemsProcessed(mixed);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MixAtOutputRate(benchmark::State &state) { mix_frames(state, 44100, 1); }
void BM_MixResampled(benchmark::State &state) { mix_frames(state, 55555, 1); }
void BM_MixMono(benchmark::State &state) { mix_frames(state, 44100, 0); }
BENCHMARK(BM_MixAtOutputRate);
BENCHMARK(BM_MixResampled);
BENCHMARK(BM_MixMono);

}  // namespace

BENCH_MAIN()
