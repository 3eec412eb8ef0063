// Tile drawing speed: 8 x 8 fix-layer tiles over a Neo-Geo sized bitmap, and colour writes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_main.h"
#include "machine/driver.h"
#include "framework/video/bitmap.h"
#include "video/palette.h"
#include "support/doubles.h"
#include "video/tiles.h"

namespace {

// 4096 tiles of 4 planes, packed two pixels a byte, with a share of empty and of solid tiles.
struct FixTiles {
    std::vector<uint8_t> data;
    TileSet *set;
    std::vector<uint16_t> pens;
    explicit FixTiles(int size) {
        TileLayout l{};
        l.tile_width = l.tile_height = uint16_t(size);
        l.tile_count = 4096;
        l.bitplanes = 4;
        for (int k = 0; k < 4; k++) l.plane_bit[k] = uint32_t(k);
        // A pixel is four consecutive bits and rows follow without padding. For size 8 the row
        // offsets are 0, 32, 64 and so on, and the stride is 256 bits, which is the 32 bytes a
        // tile computed below. The two must agree, or the kinds filled in would straddle the
        // decoded tiles.
        for (int x = 0; x < size; x++) l.column_bit[x] = uint32_t(x * 4);
        for (int y = 0; y < size; y++) l.row_bit[y] = uint32_t(y * size * 4);
        l.tile_stride_bits = uint32_t(size * size * 4);
        const size_t bytes = size_t(size) * size / 2;
        data.resize(4096 * bytes);
        // The fixed seed gives the same tiles on every run, so figures stay comparable.
        std::mt19937 rng(5);
        for (size_t t = 0; t < 4096; t++) {
            int kind = int(t % 4);  // 0 empty, 1 solid, 2-3 text-like with transparent pixels
            for (size_t i = 0; i < bytes; i++) {
                uint8_t b = kind == 0 ? 0 : kind == 1 ? uint8_t(0x11 + rng() % 0xee) : uint8_t(rng() % 3 ? 0 : rng());
                data[t * bytes + i] = b;
            }
        }
        set = decode_tile_set(data.data(), &l);
        pens.resize(16 * 256);
        // An identity table, 16 pens for each of 256 colour codes. The set keeps a pointer into
        // this vector, so it must not be resized later; the destructor releases the set while the
        // vector still exists.
        for (size_t i = 0; i < pens.size(); i++) pens[i] = uint16_t(i);
        set->colour_lookup = pens.data();
        set->colour_code_count = 256;
    }
    ~FixTiles() { release_tile_set(set); }
};

void draw_screen(benchmark::State &state, int size, int mode, int flips, uint32_t rotation) {
    FixTiles tiles(size);
    TestBitmap bitmap(320, 256);
    machine_state.screen_rotation = rotation;
    const ClipRect visible{8, 311, 16, 239};
    const int columns = 320 / size, rows = 256 / size;
    int64_t drawn = 0;
    // Runs on across frames. At size 8 a frame takes 1,280 codes, so the fourth frame passes
    // 4,096, and the colour, code >> 4, passes 256 at the same tile; the drawing call has to
    // accept both.
    unsigned code = 0;
    for (auto _ : state) {
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++, code++)
                draw_tile_from_set(&bitmap.bitmap, tiles.set, code, code >> 4, flips & 1, flips >> 1, c * size, r * size,
                                   &visible, mode);
        // Counts the tiles handed over, clipped ones too: at size 8, column 0 covers x 0 to 7,
        // left of the visible area.
        drawn += columns * rows;
        benchmark::ClobberMemory();
    }
    machine_state.screen_rotation = 0;
    state.counters["tiles/s"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate);
}

void BM_Fix8Transparent(benchmark::State &s) { draw_screen(s, 8, TRANSPARENCY_PEN0, 0, 0); }
void BM_Fix8Opaque(benchmark::State &s) { draw_screen(s, 8, TRANSPARENCY_NONE, 0, 0); }
// Flips 3 sets both flags, bit 0 and bit 1.
void BM_Fix8FlippedTransparent(benchmark::State &s) { draw_screen(s, 8, TRANSPARENCY_PEN0, 3, 0); }
void BM_Fix8SwappedScreen(benchmark::State &s) { draw_screen(s, 8, TRANSPARENCY_PEN0, 0, ORIENT_SWAP_XY | ORIENT_FLIP_X); }
void BM_Tile16Opaque(benchmark::State &s) { draw_screen(s, 16, TRANSPARENCY_NONE, 0, 0); }
BENCHMARK(BM_Fix8Transparent);
BENCHMARK(BM_Fix8Opaque);
BENCHMARK(BM_Fix8FlippedTransparent);
BENCHMARK(BM_Fix8SwappedScreen);
BENCHMARK(BM_Tile16Opaque);

// A palette's worth of colour writes per frame, as the board's palette RAM updates arrive.
void BM_ColourWrites(benchmark::State &state) {
    MachineSetup setup{};
    setup.colour_count = 4096;
    setup.colour_lookup_size = 4096;
    setup.video_flags = VIDEO_DYNAMIC_PALETTE;
    machine_state.setup = &setup;
    reset_doubles();
    start_palette();
    init_palette();
    uint32_t v = 1;
    int64_t writes = 0;
    for (auto _ : state) {
        for (int c = 0; c < 4096; c++) {
            // Wraps modulo 2^32 and is not restarted per frame, so an entry seldom gets the colour
            // it already holds.
            v = v * 1664525u + 1013904223u;
            set_color_own_pen_mode(c, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8));
        }
        writes += 4096;
    }
    release_palette();
    release_pens();
    // The setup is a local, so the global pointer to it must go before the return.
    machine_state.setup = nullptr;
    state.counters["colours/s"] = benchmark::Counter(double(writes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ColourWrites);

}  // namespace

BENCH_MAIN()
