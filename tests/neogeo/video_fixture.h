// The board's video opened the way a run opens it: the fix and sprite regions in
// their ROM formats, the framework's display (tile sets, palette, the screen through
// the platform doubles), then the video start. Tiles are written in the ROM formats,
// sprites and fix map straight into VRAM.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "golden.h"
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "neogeo/neogeo_video.h"
#include "platform/display.h"
#include "rom/romload.h"
#include "support/doubles.h"
#include "video/palette.h"

struct VideoFixture : ::testing::Test {
    static constexpr uint32_t FIX_BYTES = 0x40000;  // the cartridge's 4,096 tiles, then the board's
    uint32_t sprite_bytes = 64 * 128;
    uint8_t *fix = nullptr, *sprites = nullptr;
    bool opened = false;
    std::vector<int> colour_of_pen;

    void SetUp() override {
        reset_doubles();
        machine_state.setup = current_setup = &neogeo_normal_setup;
        machine_state.pixel_depth = 16;
        machine_state.screen_rotation = 0;
        raster_irq_state = RasterIrqState{};
        fix = allocate_region_pages(FIX_BYTES);
        place_region(0, fix, FIX_BYTES, REGION_GFX1);
    }
    void TearDown() override {
        close();
        release_region_pages(fix, FIX_BYTES);
        for (int slot = 0; slot < 2; slot++) place_region(slot, nullptr, 0, 0);
        machine_state.setup = current_setup = nullptr;
    }
    // Video and display closed, the sprite region given back.
    void close() {
        if (opened) {
            board_video_close();
            close_display();
        }
        opened = false;
        if (sprites) release_region_pages(sprites, sprite_bytes);
        sprites = nullptr;
        place_region(1, nullptr, 0, 0);
    }
    static void place_region(int slot, uint8_t *base, uint32_t size, uint32_t kind) {
        machine_state.region_base[slot] = base;
        machine_state.region_size[slot] = size;
        machine_state.region_kind[slot] = kind;
    }
    uint8_t *sprite_region() {
        if (!sprites) {
            sprites = allocate_region_pages(sprite_bytes);
            place_region(1, sprites, sprite_bytes, REGION_GFX2);
        }
        return sprites;
    }

    // A 16x16 sprite tile in the ROM format, pen(x, y) for each pixel.
    void sprite_tile(int n, const std::function<int(int, int)> &pen) {
        uint8_t *t = sprite_region() + size_t(n) * 128;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                const int p = pen(x, y), bit = x & 7;
                uint8_t *b = t + (x < 8 ? 64 : 0) + 4 * y;  // left half after the right one
                const int plane_byte[4] = {0, 2, 1, 3};       // pen bits 0 to 3
                for (int k = 0; k < 4; k++)
                    if (p >> k & 1) b[plane_byte[k]] |= uint8_t(1 << bit);
            }
    }
    // An 8x8 fix tile in the ROM format, in the cartridge's (0) or the board's (1) set.
    void fix_tile(int set, int n, const std::function<int(int, int)> &pen) {
        static const int column_byte[8] = {16, 16, 24, 24, 0, 0, 8, 8};
        uint8_t *t = fix + (set ? 0x20000 : 0) + size_t(n) * 32;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                uint8_t &b = t[column_byte[x] + y];
                b = uint8_t(x & 1 ? (b & 0x0f) | pen(x, y) << 4 : (b & 0xf0) | pen(x, y));
            }
    }

    void open() {
        sprite_region();
        ASSERT_EQ(open_display(), 0);
        ASSERT_EQ(board_video_open(), 0);
        opened = true;
        colour_of_pen.assign(0x10000, -1);
        for (int c = 0; c < 4096; c++) colour_of_pen[machine_state.pen_of_colour[c]] = c;
    }

    static void palette_word(int index, uint16_t w) { write_palette_word(uint32_t(index) * 2, w); }
    // Colour code c's pens 1-15 in steps of one hue, the backdrop dark grey.
    static void ramp_colours(int code, int r, int g, int b) {
        for (int p = 1; p < 16; p++)
            palette_word(code * 16 + p, uint16_t((r * p / 15) << 8 | (g * p / 15) << 4 | (b * p / 15)));
    }

    static uint16_t &vram(int address) { return board_video.vram[address]; }
    // Sprite s at (x, y) of the given size and shrink; a chained sprite takes only its shrink.
    static void sprite(int s, int x, int y, int size, int hshrink = 15, int vshrink = 255, bool chained = false) {
        vram(0x8200 + s) = uint16_t((512 - y) << 7 | (chained ? 0x40 : 0) | size);
        vram(0x8400 + s) = uint16_t(x << 7);
        vram(0x8000 + s) = uint16_t(hshrink << 8 | vshrink);
    }
    static void chained(int s, int hshrink = 15) { sprite(s, 0, 512, 0, hshrink, 255, true); }
    static void sprite_tile_entry(int s, int t, int code, int colour, int attributes = 0) {
        vram(64 * s + 2 * t) = uint16_t(code);
        vram(64 * s + 2 * t + 1) = uint16_t(colour << 8 | attributes);
    }
    static void fix_entry(int column, int row, int tile, int colour) {
        vram(0x7000 + 32 * column + row) = uint16_t(colour << 12 | tile);
    }

    static uint16_t pixel(int x, int y) { return static_cast<uint16_t *>(machine_state.screen->rows[y])[x]; }
    // The game colour shown at (x, y), -1 for a pen of no colour.
    int colour_at(int x, int y) const { return colour_of_pen[pixel(x, y)]; }
    // Colours of a run of pixels on one line.
    std::vector<int> colours(int x, int y, int n) const {
        std::vector<int> out;
        for (int i = 0; i < n; i++) out.push_back(colour_at(x + i, y));
        return out;
    }
    static void fill_screen(uint16_t pen) {
        for (int y = -16; y < 256 + 16; y++)
            for (int x = -16; x < 320 + 16; x++) static_cast<uint16_t *>(machine_state.screen->rows[y])[x] = pen;
    }
    static void draw() { board_draw_frame(machine_state.screen, 0); }

    // The visible area as the display shows it.
    static Picture visible_picture() {
        const ClipRect &v = neogeo_normal_setup.visible_rect;
        Picture p;
        p.width = v.max_x - v.min_x + 1;
        p.height = v.max_y - v.min_y + 1;
        for (int y = v.min_y; y <= v.max_y; y++)
            for (int x = v.min_x; x <= v.max_x; x++) {
                const uint8_t *rgb = display_palette.pen_rgb + size_t(pixel(x, y)) * 3;
                p.rgb.insert(p.rgb.end(), rgb, rgb + 3);
            }
        return p;
    }
};
