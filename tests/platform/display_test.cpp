// The display output: modes, placement of the visible area, rotation, scaling, line
// writers, bitmaps and pens, checked on the simulated 240 x 320 screen.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "handheld/device.h"
#include "handheld/framebuffer.h"
#include "handheld/gx.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "settings/settings.h"
#include "support/doubles.h"

// Exercises the display output from opening a mode to the pixels on a simulated portrait screen.
// SetUp installs a 320 x 224 machine whose visible part is 304 x 224. A test chooses settings,
// calls open, which picks the mode, then start_screen, which makes the bitmap and fixes the
// layout, and after that blit_screen copies the bitmap to the screen. The tests read results from
// shared globals such as display_layout and display_palette, or from the screen memory through
// physical. TearDown frees the pens and the current bitmap before those globals are cleared.
class DisplayOutput : public ::testing::Test {
protected:
    MachineSetup setup{};
    uint16_t font_colours[4] = {};
    TileSet font{};

    void SetUp() override {
        handheld_start();
        // The coordinates expected below are worked out for this screen size, so another size ends
        // the test here.
        ASSERT_EQ(handheld_screen.width, 240);
        ASSERT_EQ(handheld_screen.height, 320);
        frame_buffer_state.available = 1;
        game_settings = GameSettings{};
        game_settings.orientation = 2;  // no rotation
        setup.frame_rate = 60.0f;
        setup.bitmap_width = 320;
        setup.bitmap_height = 224;
        setup.visible_rect = {8, 311, 0, 223};  // 304 x 224
        current_setup = &setup;
        machine_state = MachineState{};
        machine_state.setup = &setup;
        font.colour_lookup = font_colours;
        machine_state.ui_font = &font;
        performance_frequency = 1000000;
        display_layout.line_writer = nullptr;
        display_layout.feedback_frames = 0;
    }
    void TearDown() override {
        release_pens();
        // The bitmap is reachable only through machine_state, so it has to be released before that
        // is overwritten.
        release_bitmap(machine_state.screen);
        machine_state = MachineState{};
        current_setup = nullptr;
        if (gx_state.display_open) GXCloseDisplay();
    }
    void open(int force = 0) { open_display_output(nullptr, force); }
    // Opens the screen; the bitmap's pixel (x, y) holds x + 1000 * y unless told otherwise.
    ScreenBitmap *start_screen(bool numbered = true) {
        ScreenBitmap *b = screen_setup(setup.bitmap_width, setup.bitmap_height, 16, setup.video_flags);
        // pixel() goes through machine_state.screen, so the pointer must be set before the fill
        // below. The values wrap at 16 bits: (311, 223) gives 223311, stored as 26703.
        machine_state.screen = b;
        if (b && numbered)
            for (int y = 0; y < b->height; y++)
                for (int x = 0; x < b->width; x++) pixel(x, y) = static_cast<uint16_t>(x + 1000 * y);
        return b;
    }
    uint16_t &pixel(int x, int y) { return static_cast<uint16_t *>(machine_state.screen->rows[y])[x]; }
    // The position is on the panel as it is built, with no rotation applied. The pitch counts
    // 16-bit pixels here, not bytes.
    uint16_t physical(int x, int y) { return handheld_screen.pixels[y * handheld_screen.pitch + x]; }
};

TEST_F(DisplayOutput, ModesFollowForceVideoAndTheFrameBuffer) {
    struct Row {
        int force, available, mode;
    } rows[] = {{0, 1, DISPLAY_RAW_FRAMEBUFFER}, {2, 1, DISPLAY_GAPI}, {1, 1, DISPLAY_DIRECT_LCD},
                {0, 0, DISPLAY_GAPI},            {1, 0, DISPLAY_GAPI}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "force " << r.force << " available " << r.available);
        frame_buffer_state.available = r.available;
        // The counter runs on across rows, so the difference is what counts: one escape per
        // opening, and none when GAPI is forced with 2.
        int escapes = frame_buffer_state.escapes;
        gx_state.display_open = 0;
        open(r.force);
        EXPECT_EQ(display_mode, r.mode);
        EXPECT_EQ(frame_buffer_state.escapes - escapes, r.force == 2 ? 0 : 1);
        EXPECT_EQ(gx_state.display_open, r.mode == DISPLAY_GAPI ? 1 : 0);
        if (r.mode == DISPLAY_GAPI) {
            // The pitch is in bytes: 240 pixels of two bytes each.
            EXPECT_EQ(display_geometry.gapi_properties.cbyPitch, 480);
        }
        if (r.mode == DISPLAY_DIRECT_LCD) {
            // The registers as the controller came up, then as the half-resolution mode wants them.
            uint32_t before[3] = {saved_lcd_registers[0], saved_lcd_registers[1], saved_lcd_registers[2]};
            EXPECT_EQ(before[1], 0x80000000u);
            EXPECT_EQ(before[2], 0x03200000u);
            EXPECT_EQ(handheld_lcd_register(0x154), 0x00005a5au);
            EXPECT_EQ(handheld_lcd_register(0x040), 0xa0000000u);
            EXPECT_EQ(handheld_lcd_register(0x0c0), 0x07400000u);
            // The register's top ten bits keep their earlier value; the low 22 are replaced.
            EXPECT_EQ(handheld_lcd_register(0x000), (before[0] & 0xffc00000u) | 0x0007793fu);
            EXPECT_EQ(frame_buffer_base + LCD_CONTROLLER_OFFSET,
                      reinterpret_cast<uint8_t *>(handheld_screen.pixels) + HANDHELD_LCD_REGISTERS);
        }
    }
}

TEST_F(DisplayOutput, VisibleAreaIsScaledAndCentredPerSetting) {
    // Keeping the aspect, 224 * 240 / 304 = 176.8 gives 176 lines, and (320 - 176) / 2 = 72
    // centres them. Rotated, 224 * 320 / 304 = 235.8 gives 235. Unscaled portrait cannot show 304
    // columns, so 32 are cut from each side and the source starts at 8 + 32 = 40.
    struct Row {
        int orientation, scaling;
        int screen_w, screen_h, dest_w, dest_h, dest_x, dest_y, source_x, source_y;
    } rows[] = {
        {2, 0, 240, 320, 240, 176, 0, 72, 8, 0},   // keep aspect, portrait
        {0, 0, 320, 240, 320, 235, 0, 2, 8, 0},    // keep aspect, rotated
        {2, 1, 240, 320, 240, 224, 0, 48, 40, 0},  // unscaled: the middle 240 columns
        {3, 1, 320, 240, 304, 224, 8, 8, 8, 0},
        {2, 2, 240, 320, 240, 320, 0, 0, 8, 0},  // stretched
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "orientation " << r.orientation << " scaling " << r.scaling);
        game_settings.orientation = r.orientation;
        game_settings.scaling = r.scaling;
        open(0);
        // The previous row's bitmap is released before start_screen replaces the only pointer to
        // it.
        release_bitmap(machine_state.screen);
        ASSERT_TRUE(start_screen(false));
        const VisibleLayout &l = display_layout;
        EXPECT_EQ(display_geometry.screen_width, r.screen_w);
        EXPECT_EQ(display_geometry.screen_height, r.screen_h);
        EXPECT_EQ(l.dest_width, r.dest_w);
        EXPECT_EQ(l.dest_height, r.dest_h);
        EXPECT_EQ(l.dest_x, r.dest_x);
        EXPECT_EQ(l.dest_y, r.dest_y);
        EXPECT_EQ(l.source_x, r.source_x);
        EXPECT_EQ(l.source_y, r.source_y);
        EXPECT_EQ((std::array<int, 4>{machine_state.ui_left, machine_state.ui_top, machine_state.ui_width,
                                      machine_state.ui_height}),
                  (std::array<int, 4>{r.source_x, r.source_y, 304, 224 - r.source_y}));
    }
}

TEST_F(DisplayOutput, BlitMapsLogicalPixelsThroughTheRotation) {
    // Unscaled 304 x 224 on the rotated 320 x 240 screen starts at logical (8, 8).
    struct Row {
        int orientation;
        int lx, ly;      // logical screen pixel
        int px, py;      // where it lies on the portrait panel
    } rows[] = {
        {3, 8, 8, 8, 319 - 8},          // clockwise: logical column 0 is the bottom row
        {3, 8 + 303, 8, 8, 319 - 311},  // the line's last pixel
        {3, 8, 8 + 223, 231, 311},
        {4, 8, 8, 239 - 8, 8},          // counter-clockwise: logical column 0 is the top row
        {4, 8 + 303, 8 + 223, 239 - 231, 311},
    };
    game_settings.scaling = 1;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "orientation " << r.orientation << " at " << r.lx << "," << r.ly);
        game_settings.orientation = r.orientation;
        open(0);
        release_bitmap(machine_state.screen);
        ASSERT_TRUE(start_screen());
        blit_screen();
        // The first 8 is the left edge of the visible area in the bitmap; the subtracted 8s are
        // the picture's place on the screen. Logical (311, 8) is thus bitmap pixel (311, 0), the
        // last visible one on its line.
        int sx = 8 + r.lx - 8, sy = r.ly - 8;
        EXPECT_EQ(physical(r.px, r.py), static_cast<uint16_t>(sx + 1000 * sy));
    }
}

TEST_F(DisplayOutput, StretchedLineTakesTheSourceSequenceAndPensInGapi) {
    game_settings.scaling = 2;
    setup.video_flags = VIDEO_DYNAMIC_PALETTE;
    open(2);
    ASSERT_TRUE(start_screen(false));
    ASSERT_EQ(prepare_pens(4, nullptr, nullptr, 1), 0);
    // Pens 2..5 are colours; each bitmap column shows pen 2 + (x % 4).
    for (int x = 0; x < 320; x++) pixel(x, 0) = static_cast<uint16_t>(2 + x % 4);
    const uint8_t rgb[4][3] = {{0xf8, 0, 0}, {0, 0xfc, 0}, {0, 0, 0xf8}, {0xff, 0xff, 0xff}};
    // pen_rgb holds three bytes per pen, so pen 2 starts at byte 6. Pens 0 and 1 belong to the
    // interface and are left alone.
    for (int i = 0; i < 4; i++) std::memcpy(display_palette.pen_rgb + 3 * (2 + i), rgb[i], 3);
    upload_changed_pens();
    const uint16_t colour[4] = {0xf800, 0x07e0, 0x001f, 0xffff};
    int draws = gx_state.draws;
    blit_screen();
    EXPECT_EQ(gx_state.draws, draws + 1);
    EXPECT_FALSE(gx_state.drawing);
    // 304 columns onto 240: steps of 304/240; the last pixel is trunc(t(238)) + 1 = 302.
    const int source_columns[][2] = {{0, 0}, {1, 1}, {4, 4}, {5, 6}, {239, 302}};
    // The listed columns fit trunc(t(x - 1)) + 1 after the first pixel. Column 4 gives trunc(3.8)
    // + 1 = 4, where plain truncation of 4 * 304 / 240 would give 5. The 8 added in the check is
    // the visible area's left edge: column 239 reads bitmap column 310, whose colour index is 310
    // % 4 = 2.
    for (const auto &c : source_columns) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(physical(c[0], 0), colour[(8 + c[1]) % 4]);
    }
}

TEST_F(DisplayOutput, AlternateLinesTakeTurnsAndFeedbackFillsOneFrame) {
    game_settings.scaling = 1;
    game_settings.fx = 2;
    // Odd and even numbers of lines alike: each frame refreshes the half the last one skipped.
    for (int last_line : {223, 222}) {
        SCOPED_TRACE(last_line + 1);
        setup.visible_rect = {8, 311, 0, last_line};
        open(0);
        ASSERT_TRUE(start_screen());
        const int top = display_layout.dest_y;
        std::memset(handheld_screen.pixels, 0, 240 * 320 * 2);
        blit_screen();
        // The test does not fix which half comes first; it notes it and compares from there. The
        // numbered bitmap has 40 and 1040 at the two top lines, so non-zero means drawn on the
        // cleared screen.
        const bool first_line_drawn = physical(0, top) != 0;
        EXPECT_NE(physical(0, top + 1) != 0, first_line_drawn);
        EXPECT_NE(physical(0, top + last_line) != 0, physical(0, top + last_line - 1) != 0);
        for (int frame = 0; frame < 2; frame++) {
            std::memset(handheld_screen.pixels, 0, 240 * 320 * 2);
            blit_screen();
            EXPECT_EQ(physical(0, top) != 0, frame == 0 ? !first_line_drawn : first_line_drawn);
            EXPECT_EQ(physical(0, top + 1) != 0, frame == 0 ? first_line_drawn : !first_line_drawn);
        }
        // Only the first pass frees its bitmap; the second one is still needed for the feedback
        // check and is left to TearDown.
        if (last_line == 223) {
            release_bitmap(machine_state.screen);
            machine_state.screen = nullptr;
        }
    }
    const int top = display_layout.dest_y;

    display_layout.feedback_frames = 1;
    display_layout.feedback_colour = 0x1234;
    blit_screen();
    EXPECT_EQ(physical(0, top), 0x1234);
    // The colour reaches the last of the 223 lines, so a feedback frame fills both halves, while
    // the line above the picture stays black.
    EXPECT_EQ(physical(239, top + 222), 0x1234);
    EXPECT_EQ(physical(0, top - 1), 0);
    EXPECT_EQ(display_layout.feedback_frames, 0);
    blit_screen();
    // An ordinary frame redraws only one half, so just one of the two top lines is sure to have
    // lost the feedback colour.
    EXPECT_TRUE(physical(0, top) != 0x1234 || physical(0, top + 1) != 0x1234);
}

TEST_F(DisplayOutput, PaddedBitmapHasMarginsAndWipeRequestsARedraw) {
    ScreenBitmap *b = make_padded_bitmap(304, 224, 16);
    ASSERT_TRUE(b);
    uint16_t *storage = static_cast<uint16_t *>(b->storage);
    // A margin of 16 on each side makes rows 304 + 32 = 336 pixels apart. Row indices run from -16
    // to 239, so row 239 is storage row 255, and each row pointer already skips the left margin.
    EXPECT_EQ(static_cast<uint16_t *>(b->rows[1]) - static_cast<uint16_t *>(b->rows[0]), 336);
    EXPECT_EQ(b->rows[-16], storage + 16);
    EXPECT_EQ(b->rows[224 + 15], storage + 255 * 336 + 16);
    static_cast<uint16_t *>(b->rows[0])[303] = 7;
    machine_state.screen = b;
    full_refresh_request = 0;
    wipe_bitmap(b);
    EXPECT_EQ(static_cast<uint16_t *>(b->rows[0])[303], 0);
    EXPECT_EQ(full_refresh_request, 1);

    machine_state.screen_rotation = ORIENT_SWAP_XY;
    ScreenBitmap *swapped = make_padded_bitmap(304, 224, 12);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->width, 224);
    EXPECT_EQ(swapped->height, 304);
    EXPECT_EQ(swapped->depth, 8);
    // This bitmap was never put in machine_state, so TearDown would not free it.
    release_bitmap(swapped);
}

TEST_F(DisplayOutput, PensAreCorrectedExceptTheInterfaceWhite) {
    open(0);
    ASSERT_TRUE(start_screen(false));
    const uint8_t palette[2][3] = {{255, 255, 255}, {0x80, 0x40, 0x20}};
    uint16_t pen_of_colour[2] = {};
    ASSERT_EQ(prepare_pens(2, &palette[0][0], pen_of_colour, 1), 0);
    EXPECT_EQ(display_palette.pen_count, 4);
    // Two colours added to the interface's two pens make four. White, the first palette entry,
    // gets pen 3 and the other colour pen 2, so callers must go through pen_of_colour and not
    // assume palette order.
    EXPECT_EQ(pen_of_colour[0], 3);
    EXPECT_EQ(pen_of_colour[1], 2);
    EXPECT_EQ(font_colours[0], 0);
    EXPECT_EQ(font_colours[1], 1);
    EXPECT_EQ(font_colours[2], 1);

    upload_changed_pens();
    EXPECT_EQ(display_palette.pen_table[3], 0xffffffffu);
    // 0x80 gives 0x8000, 0x40 gives 0x0200 and 0x20 gives 0x0004, together 0x8204, held in both
    // halves of the entry.
    EXPECT_EQ(display_palette.pen_table[2], 0x82048204u);  // (0x80, 0x40, 0x20) as RGB565 twice
    EXPECT_EQ(display_palette.pen_table[1], 0xffffffffu);

    // Paused at half brightness: colours darken, the interface's white stays.
    display_brightness = 50;
    pause_dim = 0.65f;
    display_colours_changed();
    upload_changed_pens();
    // 255 * 50 * 0.65 * 0.01 + 0.5 = 83
    EXPECT_EQ(display_palette.gamma_table[255], 83);
    // With 83 in the three channels the pen becomes 0x5000 + 0x0280 + 0x000a = 0x528a. Pen 3 was
    // the game's own white, so it darkens although pen 1, also white, does not.
    EXPECT_EQ(display_palette.pen_table[3] & 0xffff, ((83 & 0xf8) << 8) | ((83 & 0xfc) << 3) | (83 >> 3));
    EXPECT_EQ(display_palette.pen_table[1], 0xffffffffu);
    // SetUp does not touch these two globals, so they are put back here for the tests that follow.
    display_brightness = 100;
    pause_dim = 1.0f;
}
