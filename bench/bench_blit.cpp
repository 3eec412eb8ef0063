// The blit of a Neo-Geo picture (304 x 224 visible, pens looked up) to the 240 x 320
// handheld screen, per rotation and scaling; reported as frames per second. And frames
// paced at 60 a second by the frame step, as a game's are: the frames a minute and the
// processor time they take, in cores (in a window; headless the clock is virtual).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "bench_main.h"
#include "machine/driver.h"
#include "handheld/device.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "platform/frame.h"
#include "settings/settings.h"

namespace {

MachineSetup setup;

void open_screen(int orientation, int scaling) {
    handheld_start();
    release_pens();
    release_bitmap(machine_state.screen);
    game_settings = GameSettings{};
    game_settings.orientation = orientation;
    game_settings.scaling = scaling;
    setup.frame_rate = 60.0f;
    setup.bitmap_width = 320;
    setup.bitmap_height = 224;
    setup.visible_rect = {8, 311, 0, 223};
    setup.video_flags = VIDEO_DYNAMIC_PALETTE;
    current_setup = &setup;
    machine_state.setup = &setup;
    performance_frequency = 1000000;
    open_display_output(nullptr, 0);
    machine_state.screen = screen_setup(320, 224, 16, setup.video_flags);
    prepare_pens(4096, nullptr, nullptr, 1);
    for (int p = 0; p < display_palette.pen_count; p++) {
        display_palette.pen_rgb[3 * p] = static_cast<uint8_t>(p);
        display_palette.pen_rgb[3 * p + 1] = static_cast<uint8_t>(p >> 4);
        display_palette.pen_rgb[3 * p + 2] = static_cast<uint8_t>(p >> 8);
    }
    upload_changed_pens();
    ScreenBitmap *b = machine_state.screen;
    for (int y = 0; y < b->height; y++)
        for (int x = 0; x < b->width; x++)
            static_cast<uint16_t *>(b->rows[y])[x] = static_cast<uint16_t>(2 + (x * 7 + y * 13) % 4096);
}

// orientation 2: portrait, 0: rotated clockwise; scaling 0 keep aspect, 1 none, 2 stretch.
void Blit(benchmark::State &state) {
    open_screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        blit_screen();
        benchmark::DoNotOptimize(handheld_screen.pixels[0]);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels"] = display_layout.dest_width * display_layout.dest_height;
}
BENCHMARK(Blit)->ArgNames({"orientation", "scaling"})->Args({2, 0})->Args({0, 0})->Args({0, 1})->Args({2, 2})->Args({0, 2});

void PenUploadAfterBrightnessChange(benchmark::State &state) {
    open_screen(2, 0);
    for (auto _ : state) {
        display_colours_changed();
        upload_changed_pens();
    }
}
BENCHMARK(PenUploadAfterBrightnessChange);

// Processor time of the whole process (the window's and the sound's threads too).
double process_seconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// One frame step a frame, every frame drawn; --benchmark_min_time=60 for a paced minute.
void PacedFrames(benchmark::State &state) {
    open_screen(2, 0);
    frameskip_level = 0;
    const double cpu = process_seconds();
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) platform_frame_tick();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (wall <= 0) return;
    state.counters["frames_a_minute"] = static_cast<double>(state.iterations()) * 60.0 / wall;
    state.counters["cores"] = (process_seconds() - cpu) / wall;
    if (handheld_headless()) state.SetLabel("headless: the virtual clock, not a window's pace");
}
BENCHMARK(PacedFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Headless, frames shown while no machine runs and no input can come are a program waiting
// for a person, which ends the run: a close scripted a day ahead keeps input to come.
int main(int argc, char **argv) {
    char script[] = "/tmp/bench_blit-XXXXXX";
    const bool scripted = !std::getenv("HANDHELD_SCRIPT");
    if (scripted) {
        const int fd = mkstemp(script);
        if (fd < 0) return 1;
        const char line[] = "86400000 close\n";
        const bool written = write(fd, line, sizeof line - 1) == static_cast<ssize_t>(sizeof line - 1);
        close(fd);
        if (!written) return 1;
        setenv("HANDHELD_SCRIPT", script, 1);
    }
    const bool passed = run_benchmarks(argc, argv);
    if (scripted) std::remove(script);
    return passed ? 0 : 1;
}
