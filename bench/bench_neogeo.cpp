// The Neo-Geo renderer on a heavy frame: all 384 sprites on screen, shrunk both
// ways, about 96 of them on every line, and a full fix layer of text over them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "machine/driver.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "neogeo/neogeo_video.h"
#include "rom/romload.h"
#include "support/doubles.h"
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

int main(int argc, char **argv) {
    if (!open_video()) {
        std::fprintf(stderr, "the benchmark's video did not open\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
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
    return 0;
}
