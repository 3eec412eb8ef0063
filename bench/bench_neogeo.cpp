// The whole machine and its renderer on a heavy frame: all 384 sprites on screen,
// shrunk both ways, about 96 of them on every line, a full fix layer of text over
// them. The whole machine is the real program on the synthetic set, headless, with
// the cartridge in its heavy mode (the 68000 busy the whole frame, no idle-loop skip)
// and two notes playing (the Z80 driving the YM2610), frameskip 0 and sound at 44.1
// kHz; its figure is emulated frames per second of the program's processor time
// against the board's 60.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_main.h"
#include "machine/driver.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "neogeo/neogeo_video.h"
#include "rom/romload.h"
#include "support/doubles.h"
#if BENCH_WHOLE_MACHINE
#include "support/synthetic_run.h"
#endif
#include "bench_time.h"

namespace {

constexpr uint32_t FIX_BYTES = 0x40000, SPRITE_TILES = 256, SPRITE_BYTES = SPRITE_TILES * 128;

struct Lcg {
    uint32_t state = 12345;
    uint32_t operator()() { return (state = state * 1103515245u + 12345u) >> 8; }
};

// Tiles in the ROM formats: a quarter solid, the rest with holes; fix tiles like text.
void fill_graphics(uint8_t *fix, uint8_t *sprites) {
    Lcg rng;
    for (uint32_t i = 0; i < FIX_BYTES; i++) fix[i] = uint8_t(rng() % 3 ? 0 : rng());
    for (uint32_t t = 0; t < SPRITE_TILES; t++)
        for (int i = 0; i < 128; i++) sprites[t * 128 + i] = uint8_t(t % 4 == 0 ? 0xff : rng() | rng());
}

void fill_vram() {
    Lcg rng;
    uint16_t *vram = board_video.vram;
    for (int s = 0; s < 384; s++) {
        const int x = int(rng() % 304), y = 16 + int(rng() % 176);
        vram[0x8200 + s] = uint16_t((512 - y) << 7 | 4);        // four tiles tall ...
        vram[0x8400 + s] = uint16_t(x << 7);
        vram[0x8000 + s] = uint16_t((11 + s % 4) << 8 | 180);  // ... shrunk to about 56 lines
        for (int t = 0; t < 32; t++) {
            vram[64 * s + 2 * t] = uint16_t(rng() % SPRITE_TILES);
            vram[64 * s + 2 * t + 1] = uint16_t((rng() % 256) << 8 | (rng() & 3));
        }
    }
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++) vram[0x7000 + 32 * c + r] = uint16_t((rng() % 16) << 12 | (1 + rng() % 4095));
}

uint8_t *fix_region, *sprite_region;

bool open_video() {
    reset_doubles();
    machine_state.setup = current_setup = &neogeo_normal_setup;
    machine_state.pixel_depth = 16;
    fix_region = allocate_region_pages(FIX_BYTES);
    sprite_region = allocate_region_pages(SPRITE_BYTES);
    if (!fix_region || !sprite_region) return false;
    fill_graphics(fix_region, sprite_region);
    machine_state.region_base[0] = fix_region;
    machine_state.region_size[0] = FIX_BYTES;
    machine_state.region_kind[0] = REGION_GFX1;
    machine_state.region_base[1] = sprite_region;
    machine_state.region_size[1] = SPRITE_BYTES;
    machine_state.region_kind[1] = REGION_GFX2;
    if (open_display() != 0 || board_video_open() != 0) return false;
    fill_vram();
    for (int i = 0; i < 4096; i++) write_palette_word(uint32_t(i) * 2, uint16_t(i * 2654435761u >> 16));
    return true;
}

void BM_HeavyFrame(benchmark::State &state) {
    for (auto _ : state) {
        board_draw_frame(machine_state.screen, 0);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeavyFrame);

}  // namespace

#if BENCH_WHOLE_MACHINE
// User and system time of the finished child processes.
double child_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The real program for `seconds` of emulated time; emulated frames per host second / 60,
// or 0 when the run failed.
double whole_machine_x_real_time(double seconds) {
    SyntheticFolder folder;
    std::string nvram(8192, '\0');
    nvram[0x41] = 2;  // the cartridge's heavy video mode
    folder.put("nvram/joyjoy.nv", nvram);
    folder.put("config/joyjoy.torvelcfg", "[Video]\nFrameSkip=0\n[Sound]\nEnabled=1\nFrequency=2\n");
    SyntheticRunOptions options;
    // Start twice once the heavy picture stands: an SSG tone, then an FM note, both
    // held to the end.
    options.script = "1000 keydown 0x0d\n1100 keyup 0x0d\n1500 keydown 0x0d\n1600 keyup 0x0d\n" +
                     std::to_string(int(seconds * 1000)) + " close\n";
    options.seconds = 600;
    // The program's own processor time: the folder's set-up and comparison stay out.
    const double before = child_seconds();
    SyntheticRun run = folder.run(options);
    const double host = child_seconds() - before;
    const std::string &nv = run.written["nvram/joyjoy.nv"];
    const uint32_t frames = synthetic_result_long(nv, SR_FRAMES);
    if (run.timed_out || frames == 0 || synthetic_result_word(nv, SR_SOUND + 0x3e) != 2) {
        std::fprintf(stderr, "the whole machine did not run as set up (%u frames, %d sound steps, exit %d): %s\n%s", frames, synthetic_result_word(nv, SR_SOUND + 0x3e), run.exit_code, run.log.c_str(),
                     run.stderr_text.c_str());
        return 0;
    }
    return frames / host / 60.0;
}
#endif

int main(int argc, char **argv) {
    if (!open_video()) {
        std::fprintf(stderr, "the benchmark's video did not open\n");
        return 1;
    }
    const bool measured = run_benchmarks(argc, argv);
    // A second of steady drawing for the closing figure (less in the short mode).
    int frames = 0;
    const auto begin = std::chrono::steady_clock::now();
    const double duration = bench_seconds(1.0);
    double seconds = 0;
    while (seconds < duration) {
        for (int i = 0; i < 20; i++, frames++) board_draw_frame(machine_state.screen, 0);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    std::printf("neogeo video: %.0f frames/s\n", frames / seconds);
    board_video_close();
    close_display();
#if BENCH_WHOLE_MACHINE
    // Twenty emulated seconds (two in the short mode).
    const double x = whole_machine_x_real_time(bench_seconds(1.0) < 1.0 ? 2.0 : 20.0);
    if (x <= 0) return 1;
    std::printf("neogeo: %.1f x real time\n", x);
#else
    std::printf("neogeo: not measured (the whole machine runs on the tests' synthetic set)\n");
#endif
    return measured ? 0 : 1;
}
