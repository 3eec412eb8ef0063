// The graphics viewer: the palette pages, the tile views and the board's sprite view, the
// paging keys, its snapshot, and the palette's usage flags given back byte for byte.
#include "ui_fixture.h"

using namespace ui_fixture;

namespace {

class Viewer : public UiTest {
protected:
    std::vector<uint8_t> usage() const {
        return std::vector<uint8_t>(palette_state.usage_flags, palette_state.usage_flags + palette_state.colour_count);
    }
    // The colours whose usage flag is "in use" (the others show as the transparent pen).
    std::vector<int> shown_colours() const {
        std::vector<int> out;
        for (int c = 0; c < palette_state.colour_count; c++)
            if (palette_state.usage_flags[c] == COLOUR_IN_USE) out.push_back(c);
        return out;
    }
    static std::vector<int> range(int first, int count) {
        std::vector<int> out;
        for (int i = 0; i < count; i++) out.push_back(first + i);
        return out;
    }
    void expect_caption(const char *caption) { EXPECT_TRUE(shows(caption)) << caption; }
};

TEST_F(Viewer, PagesOfThePaletteAndOfEveryTileSet) {
    // Usage flags of the game's own, as the viewer must give them back.
    for (int c = 0; c < palette_state.colour_count; c++) palette_state.usage_flags[c] = uint8_t((c * 7) % 5);
    const std::vector<uint8_t> before = usage();
    audio_out_set_level_db(-3);

    press(KEY_F1 + 3);  // F4: Show Gfx
    check([&] {
        const int h = machine_state.ui_cell_height;
        EXPECT_EQ(text_at(0, 0, 7), "PALETTE");
        EXPECT_EQ(text_at(0, (15 + 3) * h, 3), "  F");  // the heading of the row of colours 0xf0-0xff
        EXPECT_EQ(audio_kit_state.master_volume, 0);
        EXPECT_EQ(shown_colours(), range(0, 256));
        // The block of colour 0x25 in its own pen, at row 2 and column 5 of the grid.
        const int c = machine_state.ui_cell_width, w = 4 * c / 3;
        EXPECT_EQ(pixel(8 + 3 * c + w * 5 + 1, 16 + (2 + 3) * h + 1), machine_state.pen_of_colour[0x25]);
    });
    press(KEY_PGUP);  // nothing before page 0
    press(KEY_PGDN);
    check([&] {
        EXPECT_EQ(text_at(0, (15 + 3) * machine_state.ui_cell_height, 3), " 1F");
        EXPECT_EQ(shown_colours(), range(256, 256));
    });
    press(KEY_LEFT);  // nothing before the palette
    press(KEY_RIGHT);
    check([&] {
        expect_caption("GFXSET 0 COLOR  0 CODE 0-3F");
        EXPECT_EQ(shown_colours(), range(0, 16));
    });
    press(KEY_UP, 2);
    check([&] {
        expect_caption("GFXSET 0 COLOR  2 CODE 0-3F");
        EXPECT_EQ(shown_colours(), range(32, 16));
        // Tile 1 at the grid's second place, below the caption, in colour code 2's pens.
        const TileSet *set = machine_state.tile_sets[0];
        const int ch = machine_state.ui_cell_height;
        const uint8_t value = set->pixels[1 * set->tile_pitch + 2 * set->row_pitch + 3];
        EXPECT_EQ(pixel(8 + 8 + 3, 16 + ch + 2), set->colour_lookup[2 * 16 + value]);
    });
    press(KEY_RIGHT);
    check([&] {
        expect_caption("GFXSET 1 COLOR  2 CODE 0-F");
        // Set 1's colour table starts at entry 256, which names colours 256 and up.
        EXPECT_EQ(shown_colours(), range(256 + 32, 16));
    });
    press(KEY_UP, 20);  // set 1 has 16 colour codes
    check([&] { expect_caption("GFXSET 1 COLOR  F CODE 0-F"); });
    press(KEY_DOWN, 14);
    press(KEY_RIGHT);
    check([&] {
        // The board's sprites: the colours of the code from colour x 16, all others transparent.
        expect_caption("GFXSET 2 COLOR  1 CODE 0-F");
        EXPECT_EQ(shown_colours(), range(16, 16));
        // Through the board's drawer, whole, upright, within the interface area, a pixel
        // below the caption's row.
        EXPECT_GE(call_count("draw_zoomed_tile_16bit 0 colour 1 at 8,25 flips 00 size 16x16 unshrunk clip 8-311,16-239"), 1);
        EXPECT_GE(call_count("draw_zoomed_tile_16bit 15 colour 1 at 248,25 flips 00 size 16x16 unshrunk clip 8-311,16-239"), 1);
    });
    press(KEY_RIGHT);  // no set 3
    press({KEY_PGDN, KEY_LSHIFT});
    check([&] { expect_caption("GFXSET 2 COLOR  1 CODE 1-F"); });
    press({KEY_PGDN, KEY_LCTRL});  // a row of 19 would pass the last tile
    press({KEY_PGUP, KEY_LCTRL});
    check([&] { expect_caption("GFXSET 2 COLOR  1 CODE 0-F"); });
    press(KEY_F1 + 11);  // a snapshot of the viewer's picture
    press(KEY_ESC);
    run();

    EXPECT_EQ(usage(), before);
    EXPECT_EQ(audio_kit_state.master_volume, 181);
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> rgb = png_pixels(folder / "screenshots" / "testgame.png", &w, &h);
    ASSERT_EQ(rgb.size(), size_t(304 * 224 * 3));
    // It held the sprite view's caption at the top left: white on black.
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), std::vector<uint8_t>(3, 0));
    int white = 0;
    for (size_t i = 0; i < size_t(304 * 8 * 3); i += 3) white += rgb[i] == 255 && rgb[i + 1] == 255 && rgb[i + 2] == 255;
    EXPECT_GT(white, 50);
}

TEST_F(Viewer, TilesWiderThanTheInterfaceLeaveAnEmptyGrid) {
    machine_state.ui_width = 12;  // narrower than a 16 x 16 tile: no column
    press(KEY_F1 + 3), press(KEY_RIGHT, 2);
    check([&] { expect_caption("GFXSET 1 COLOR  0 CODE 0-0"); });
    press(KEY_PGDN), press({KEY_PGDN, KEY_LCTRL}), press({KEY_PGUP, KEY_LCTRL}), press(KEY_UP);
    check([&] { expect_caption("GFXSET 1 COLOR  1 CODE 0-0"); });
    press(KEY_F1 + 3);
    EXPECT_EQ(run(), 0);
}

TEST_F(Viewer, PictureOfThePalette) {
    press(KEY_F1 + 3);
    check([&] { expect_golden("viewer"); });
    press(KEY_ESC);
    run();
}

}  // namespace
