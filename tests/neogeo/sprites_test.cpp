// The renderer, pixel by pixel from small VRAM fixtures: backdrop, the sprite walk
// with chains, shrink, wrap, tile banks and animation, the zoomed drawer, and the
// fix layer over the sprites.
#include <gtest/gtest.h>

#include <string>

#include "video_fixture.h"

namespace {

constexpr int BACKDROP = 4095;
constexpr uint16_t SENTINEL = 0xfff0;  // a pen of no colour

// Colour code 1's colours for the pens 1..15 of a run of columns or rows; pen 0 shows the backdrop.
std::vector<int> code1(std::initializer_list<int> pens) {
    std::vector<int> out;
    for (int p : pens) out.push_back(p ? 16 + p : BACKDROP);
    return out;
}

struct Renderer : VideoFixture {
    // Tile 1: pen = column; tile 2: pen = row; tile 3: solid pen 5.
    void open() {
        if (sprite_bytes >= 4 * 128) {
            sprite_tile(1, [](int x, int) { return x; });
            sprite_tile(2, [](int, int y) { return y; });
            sprite_tile(3, [](int, int) { return 5; });
        }
        VideoFixture::open();
    }
    // Colour of column x at every line from y on.
    std::vector<int> column(int x, int y, int n) const {
        std::vector<int> out;
        for (int i = 0; i < n; i++) out.push_back(colour_at(x, y + i));
        return out;
    }
};

TEST_F(Renderer, AnEmptyScreenIsTheBackdropInsideTheVisibleAreaOnly) {
    open();
    palette_word(BACKDROP, 0x0333);
    fill_screen(SENTINEL);
    draw();
    for (int y = -16; y < 256 + 16; y++)
        for (int x = -16; x < 320 + 16; x++) {
            const bool inside = x >= 8 && x <= 311 && y >= 16 && y <= 239;
            ASSERT_EQ(pixel(x, y), inside ? machine_state.pen_of_colour[BACKDROP] : SENTINEL) << x << "," << y;
        }
}

TEST_F(Renderer, ShrinkSevenAlongAChainDrawsNineThenEightColumns) {
    open();
    for (int s = 0; s < 3; s++) {
        if (s == 0) sprite(0, 100, 50, 1, 7);
        else chained(s, 7);
        sprite_tile_entry(s, 0, 1, 1);
    }
    draw();
    std::vector<int> want = code1({0, 1, 3, 5, 7, 9, 11, 13, 15});
    for (int k = 0; k < 2; k++)
        for (int c : code1({1, 3, 5, 7, 9, 11, 13, 15})) want.push_back(c);
    want.push_back(BACKDROP);
    EXPECT_EQ(colours(100, 50, 26), want);
    EXPECT_EQ(colour_at(99, 50), BACKDROP);
}

TEST_F(Renderer, EachSpriteOfAChainHasItsOwnHorizontalShrink) {
    open();
    sprite(0, 100, 50, 1, 15);  // full width leaves the accumulator at 0
    chained(1, 3);  // five columns: 0, 3, 7, 11, 15
    chained(2, 0);  // one column: the accumulator stands at 16 after sprite 1
    for (int s = 0; s < 3; s++) sprite_tile_entry(s, 0, 1, 1);
    draw();
    std::vector<int> want = code1({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    for (int c : code1({0, 3, 7, 11, 15, 15})) want.push_back(c);
    want.push_back(BACKDROP);
    EXPECT_EQ(colours(100, 50, 23), want);
}

TEST_F(Renderer, VerticalShrink127DropsEveryOtherRowAcrossTheTilesOfASprite) {
    open();
    // Size 2 at v = 127 walks min(16, 512 / 128) = 4 tiles; a fifth entry is never read.
    sprite(0, 100, 50, 2, 15, 127);
    for (int t = 0; t < 4; t++) sprite_tile_entry(0, t, 2, 1);
    sprite_tile_entry(0, 4, 3, 2);
    draw();
    std::vector<int> want = code1({0, 1, 3, 5, 7, 9, 11, 13, 15});
    for (int k = 0; k < 3; k++)
        for (int c : code1({1, 3, 5, 7, 9, 11, 13, 15})) want.push_back(c);
    want.push_back(BACKDROP);
    EXPECT_EQ(column(100, 50, 34), want);
    for (int y = 16; y <= 239; y++) ASSERT_NE(colour_at(100, y), 2 * 16 + 5) << y;
}

TEST_F(Renderer, AShrunkTileCutByTheClipTopKeepsTheRowsOfItsLines) {
    open();
    sprite(0, 100, 10, 2, 15, 127);  // lines 10-18 show rows 0, 1, 3, ..., 15
    for (int t = 0; t < 4; t++) sprite_tile_entry(0, t, 2, 1);
    draw();
    EXPECT_EQ(column(100, 16, 5), code1({11, 13, 15, 1, 3}));

    // The drawer alone, cut at line 12 of a tile at line 10: line 12 shows the third row drawn.
    fill_screen(SENTINEL);
    const int8_t steps[17] = {2, 3, 1, 4};  // rows 2, 5, 6, 10
    const ClipRect clip{0, 319, 12, 255};
    draw_zoomed_tile_16bit(machine_state.screen->rows, machine_state.tile_sets[2], 2, 1, 0, 0, 100, 10, 16, 4,
                           full_tile_columns, steps, &clip);
    EXPECT_EQ(pixel(100, 11), SENTINEL);
    EXPECT_EQ(column(100, 12, 3), (std::vector<int>{16 + 6, 16 + 10, -1}));
    // Flipped vertically the rows count from 15 down.
    draw_zoomed_tile_16bit(machine_state.screen->rows, machine_state.tile_sets[2], 2, 1, 0, 1, 120, 10, 16, 4,
                           full_tile_columns, steps, &clip);
    EXPECT_EQ(column(120, 12, 2), (std::vector<int>{16 + 9, 16 + 5}));
}

TEST_F(Renderer, SizeZeroAndAChainedFirstSpriteDrawNothing) {
    open();
    sprite(0, 100, 50, 1, 15, 255, true);  // chained sprite 0: no tile count yet
    sprite_tile_entry(0, 0, 3, 1);
    sprite(1, 150, 50, 0);  // size 0
    sprite_tile_entry(1, 0, 3, 1);
    chained(2);  // carries the tile count 0
    sprite_tile_entry(2, 0, 3, 1);
    fill_screen(SENTINEL);
    draw();
    for (int y = 16; y <= 239; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(colour_at(x, y), x >= 8 && x <= 311 ? BACKDROP : -1) << x << "," << y;
}

TEST_F(Renderer, HorizontalPositionsWrapAtFourHundredNinetySix) {
    open();
    sprite(0, 497, 40, 1);  // x = -15: fifteen columns in the margin, the last at x = 0
    sprite_tile_entry(0, 0, 1, 1);
    // A sprite at 320 is not drawn, but its width still moves the chain along:
    // 336, ..., 480, then 496 (x = -16, not drawn) and 0.
    sprite(10, 320, 80, 1);
    for (int s = 10; s <= 22; s++) {
        if (s > 10) chained(s);
        sprite_tile_entry(s, 0, 1, 1);
    }
    fill_screen(SENTINEL);
    draw();
    EXPECT_EQ(colours(-15, 40, 17), (std::vector<int>{-1, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                                      -1}));
    EXPECT_EQ(colours(-16, 80, 1), std::vector<int>{-1});
    EXPECT_EQ(colours(0, 80, 16), (std::vector<int>{-1, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}));
    for (int x = 312; x < 336; x++) ASSERT_EQ(pixel(x, 80), SENTINEL) << x;
}

TEST_F(Renderer, SizeThirtyTwoAtFullHeightWrapsAtLine248) {
    open();
    // Tiles at 200, 216, 232; the fourth would start at 248 and goes up by 512 instead.
    sprite(0, 100, 200, 32);
    for (int t = 0; t < 32; t++) sprite_tile_entry(0, t, 2, t + 1);
    draw();
    auto row_of = [](int t, int row) { return row ? (t + 1) * 16 + row : BACKDROP; };
    EXPECT_EQ(colour_at(100, 200), row_of(0, 0));
    EXPECT_EQ(colour_at(100, 217), row_of(1, 1));
    EXPECT_EQ(colour_at(100, 239), row_of(2, 7));
    EXPECT_EQ(colour_at(100, 16), row_of(20, 8));  // -264 + 17 * 16 = 8
    EXPECT_EQ(colour_at(100, 25), row_of(21, 1));
    EXPECT_EQ(colour_at(100, 199), row_of(31, 15));
}

// A band of a few lines below the frame's top places sprites as the whole frame does.
TEST_F(Renderer, ChainYIsWrappedTheSameForAThinBandAsForAWholeFrame) {
    open();
    sprite(0, 100, 400, 33, 15, 15);  // chain y 400 wraps to -112, then up to 16 in steps of 32
    for (int t = 0; t < 32; t++) sprite_tile_entry(0, t, 3, 1);
    sprite(1, 140, 30, 15, 15, 100);  // the tiles above a band still count their rows
    for (int t = 0; t < 15; t++) sprite_tile_entry(1, t, 2, 1);
    draw();
    const std::vector<int> whole = column(100, 16, 224), shrunk = column(140, 16, 224);
    EXPECT_EQ(whole[0], 21);
    EXPECT_EQ(shrunk[30 - 16], BACKDROP);
    EXPECT_EQ(shrunk[31 - 16], 16 + 2);  // rows 0, 2, 3, 5, ...: 101 of every 256
    for (int top : {16, 20, 27, 60, 77, 90}) {
        SCOPED_TRACE(top);
        fill_screen(SENTINEL);
        const ClipRect band{8, 311, top, top + 4};
        draw_screen_area(machine_state.screen, &band);
        for (int y = top; y <= top + 4; y++) {
            EXPECT_EQ(colour_at(100, y), whole[size_t(y - 16)]) << y;
            EXPECT_EQ(colour_at(140, y), shrunk[size_t(y - 16)]) << y;
        }
    }
}

TEST_F(Renderer, FlipsAndTransparencyShowInTheGoldenPicture) {
    // An arrow pointing right and down, a shaded ring around a hole, stripes.
    sprite_tile(4, [](int x, int y) {
        if (y < 4) return x < 12 ? 1 + x : 0;
        return x < 4 ? 13 + y % 3 : (x + y) % 5 == 0 ? 0 : 5 + (y & 3);
    });
    sprite_tile(5, [](int x, int y) {
        const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
        return d < 60 ? 0 : d < 200 ? 1 + (x + y) % 15 : 0;
    });
    sprite_tile(6, [](int x, int y) { return (x / 2 + y) % 4 ? 15 - y % 8 : 0; });
    // Fix text "NEO" in a shaded face with a dark edge.
    static const char *glyphs[3][8] = {
        {"##...##.", "###..##.", "####.##.", "##.####.", "##..###.", "##...##.", "##...##.", "........"},
        {"#######.", "##......", "##......", "######..", "##......", "##......", "#######.", "........"},
        {".#####..", "##...##.", "##...##.", "##...##.", "##...##.", "##...##.", ".#####..", "........"},
    };
    for (int g = 0; g < 3; g++)
        fix_tile(0, 0x41 + g, [g](int x, int y) { return glyphs[g][y][x] == '#' ? 8 + y : x && glyphs[g][y][x - 1] == '#' ? 1 : 0; });
    open();
    palette_word(BACKDROP, 0x0224);
    ramp_colours(1, 15, 10, 2);
    ramp_colours(2, 2, 12, 15);
    ramp_colours(3, 15, 15, 15);
    // The four flips in a row, each behind a ring that shows it through its hole.
    for (int f = 0; f < 4; f++) {
        sprite(2 * f, 24 + 40 * f, 30, 1);
        sprite_tile_entry(2 * f, 0, 4, 1, f);
        sprite(2 * f + 1, 30 + 40 * f, 36, 1);
        sprite_tile_entry(2 * f + 1, 0, 5, 2);
    }
    // A chain of four at shrink 7 and v = 127; stripes, their middle tile flipped; text over them.
    for (int s = 8; s < 12; s++) {
        if (s == 8) sprite(s, 24, 70, 2, 7, 127);
        else chained(s, 7);
        for (int t = 0; t < 4; t++) sprite_tile_entry(s, t, s == 9 ? 5 : 4, s == 10 ? 3 : 1, t & 3);
    }
    sprite(12, 180, 60, 3, 15, 255);
    for (int t = 0; t < 3; t++) sprite_tile_entry(12, t, 6, 3, t == 1 ? 2 : 0);
    ramp_colours(4, 15, 4, 8);
    for (int g = 0; g < 3; g++) fix_entry(22 + g, 9, 0x41 + g, 4);
    draw();
    EXPECT_TRUE(matches_golden(visible_picture(), "sprites_flips_shrink"));
}

TEST_F(Renderer, TileBankBitsCountOnlyAboveTheirThresholds) {
    sprite_bytes = 0x800080;  // 65,537 tiles
    sprite_tile(0x10000, [](int, int) { return 9; });
    open();
    sprite(0, 40, 40, 1);
    sprite_tile_entry(0, 0, 3, 1, 0x10);  // bank bit 4: tile 0x10003 wraps to 2
    sprite(1, 60, 40, 1);
    sprite_tile_entry(1, 0, 0, 1, 0x10);  // tile 0x10000
    sprite(2, 80, 40, 1);
    sprite_tile_entry(2, 0, 3, 1, 0x20 | 0x40);  // bits 5 and 6 do not count here
    draw();
    EXPECT_EQ(colour_at(40, 41), 16 + 1);
    EXPECT_EQ(colour_at(40, 40), BACKDROP);
    EXPECT_EQ(colour_at(60, 40), 16 + 9);
    EXPECT_EQ(colour_at(80, 40), 16 + 5);
}

TEST_F(Renderer, TileNumbersPastTheRegionWrapAndBankBitsOfASmallRegionAreIgnored) {
    open();
    sprite(0, 40, 40, 1);
    sprite_tile_entry(0, 0, 64 + 3, 1, 0x70);  // 64 tiles: 67 is tile 3
    draw();
    EXPECT_EQ(colour_at(40, 40), 16 + 5);
}

TEST_F(Renderer, AutoAnimationStepsTheLowTileBits) {
    for (int t = 8; t < 16; t++) sprite_tile(t, [t](int, int) { return t - 7; });
    open();
    struct Row { int counter, code, attributes, shown; } rows[] = {
        {3, 8, 8, 11}, {3, 8, 4, 11}, {5, 8, 4, 9}, {5, 13, 8, 10}, {5, 13, 4, 14}, {7, 9, 0, 9}, {7, 9, 0xc, 8},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.counter) + " " + std::to_string(r.code) + " " + std::to_string(r.attributes));
        raster_irq_state.auto_animation_counter = r.counter;
        sprite(0, 40, 40, 1);
        sprite_tile_entry(0, 0, r.code, 1, r.attributes);
        draw();
        EXPECT_EQ(colour_at(40, 40), 16 + r.shown - 7);
    }
}

TEST_F(Renderer, FixLayerLiesOverTheSpritesFromTheSelectedSet) {
    fix_tile(0, 7, [](int x, int) { return x < 4 ? 0 : 7; });
    fix_tile(1, 7, [](int, int y) { return y < 4 ? 3 : 0; });
    open();
    sprite(0, 100, 100, 1);
    sprite_tile_entry(0, 0, 3, 1);
    fix_entry(13, 13, 7, 2);   // x 104, y 104
    fix_entry(38, 29, 7, 15);  // the last visible cell
    fix_entry(39, 29, 7, 15);  // outside the visible area
    fill_screen(SENTINEL);
    draw();
    EXPECT_EQ(colours(100, 104, 12), (std::vector<int>{21, 21, 21, 21, 21, 21, 21, 21, 39, 39, 39, 39}));
    EXPECT_EQ(colour_at(96, 96), BACKDROP);
    EXPECT_EQ(colour_at(100, 100), 21);
    EXPECT_EQ(colours(308, 239, 4), (std::vector<int>{15 * 16 + 7, 15 * 16 + 7, 15 * 16 + 7, 15 * 16 + 7}));
    EXPECT_EQ(pixel(316, 232), SENTINEL);

    select_board_fix_graphics(0, 0);
    draw();
    EXPECT_EQ(colours(104, 104, 2), (std::vector<int>{35, 35}));
    EXPECT_EQ(colour_at(104, 108), 21);
}

TEST_F(Renderer, TheViewersCallDrawsAWholeTileWithItsColourCodeWrapped) {
    open();
    fill_screen(SENTINEL);
    const ClipRect clip{0, 319, 0, 255};
    draw_zoomed_tile_16bit(machine_state.screen->rows, machine_state.tile_sets[2], 1, 256 + 1, 0, 0, 20, 20, 16, 16,
                           full_tile_columns, unshrunk_line_steps, &clip);
    for (int y = 20; y < 36; y++) {
        std::vector<int> want = {-1};
        for (int x = 1; x < 16; x++) want.push_back(16 + x);
        ASSERT_EQ(colours(20, y, 16), want) << y;
    }
    EXPECT_EQ(pixel(20, 36), SENTINEL);
    EXPECT_EQ(machine_state.tile_sets[2]->used_pens[1], 0xffffu);
}

// The vector row drawer, where the host has one, and the plain one draw alike.
TEST_F(Renderer, RowsDrawnWithAndWithoutVectorInstructionsAgree) {
    uint32_t seed = 99;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int t = 4; t < 64; t++) {
        const uint32_t holes = next();
        sprite_tile(t, [&next, holes](int, int) { return next() % (holes % 3 + 1) ? int(next() % 16) : 0; });
    }
    open();
    for (int s = 0; s < 384; s++) {
        vram(0x8200 + s) = uint16_t(next());
        vram(0x8400 + s) = uint16_t(next());
        vram(0x8000 + s) = uint16_t(next() & 0xfff);
        for (int t = 0; t < 32; t++) sprite_tile_entry(s, t, int(next() % 64), int(next() % 256), int(next() & 3));
    }
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++) fix_entry(c, r, int(next() % 4096), int(next() % 16));
    const int vector = sprite_rows_vector;
    std::vector<uint16_t> pictures[2];
    for (int plain = 0; plain < 2; plain++) {
        sprite_rows_vector = plain ? 0 : vector;
        fill_screen(SENTINEL);
        draw();
        for (int y = -16; y < 256 + 16; y++)
            for (int x = -16; x < 320 + 16; x++) pictures[plain].push_back(pixel(x, y));
    }
    sprite_rows_vector = vector;
    EXPECT_TRUE(pictures[0] == pictures[1]);
    int sprite_pixels = 0;
    for (uint16_t p : pictures[1]) sprite_pixels += colour_of_pen[p] >= 0 && colour_of_pen[p] != BACKDROP;
    EXPECT_GT(sprite_pixels, 20000);
}

TEST_F(Renderer, ASpriteRegionWithoutAWholeTileDrawsNoSprites) {
    sprite_bytes = 0x7f;
    open();
    sprite(0, 40, 40, 4);
    sprite_tile_entry(0, 0, 0, 1);
    draw();
    const ClipRect clip{0, 319, 0, 255};
    draw_zoomed_tile_16bit(machine_state.screen->rows, machine_state.tile_sets[2], 0, 1, 0, 0, 20, 20, 16, 16,
                           full_tile_columns, unshrunk_line_steps, &clip);
    EXPECT_EQ(colour_at(40, 40), BACKDROP);
}

}  // namespace
