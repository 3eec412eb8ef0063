// The palette: start-up colours and tables, colour changes into the pen cache, remapping.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/driver.h"
#include "video/palette.h"
#include "platform/display.h"
#include "support/doubles.h"
#include "ui/ui.h"

namespace {

// Three bytes per pen: pen 5 starts at byte 15.
const uint8_t *cache_rgb(int pen) { return display_palette.pen_rgb + pen * 3; }
void expect_rgb(const uint8_t *p, int r, int g, int b) {
    EXPECT_EQ(p[0], r);
    EXPECT_EQ(p[1], g);
    EXPECT_EQ(p[2], b);
}

class Palette : public ::testing::Test {
protected:
    MachineSetup setup{};
    void SetUp() override {
        reset_doubles();
        setup.colour_count = 16;
        // More table entries than colours, so the table goes round: colour 3 is at entries 3, 19
        // and 35.
        setup.colour_lookup_size = 40;
        setup.video_flags = VIDEO_DYNAMIC_PALETTE;
        machine_state.setup = &setup;
    }
    // This also runs after Failures has already called release_palette, so releasing twice must be
    // harmless. The setup pointer is cleared because the fixture it points into is about to be
    // destroyed.
    void TearDown() override {
        release_palette();
        release_pens();
        machine_state.setup = nullptr;
    }
    void open() {
        ASSERT_EQ(start_palette(), 0);
        ASSERT_EQ(init_palette(), 0);
    }
    // Wipes the marks left so far, so that a later count covers only what the test does next.
    void clear_dirty() {
        for (int p = 0; p < display_palette.pen_count; p++) display_palette.pen_dirty[p] = 0;
        display_palette.palette_dirty = 0;
    }
    int dirty_pens() {
        int n = 0;
        for (int p = 0; p < display_palette.pen_count; p++) n += display_palette.pen_dirty[p] != 0;
        return n;
    }
};

TEST_F(Palette, StartsWithPrimaryColoursOnTheirOwnPens) {
    open();
    const PaletteState &p = palette_state;
    EXPECT_EQ(p.palette_mode, 2);
    // Only the low three bits of the number choose the channels: 5 is binary 101 and lights two of
    // them, while 8 has none of the three and is black.
    expect_rgb(machine_state.game_palette_rgb + 5 * 3, 255, 0, 255);
    expect_rgb(machine_state.game_palette_rgb + 8 * 3, 0, 0, 0);
    for (int k = 0; k < 16; k++) {
        // The first two entries of pen_list are black pens apart from the colours, the second
        // being the transparent one, so colour k owns entry k + 2.
        EXPECT_EQ(machine_state.pen_of_colour[k], p.pen_list[k + 2]);
        const uint8_t *own = machine_state.game_palette_rgb + k * 3;
        expect_rgb(cache_rgb(machine_state.pen_of_colour[k]), own[0], own[1], own[2]);
        EXPECT_EQ(p.usage_flags[k], 3);
        EXPECT_EQ(p.previous_usage_flags[k], 0);
    }
    expect_rgb(cache_rgb(p.pen_list[0]), 0, 0, 0);
    expect_rgb(cache_rgb(p.pen_list[1]), 0, 0, 0);
    EXPECT_EQ(p.transparent_pen, p.pen_list[1]);
    // The table repeats the colours past their count.
    for (int j = 0; j < 40; j++) {
        // The raw table holds colour numbers and colour_lookup the pens of those colours. Entry 39
        // names colour 7.
        EXPECT_EQ(machine_state.raw_colour_lookup[j], j % 16);
        EXPECT_EQ(machine_state.colour_lookup[j], machine_state.pen_of_colour[j % 16]);
    }
    EXPECT_EQ(display_palette.dynamic_palette, 1);
}

TEST_F(Palette, ColourChangesReachOnlyTheirPen) {
    open();
    clear_dirty();
    // Setting a colour to what it already is touches nothing.
    set_color_own_pen_mode(5, 255, 0, 255);
    EXPECT_EQ(dirty_pens(), 0);
    EXPECT_EQ(display_palette.palette_dirty, 0);

    set_color_own_pen_mode(0, 10, 20, 30);
    const int pen = palette_state.pen_list[2];
    EXPECT_EQ(dirty_pens(), 1);
    EXPECT_EQ(display_palette.pen_dirty[pen], 1u);
    EXPECT_EQ(display_palette.palette_dirty, 1);
    expect_rgb(cache_rgb(pen), 10, 20, 30);
    expect_rgb(machine_state.game_palette_rgb, 10, 20, 30);
    // The pen itself never moves.
    EXPECT_EQ(machine_state.pen_of_colour[0], pen);

    // Colours outside the palette are ignored.
    clear_dirty();
    // With 16 colours the valid numbers are 0 to 15, so 16 and -1 lie just outside either end.
    set_color_own_pen_mode(16, 1, 2, 3);
    set_color_own_pen_mode(-1, 1, 2, 3);
    EXPECT_EQ(dirty_pens(), 0);
}

TEST_F(Palette, WithoutTheDynamicBitTheCacheIsLeftAlone) {
    // Must come before open(), as SetUp has already set the dynamic bit.
    setup.video_flags = 0;
    open();
    clear_dirty();
    set_color_own_pen_mode(3, 1, 2, 3);
    EXPECT_EQ(dirty_pens(), 0);
    // Colour 3 starts at byte 9. The game's palette takes the change even though no pen is marked.
    expect_rgb(machine_state.game_palette_rgb + 9, 1, 2, 3);
}

TEST_F(Palette, MachineBuildsItsPaletteAndTable) {
    static uint8_t proms[4] = {0x12, 0x34, 0x56, 0x78};
    // Static, because a lambda that captures nothing can still write to it.
    static const uint8_t *seen_proms;
    machine_state.region_base[2] = proms;
    machine_state.region_size[2] = sizeof proms;
    machine_state.region_kind[2] = 0x91;
    setup.build_palette = [](uint8_t *rgb, uint16_t *raw, const uint8_t *colour_proms) {
        seen_proms = colour_proms;
        rgb[0] = 0x40;
        raw[1] = 7;
        raw[2] = 16;  // out of range: kept as it was, with a message
    };
    open();
    EXPECT_EQ(seen_proms, proms);
    // The callback sets only the first byte. Green and blue keep the 0 of the start-up colour,
    // which shows that the defaults are filled in before the callback runs.
    expect_rgb(cache_rgb(machine_state.pen_of_colour[0]), 0x40, 0, 0);
    EXPECT_EQ(machine_state.colour_lookup[1], machine_state.pen_of_colour[7]);
    EXPECT_EQ(machine_state.colour_lookup[2], 0);
    EXPECT_STREQ(popup_text, "colortable[2] (=16) out of range (total_colors = 16)");
    // TearDown does not touch the region tables, so the entry is cleared here to keep it from
    // later tests.
    machine_state.region_base[2] = nullptr;
    machine_state.region_size[2] = 0;
    machine_state.region_kind[2] = 0;
}

TEST_F(Palette, TransparentBitRemapsAColourAndBack) {
    open();
    PaletteState &p = palette_state;
    // The previous flags start at 0 and would all count as changed. Copying the current ones over
    // makes the first refresh find nothing to do and return null.
    for (int k = 0; k < 16; k++) p.previous_usage_flags[k] = p.usage_flags[k];
    EXPECT_EQ(refresh_pens_own_pen_mode(), nullptr);

    p.usage_flags[3] |= COLOUR_SHOW_TRANSPARENT;
    p.usage_flags[4] = COLOUR_SHOW_TRANSPARENT;  // not in use: its pen moves, unreported
    uint8_t *remapped = refresh_pens_own_pen_mode();
    ASSERT_NE(remapped, nullptr);
    // One byte per colour, set only for colour 3, which was in use when its pen changed.
    for (int k = 0; k < 16; k++) EXPECT_EQ(remapped[k], k == 3 ? 1 : 0) << k;
    for (int j : {3, 19, 35}) EXPECT_EQ(machine_state.colour_lookup[j], p.transparent_pen);
    // Entry 20 is colour 4 (20 - 16), moved to the transparent pen although it was not reported.
    EXPECT_EQ(machine_state.colour_lookup[20], p.transparent_pen);
    EXPECT_EQ(machine_state.colour_lookup[5], p.pen_list[7]);

    p.usage_flags[3] &= uint8_t(~COLOUR_SHOW_TRANSPARENT);
    ASSERT_NE(refresh_pens_own_pen_mode(), nullptr);
    EXPECT_EQ(machine_state.colour_lookup[19], p.pen_list[5]);
    // Null again, because the refresh itself brought the previous flags up to date; the test did
    // not.
    EXPECT_EQ(refresh_pens_own_pen_mode(), nullptr);
}

TEST_F(Palette, Failures) {
    // Pens are 16-bit: more colours than they can name cannot start.
    setup.colour_count = 65533;
    EXPECT_EQ(start_palette(), 1);
    // A failed start must leave no palette or table behind, and the next start on the same state
    // must succeed.
    EXPECT_EQ(machine_state.game_palette_rgb, nullptr);
    EXPECT_EQ(machine_state.colour_lookup, nullptr);
    setup.colour_count = 16;
    ASSERT_EQ(start_palette(), 0);
    doubles.pens_fail = true;
    EXPECT_EQ(init_palette(), 1);
    // Here start_palette has succeeded and init_palette has not, so the release has to cope with a
    // palette that is only partly set up.
    release_palette();
    EXPECT_EQ(machine_state.pen_of_colour, nullptr);
    EXPECT_EQ(palette_state.pen_list, nullptr);
}

}  // namespace
