// Tile drawing, area fill and bitmap copy against a pixel-by-pixel model in machine coordinates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "bitmap.h"
#include "machine/driver.h"
#include "video/tiles.h"

namespace {

// A hand-made set: tiles of w x h with the given pixels, masks computed, 4 pens per colour.
struct TestSet {
    // The set holds bare pointers into the vectors below it, so a copied TestSet would still point
    // at the original's data, and a vector that is resized must be pointed to again.
    TileSet set{};
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> masks;
    std::vector<uint16_t> pens;
    TestSet(int w, int h, const std::vector<std::vector<uint8_t>> &tiles, int colours = 3) {
        set.tile_width = w;
        set.tile_height = h;
        set.tile_count = int(tiles.size());
        set.pens_per_colour = 4;
        set.row_pitch = w;
        set.tile_pitch = w * h;
        for (const auto &t : tiles) {
            uint32_t m = 0;
            // Bit v stands for pixel value v, so a tile holding only 0 and 2 gets mask 0x5. Values
            // must stay below 32 to fit the mask.
            for (uint8_t v : t) m |= 1u << v;
            masks.push_back(m);
            pixels.insert(pixels.end(), t.begin(), t.end());
        }
        // Colour c, value v becomes 0x1000 * (c + 1) + v: colour 1, value 2 is 0x2002. With the
        // default three colours no pen is 0, so a drawn pixel differs from a bitmap filled with 0.
        for (int c = 0; c < colours; c++)
            for (int v = 0; v < 4; v++) pens.push_back(uint16_t(0x1000 * (c + 1) + v));
        // The addresses are taken only now, because the push_back and insert calls above may move
        // the vectors' storage.
        set.pixels = pixels.data();
        set.used_pens = masks.data();
        set.colour_lookup = pens.data();
        set.colour_code_count = colours;
    }
};

// Where a machine point lands on the bitmap, or false when outside it.
bool to_bitmap(int mx, int my, uint32_t rotation, int width, int height, int &bx, int &by) {
    // The swap comes first and the flips then work on the bitmap's own axes. On a 10 x 8 bitmap
    // with swap and flip X, the point (2, 3) becomes (3, 2) and then (6, 2).
    bx = mx;
    by = my;
    if (rotation & ORIENT_SWAP_XY) std::swap(bx, by);
    if (rotation & ORIENT_FLIP_X) bx = width - 1 - bx;
    if (rotation & ORIENT_FLIP_Y) by = height - 1 - by;
    return bx >= 0 && bx < width && by >= 0 && by < height;
}

// Both ends of each range are inclusive and a null clip lets everything through. A minimum above
// its maximum matches no point.
bool in_clip(const ClipRect *c, int x, int y) {
    return !c || (x >= c->min_x && x <= c->max_x && y >= c->min_y && y <= c->max_y);
}

// The set holds tiles in bitmap orientation; in machine orientation a swapped tile is its transpose.
void model_draw(TestBitmap &b, const TestSet &ts, unsigned code, unsigned colour, int fx, int fy, int x, int y,
                const ClipRect *clip, int mode, uint32_t rotation) {
    const TileSet &s = ts.set;
    // Numbers past the end wrap round: code 8 in a set of four tiles is tile 0. The remainder
    // needs a set with at least one tile and one colour code.
    code %= unsigned(s.tile_count);
    colour %= unsigned(s.colour_code_count);
    const bool swap = rotation & ORIENT_SWAP_XY;
    // Size in machine coordinates: under a swap a 13 x 7 tile covers 7 columns and 13 rows.
    const int mw = swap ? s.tile_height : s.tile_width, mh = swap ? s.tile_width : s.tile_height;
    for (int j = 0; j < mh; j++)
        for (int i = 0; i < mw; i++) {
            int tx = fx ? mw - 1 - i : i, ty = fy ? mh - 1 - j : j;
            // Under a swap the machine column picks the stored row and the machine row picks the
            // stored column. The flips were applied to tx and ty before this, so they too act in
            // machine coordinates.
            uint8_t v = swap ? s.pixels[code * s.tile_pitch + tx * s.row_pitch + ty]
                             : s.pixels[code * s.tile_pitch + ty * s.row_pitch + tx];
            int bx, by;
            // The clip is tested on the machine point before rotation, the bitmap's edges on the
            // point after it.
            if (!in_clip(clip, x + i, y + j) || !to_bitmap(x + i, y + j, rotation, b.bitmap.width, b.bitmap.height, bx, by))
                continue;
            if (mode == TRANSPARENCY_PEN0 && v == 0) continue;
            // The factor 4 is TestSet's pens per colour, so the model does not fit a set changed
            // to another number, such as the one in EdgesOfThePlainOrientation.
            b.at(bx, by) = s.colour_lookup[colour * 4 + v];
        }
}

class Drawing : public ::testing::Test {
protected:
    // The rotation is global state. Resetting it here also covers a test that an ASSERT ended
    // early, so the next one starts unrotated.
    void TearDown() override { machine_state.screen_rotation = 0; }
};

TEST_F(Drawing, MatchesThePixelModelInEveryOrientation) {
    // The fixed seed repeats the same cases on each run, so the case number in a failure message
    // can be found again.
    std::mt19937 rng(1234);
    auto tile = [&](int n, int kind) {
        std::vector<uint8_t> t(static_cast<size_t>(n));
        // Kind 0 is all pen 0, kind 1 has no pen 0, and any other kind mixes them, with 0 for
        // about five pixels in eight.
        for (auto &v : t) v = kind == 0 ? 0 : kind == 1 ? uint8_t(1 + rng() % 3) : uint8_t(rng() % 4 * (rng() % 2));
        return t;
    };
    // Sizes that exercise the 8-pixel and 4-pixel steps and their remainders.
    const int sizes[][2] = {{8, 8}, {16, 16}, {13, 7}, {3, 11}};
    for (auto [w, h] : sizes) {
        // One empty, one opaque and two mixed tiles, so that their masks lead transparent drawing
        // through each of its ways.
        TestSet ts(w, h, {tile(w * h, 2), tile(w * h, 1), tile(w * h, 0), tile(w * h, 2)});
        for (int n = 0; n < 400; n++) {
            uint32_t rotation = rng() % 8;
            // The drawer takes no rotation argument and gets it through this global, while the
            // model is handed the same value directly.
            machine_state.screen_rotation = rotation;
            int bw = 20 + int(rng() % 30), bh = 20 + int(rng() % 30);
            TestBitmap got(bw, bh, 0x7777), want(bw, bh, 0x7777);
            // The order is min_x, max_x, min_y, max_y. Minimum and maximum are drawn
            // independently, so some clips are inverted and must let nothing through.
            ClipRect c{int(rng() % 40) - 5, int(rng() % 60) - 5, int(rng() % 40) - 5, int(rng() % 60) - 5};
            const ClipRect *clip = rng() % 4 ? &c : nullptr;
            // Codes run to 8 with four tiles and colours to 6 with three colour codes, so wrapping
            // is tested as well.
            unsigned code = rng() % 9, colour = rng() % 7;
            // Positions from -20 to 39 make tiles hang over an edge or miss the bitmap altogether.
            int fx = rng() % 2, fy = rng() % 2, x = int(rng() % 60) - 20, y = int(rng() % 60) - 20;
            int mode = int(rng() % 2);
            draw_tile_from_set(&got.bitmap, &ts.set, code, colour, fx, fy, x, y, clip, mode);
            model_draw(want, ts, code, colour, fx, fy, x, y, clip, mode, rotation);
            ASSERT_EQ(got.all(), want.all()) << "size " << w << "x" << h << " case " << n << " rotation " << rotation
                                             << " code " << code << " at " << x << "," << y << " flips " << fx << fy
                                             << " mode " << mode << (clip ? " clipped" : "");
        }
    }
}

TEST_F(Drawing, EdgesOfThePlainOrientation) {
    std::vector<uint8_t> columns(8 * 2);
    for (int i = 0; i < 16; i++) columns[size_t(i)] = uint8_t(i % 8);  // values 0-7 per column
    TestSet ts(8, 2, {columns});
    // Growing the vector may move it, which is why colour_lookup is set again below. Each entry
    // gets its own value, so a wrong index shows as a wrong pen.
    ts.pens.resize(64);
    for (int v = 0; v < 64; v++) ts.pens[size_t(v)] = uint16_t(0x100 + v);
    ts.set.pens_per_colour = 8;
    ts.set.colour_code_count = 2;
    ts.set.colour_lookup = ts.pens.data();
    {
        // At x = -3 only columns 3 and up show; flipped, columns 4 down to 0.
        TestBitmap b(10, 2);
        draw_tile_from_set(&b.bitmap, &ts.set, 0, 0, 0, 0, -3, 0, nullptr, TRANSPARENCY_NONE);
        // Bitmap column x shows tile column x + 3, so five columns remain and x = 5 is the first
        // left at 0.
        for (int x = 0; x < 5; x++) EXPECT_EQ(b.at(x, 0), 0x100 + 3 + x);
        EXPECT_EQ(b.at(5, 0), 0);
        draw_tile_from_set(&b.bitmap, &ts.set, 0, 0, 1, 0, -3, 0, nullptr, TRANSPARENCY_NONE);
        // Flipped, place i of the tile shows column 7 - i. Bitmap x = 0 is place 3 and so shows
        // column 4.
        for (int x = 0; x < 5; x++) EXPECT_EQ(b.at(x, 1), 0x100 + 4 - x);
    }
    {
        // A one-pixel clip draws exactly that pixel; a code equal to the count draws tile 0,
        // a colour equal to the code count draws colour code 0.
        TestBitmap b(10, 4);
        ClipRect one{6, 6, 1, 1};
        draw_tile_from_set(&b.bitmap, &ts.set, 1, 2, 0, 0, 4, 0, &one, TRANSPARENCY_NONE);
        // Counting non-zero pixels counts drawn ones, since the pens here start at 0x100 and the
        // bitmap at 0.
        int drawn = 0;
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 10; x++) drawn += b.at(x, y) != 0;
        EXPECT_EQ(drawn, 1);
        // The tile starts at x = 4, so x = 6 is its column 2.
        EXPECT_EQ(b.at(6, 1), 0x100 + 2);
    }
}

// The drawer goes by a tile's used_pens mask, not by its pixels: masks that disagree with
// the pixels show which way it went.
TEST_F(Drawing, TransparentDrawingTakesEmptyAndOpaqueTilesFromTheirPenUsage) {
    const std::vector<uint8_t> pixels = {0, 2, 0, 2, 2, 0, 2, 0};
    struct Row {
        const char *name;
        uint32_t mask;
        std::vector<uint16_t> drawn;  // the top row; 0 where nothing is drawn
    } rows[] = {
        {"pen 0 only: not drawn", 0x1, {0, 0, 0, 0}},
        {"empty: not drawn", 0x0, {0, 0, 0, 0}},
        {"no pen 0: drawn opaque", 0x4, {0x1000, 0x1002, 0x1000, 0x1002}},
        {"as the pixels: pen 0 skipped", 0x5, {0, 0x1002, 0, 0x1002}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TestSet ts(4, 2, {pixels});
        // Overwritten in place, so the set's used_pens pointer sees the new mask without being set
        // again.
        ts.masks[0] = r.mask;
        TestBitmap b(4, 2);
        draw_tile_from_set(&b.bitmap, &ts.set, 0, 0, 0, 0, 0, 0, nullptr, TRANSPARENCY_PEN0);
        EXPECT_EQ(std::vector<uint16_t>({b.at(0, 0), b.at(1, 0), b.at(2, 0), b.at(3, 0)}), r.drawn);
    }
}

TEST_F(Drawing, MissingSetOrColoursDrawNothing) {
    TestSet ts(4, 4, {std::vector<uint8_t>(16, 1)});
    TestBitmap b(8, 8);
    draw_tile_from_set(&b.bitmap, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0);
    ts.set.colour_lookup = nullptr;
    draw_tile_from_set(&b.bitmap, &ts.set, 0, 0, 0, 0, 0, 0, nullptr, 0);
    // A set of no tiles leaves the code nothing to wrap into: a remainder by a count of 0 is
    // undefined in C++.
    TestSet empty(4, 4, {});
    draw_tile_from_set(&b.bitmap, &empty.set, 0, 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(b.all(), TestBitmap(8, 8).all());
}

void model_fill(TestBitmap &b, uint16_t pen, const ClipRect *clip, uint32_t rotation) {
    // Every machine point that maps into the bitmap; the machine's extent covers the bitmap's.
    for (int my = -2; my < 60; my++)
        for (int mx = -2; mx < 60; mx++) {
            int bx, by;
            if (in_clip(clip, mx, my) && to_bitmap(mx, my, rotation, b.bitmap.width, b.bitmap.height, bx, by))
                b.at(bx, by) = pen;
        }
}

TEST_F(Drawing, FillMatchesTheModel) {
    std::mt19937 rng(99);
    for (int n = 0; n < 300; n++) {
        uint32_t rotation = rng() % 8;
        machine_state.screen_rotation = rotation;
        TestBitmap got(23, 17, 0x5555), want(23, 17, 0x5555);
        // As above, an inverted range is possible and must fill nothing.
        ClipRect c{int(rng() % 30) - 4, int(rng() % 30) - 4, int(rng() % 30) - 4, int(rng() % 30) - 4};
        const ClipRect *clip = rng() % 5 ? &c : nullptr;
        // The two bytes of 0x0101 are alike and those of 0x0102 differ, so a fill that worked byte
        // by byte would pass only with the first.
        uint16_t pen = n % 2 ? 0x0101 : 0x0102;
        paint_bitmap_area(&got.bitmap, pen, clip);
        model_fill(want, pen, clip, rotation);
        ASSERT_EQ(got.all(), want.all()) << n;
    }
    // A clip wholly outside fills nothing.
    machine_state.screen_rotation = 0;
    TestBitmap b(8, 8);
    // Its rows overlap the bitmap; only min_x = 9, past the last column 7, keeps it outside.
    ClipRect outside{9, 20, 0, 7};
    paint_bitmap_area(&b.bitmap, 0xabcd, &outside);
    EXPECT_EQ(b.all(), TestBitmap(8, 8).all());
}

TEST_F(Drawing, CopyClipsToTheDestination) {
    TestBitmap source(320, 256);
    // The values wrap at 16 bits, so (256, 204) holds 0 again, but neighbouring pixels still
    // differ and a shifted copy shows.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) source.at(x, y) = uint16_t(y * 320 + x);
    TestBitmap dest(304, 224, 0xeeee);
    // The source overhangs the destination by 8 columns on the left and right and 16 rows at the
    // top and bottom, so all four edges are clipped.
    copy_bitmap(&dest.bitmap, &source.bitmap, -8, -16);
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 304; x++) ASSERT_EQ(dest.at(x, y), source.at(x + 8, y + 16));
    // Margins stay untouched.
    EXPECT_EQ(static_cast<uint16_t *>(dest.bitmap.rows[-1])[0], 0xeeee);
    EXPECT_EQ(static_cast<uint16_t *>(dest.bitmap.rows[0])[304], 0xeeee);

    // The position follows the orientation; the pixels are copied as they are.
    struct Row {
        uint32_t rotation;
        // Where the copy's top left corner should land. A flip counts from the far edge less the
        // picture's own size: x = 2 with width 4 on a bitmap 10 wide gives 4. Under a swap the
        // size stays 4 x 2, because the pixels are not turned.
        int x, y, at_x, at_y;
    } rows[] = {{0, 2, 3, 2, 3}, {ORIENT_SWAP_XY, 2, 3, 3, 2}, {ORIENT_FLIP_X, 2, 3, 10 - 2 - 4, 3},
                {ORIENT_FLIP_Y, 2, 3, 2, 8 - 3 - 2}, {ORIENT_SWAP_XY | ORIENT_FLIP_X, 2, 3, 10 - 3 - 4, 2}};
    TestBitmap small(4, 2);
    // Values 1 to 8, so that no source pixel looks like the empty background.
    for (int i = 0; i < 8; i++) small.at(i % 4, i / 4) = uint16_t(i + 1);
    for (const Row &r : rows) {
        machine_state.screen_rotation = r.rotation;
        TestBitmap d(10, 8), want(10, 8);
        copy_bitmap(&d.bitmap, &small.bitmap, r.x, r.y);
        for (int i = 0; i < 8; i++) want.at(r.at_x + i % 4, r.at_y + i / 4) = uint16_t(i + 1);
        EXPECT_EQ(d.all(), want.all()) << r.rotation;
    }
}

}  // namespace
