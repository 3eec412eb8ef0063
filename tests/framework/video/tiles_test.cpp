// Tile decoding: planes, rows and columns, pen masks, orientation, the user-interface font.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "machine/driver.h"
#include "video/tiles.h"
#include "ui/uifont.h"

namespace {

// Checks the tile decoder and the user-interface font built on it. The tests describe a bit
// layout, decode bytes through it and compare pixels, pitches and pen masks with values worked out
// by hand or with a second decoding. Orientation comes from the global
// machine_state.screen_rotation at the time of decoding, so it is set just before a decode and put
// back to 0 straight after. Each set is held in a SetPtr, which releases it when the test ends.
struct SetDeleter {
    void operator()(TileSet *s) const { release_tile_set(s); }
};
using SetPtr = std::unique_ptr<TileSet, SetDeleter>;

SetPtr decode(const std::vector<uint8_t> &data, const TileLayout &l, uint32_t rotation = 0) {
    machine_state.screen_rotation = rotation;
    SetPtr s(decode_tile_set(data.data(), &l));
    machine_state.screen_rotation = 0;
    return s;
}

// Packed 4-bit pixels, two per byte, 8 x 8 tiles of 32 bytes: plane k is bit 3 - k of a nibble.
TileLayout packed_layout(int planes_order[4]) {
    TileLayout l{};
    l.tile_width = l.tile_height = 8;
    l.tile_count = 2;
    l.bitplanes = 4;
    // The offsets are in bits and add up: pixel x, y of tile t has plane k at t * 256 + y * 32 + x
    // * 4 + plane_bit[k].
    for (int k = 0; k < 4; k++) l.plane_bit[k] = uint32_t(planes_order[k]);
    for (int x = 0; x < 8; x++) l.column_bit[x] = uint32_t(x * 4);
    for (int y = 0; y < 8; y++) l.row_bit[y] = uint32_t(y * 32);
    l.tile_stride_bits = 256;
    return l;
}

TEST(TileDecode, PlanesRowsColumnsAndTiles) {
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 37 + 11);
    int order[4] = {0, 1, 2, 3};
    SetPtr s = decode(data, packed_layout(order));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tile_count, 2);
    EXPECT_EQ(s->pens_per_colour, 16);
    EXPECT_EQ(s->row_pitch, 8);
    EXPECT_EQ(s->tile_pitch, 64);
    for (int t = 0; t < 2; t++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                uint8_t byte = data[size_t(t * 32 + y * 4 + x / 2)];
                // An even x is the high nibble. Tile 1, pixel 3,2 reads byte 32 + 8 + 1 = 41,
                // which is 0xf8, so pixels[83] must be 8.
                int expected = x % 2 ? byte & 15 : byte >> 4;
                ASSERT_EQ(s->pixels[t * 64 + y * 8 + x], expected) << t << " " << x << "," << y;
            }
}

TEST(TileDecode, FirstPlaneGivesTheTopBitOfThePen) {
    // Planes at {24, 8, 16, 0}: the bit at offset 24 becomes pen bit 3.
    TileLayout l{};
    l.tile_width = l.tile_height = 1;
    l.tile_count = 1;
    l.bitplanes = 4;
    const uint32_t planes[4] = {24, 8, 16, 0};
    for (int k = 0; k < 4; k++) l.plane_bit[k] = planes[k];
    l.tile_stride_bits = 32;
    struct Row {
        // Offsets count from a byte's top bit, so offset 24 is 0x80 of byte 3. The last row sets
        // every bit but the four that are read and must give pen 0.
        std::vector<uint8_t> data;
        int pen;
    } rows[] = {{{0, 0, 0, 0x80}, 8}, {{0, 0x80, 0, 0}, 4}, {{0, 0, 0x80, 0}, 2}, {{0x80, 0, 0, 0}, 1}, {{0x7f, 0x7f, 0x7f, 0x7f}, 0}};
    for (const Row &r : rows) {
        SetPtr s = decode(r.data, l);
        EXPECT_EQ(s->pixels[0], r.pen);
        EXPECT_EQ(s->used_pens[0], 1u << r.pen);
    }
}

TEST(TileDecode, PenMasks) {
    // Tile 0 all zero, tile 1 pens 1-15 only, tile 2 a mix with 0.
    std::vector<uint8_t> data(96, 0);
    // Both nibbles stay in 1 to 15 and the 32 bytes run through all of them, so the mask is
    // 0xfffe, every pen but 0.
    for (int i = 0; i < 32; i++) data[size_t(32 + i)] = uint8_t(((i % 15) + 1) << 4 | ((i + 3) % 15 + 1));
    // One byte gives pens 0 and 5; the tile's other pixels are 0.
    data[64] = 0x05;
    int order[4] = {0, 1, 2, 3};
    TileLayout l = packed_layout(order);
    l.tile_count = 3;
    SetPtr s = decode(data, l);
    EXPECT_EQ(s->used_pens[0], 1u);
    EXPECT_EQ(s->used_pens[1], 0xfffeu);
    EXPECT_EQ(s->used_pens[2], (1u << 0) | (1u << 5));
    // Eight planes: 256 pens, no masks are kept.
    l.bitplanes = 8;
    l.tile_count = 1;
    SetPtr wide = decode(data, l);
    EXPECT_EQ(wide->pens_per_colour, 256);
    EXPECT_EQ(wide->used_pens, nullptr);
}

TEST(TileDecode, SwappedOrientationTransposesEachTile) {
    TileLayout l{};
    l.tile_width = 8;
    l.tile_height = 16;
    l.tile_count = 3;
    l.bitplanes = 2;
    l.plane_bit[0] = 0;
    l.plane_bit[1] = 1;
    for (int x = 0; x < 8; x++) l.column_bit[x] = uint32_t(x * 2);
    for (int y = 0; y < 16; y++) l.row_bit[y] = uint32_t(y * 16);
    // 16 rows of 8 two-bit pixels are 256 bits, so three tiles fill the 96 bytes.
    l.tile_stride_bits = 256;
    std::vector<uint8_t> data(96);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 101 + 7);
    SetPtr plain = decode(data, l);
    // The flips must change nothing here: only the swap alters the decoded tiles, so both
    // rotations are held to the same transposed pixels.
    for (uint32_t rotation : {uint32_t(ORIENT_SWAP_XY), uint32_t(ORIENT_SWAP_XY | ORIENT_FLIP_X | ORIENT_FLIP_Y)}) {
        SetPtr swapped = decode(data, l, rotation);
        ASSERT_EQ(swapped->tile_width, 16);
        ASSERT_EQ(swapped->tile_height, 8);
        for (int t = 0; t < 3; t++) {
            // Transposing moves pixels without changing their pens, so the masks agree.
            EXPECT_EQ(swapped->used_pens[t], plain->used_pens[t]);
            // Column and row change places: swapped pixel 10,3 at 3 * 16 + 10 = 58 is plain pixel
            // 3,10 at 10 * 8 + 3 = 83.
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 16; x++)
                    ASSERT_EQ(swapped->pixels[t * 128 + y * 16 + x], plain->pixels[t * 128 + x * 8 + y]);
        }
    }
}

TEST(TileDecode, LayoutsBeyondTheOffsetTablesAreRefused) {
    std::vector<uint8_t> data(16);
    TileLayout l{};
    l.tile_width = 65;
    l.tile_height = 1;
    l.tile_count = 1;
    l.bitplanes = 1;
    EXPECT_FALSE(decode(data, l));
    // The width goes back within range so that the nine planes alone cause the refusal.
    l.tile_width = 1;
    l.bitplanes = 9;
    EXPECT_FALSE(decode(data, l));
    // An empty set is still a set.
    l.bitplanes = 1;
    l.tile_count = 0;
    EXPECT_TRUE(decode(data, l));
}

TEST(UiFont, LargerCellsRepeatTheGlyphPixels) {
    SetPtr small(decode_ui_font(UiFontLayout::Cell6x8));
    SetPtr wide(decode_ui_font(UiFontLayout::Cell12x8));
    SetPtr tall(decode_ui_font(UiFontLayout::Cell12x16));
    ASSERT_TRUE(small && wide && tall);
    EXPECT_EQ(small->tile_count, 128);
    EXPECT_EQ(small->pens_per_colour, 2);
    EXPECT_EQ(wide->tile_width, 12);
    EXPECT_EQ(wide->tile_height, 8);
    EXPECT_EQ(tall->tile_width, 12);
    EXPECT_EQ(tall->tile_height, 16);
    for (int c = 0; c < 128; c++)
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 12; x++) {
                // Halving x and y finds the source pixel: for glyph 65, tall pixel 7,5 at 12,547
                // comes from small pixel 3,2 at 3,135.
                uint8_t v = small->pixels[c * 48 + (y / 2) * 6 + x / 2];
                ASSERT_EQ(tall->pixels[c * 192 + y * 12 + x], v) << c;
                // The 12 x 8 cell doubles the columns only, so its y is used unhalved and stops at
                // 8.
                if (y < 8) {
                    ASSERT_EQ(wide->pixels[c * 96 + y * 12 + x], small->pixels[c * 48 + y * 6 + x / 2]) << c;
                }
            }
}

TEST(UiFont, EveryPrintableAndMenuGlyphHasItsOwnPicture) {
    SetPtr font(decode_ui_font(UiFontLayout::Cell6x8));
    std::set<std::vector<uint8_t>> seen;
    auto picture = [&](int c) { return std::vector<uint8_t>(font->pixels + c * 48, font->pixels + c * 48 + 48); };
    // A mask of 1 means only pen 0, a blank cell; the glyphs below need 3, both pens.
    EXPECT_EQ(font->used_pens[int(' ')], 1u);
    for (int c = 33; c < 127; c++) {
        EXPECT_EQ(font->used_pens[c], 3u) << char(c);
        // insert reports false for a picture already in the set, so two characters drawn alike
        // fail here.
        EXPECT_TRUE(seen.insert(picture(c)).second) << char(c);
    }
    // These codes go into the same set, so they must differ from the printable characters as well
    // as from each other.
    for (int c : {16, 17, 24, 25, 26, 27}) {
        EXPECT_EQ(font->used_pens[c], 3u) << c;
        EXPECT_TRUE(seen.insert(picture(c)).second) << c;
    }
}

TEST(UiFont, FollowsTheOrientationItIsDecodedIn) {
    SetPtr plain(decode_ui_font(UiFontLayout::Cell12x8));
    machine_state.screen_rotation = ORIENT_SWAP_XY;
    SetPtr swapped(decode_ui_font(UiFontLayout::Cell12x8));
    // Reset before the first assertion, so that a failure cannot leave later tests rotated.
    machine_state.screen_rotation = 0;
    ASSERT_EQ(swapped->tile_width, 8);
    ASSERT_EQ(swapped->tile_height, 12);
    // A glyph has 96 pixels either way round, so both start at 'A' * 96; only the row length
    // differs, 8 against 12.
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(swapped->pixels['A' * 96 + y * 8 + x], plain->pixels['A' * 96 + x * 12 + y]);
}

}  // namespace
