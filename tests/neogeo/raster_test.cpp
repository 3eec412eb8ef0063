// The raster setup's interrupt function: raster interrupts with their bands, the
// frame's last call (F1, animation, the rest of the picture), skipped frames, and
// frames that begin while the 68000 waits.
#include <gtest/gtest.h>

#include "input/input.h"
#include "platform/frame.h"
#include "video_fixture.h"

namespace {

constexpr uint16_t SENTINEL = 0xfff0;

struct Raster : VideoFixture {
    void SetUp() override {
        VideoFixture::SetUp();
        machine_state.setup = current_setup = &neogeo_raster_setup;
        active_cpu = -1;
        frameskip_level = frameskip_position = 0;
        ASSERT_EQ(allocate_input_codes(), 0);
        open();
        call_at(261);  // a whole frame before, as at every frame's start
        fill_screen(SENTINEL);
    }
    void TearDown() override {
        release_input_codes();
        frameskip_level = frameskip_position = 0;
        VideoFixture::TearDown();
    }
    // The call of the frame's vblank slot for that line (1-261).
    static int call_at(int line) {
        cpu_run_state[0].frame_irqs_left = 261 - line;
        return board_line_interrupt();
    }
    // Lines 16-239 that hold the backdrop now.
    static std::vector<int> drawn_lines() {
        std::vector<int> out;
        for (int y = 16; y <= 239; y++)
            if (pixel(100, y) != SENTINEL) out.push_back(y);
        return out;
    }
    static std::vector<int> lines(int first, int last) {
        std::vector<int> out;
        for (int y = first; y <= last; y++) out.push_back(y);
        return out;
    }
};

TEST_F(Raster, NoRasterInterruptsWhileTheyAreOff) {
    raster_irq_state.raster_irq_line = 38;
    for (int line = 1; line <= 260; line++) ASSERT_EQ(call_at(line), 0) << line;
    EXPECT_TRUE(drawn_lines().empty());
    EXPECT_EQ(call_at(261), 1);
    EXPECT_EQ(drawn_lines(), lines(16, 239));
}

TEST_F(Raster, AnInterruptAtLine38DrawsTheBandUpToLine16AndOneAt30DrawsNone) {
    RasterIrqState &r = raster_irq_state;
    r.raster_irq_enabled = 1;
    r.raster_irq_line = 38;
    EXPECT_EQ(call_at(37), 0);
    EXPECT_EQ(call_at(38), 2);
    EXPECT_EQ(r.last_raster_line, 38);
    EXPECT_EQ(drawn_lines(), lines(16, 16));
    EXPECT_EQ(board_video.next_band_line, 17);

    // Repeats every 50 lines after the last one: 88 draws 17-66.
    r.raster_repeat_interval = 50;
    EXPECT_EQ(call_at(87), 0);
    EXPECT_EQ(call_at(88), 2);
    EXPECT_EQ(drawn_lines(), lines(16, 66));
    EXPECT_EQ(call_at(261), 1);
    EXPECT_EQ(drawn_lines(), lines(16, 239));
    EXPECT_EQ(r.last_raster_line, 1000);

    fill_screen(SENTINEL);
    r.raster_irq_line = 30;
    r.raster_repeat_interval = 1000;
    EXPECT_EQ(call_at(30), 2);
    EXPECT_TRUE(drawn_lines().empty());
    EXPECT_EQ(board_video.next_band_line, 9);
    EXPECT_EQ(call_at(261), 1);
    EXPECT_EQ(drawn_lines(), lines(16, 239));
}

TEST_F(Raster, SpritesChangedBetweenBandsShowOnlyBelowTheChange) {
    sprite_tile(1, [](int, int) { return 3; });
    RasterIrqState &r = raster_irq_state;
    r.raster_irq_enabled = 1;
    r.raster_irq_line = 122;  // band 16-100
    sprite(0, 100, 90, 2);
    sprite_tile_entry(0, 0, 1, 1);
    sprite_tile_entry(0, 1, 1, 1);
    EXPECT_EQ(call_at(122), 2);
    sprite_tile_entry(0, 0, 1, 2);
    sprite_tile_entry(0, 1, 1, 2);
    EXPECT_EQ(call_at(261), 1);
    for (int y = 90; y < 122; y++) ASSERT_EQ(colour_at(100, y), (y <= 100 ? 1 : 2) * 16 + 3) << y;
}

TEST_F(Raster, SkippedFramesStillInterruptButDrawNothing) {
    raster_irq_state.raster_irq_enabled = 1;
    raster_irq_state.raster_irq_line = 100;
    frameskip_level = 11;
    frameskip_position = 3;
    EXPECT_EQ(call_at(100), 2);
    EXPECT_EQ(call_at(261), 1);
    EXPECT_TRUE(drawn_lines().empty());
    frameskip_position = 0;  // every level draws position 0
    EXPECT_EQ(call_at(100), 2);
    EXPECT_EQ(drawn_lines(), lines(16, 78));
}

TEST_F(Raster, WithBandDrawingOffTheLastCallDrawsTheWholePicture) {
    raster_irq_state.raster_irq_enabled = 1;
    raster_irq_state.raster_irq_line = 100;
    raster_irq_state.raster_drawing = 0;
    EXPECT_EQ(call_at(100), 2);
    EXPECT_TRUE(drawn_lines().empty());
    EXPECT_EQ(call_at(261), 1);
    EXPECT_EQ(drawn_lines(), lines(16, 239));
}

TEST_F(Raster, F1HeldOverSeveralFramesTogglesBandDrawingOnce) {
    static bool f1_down;
    doubles.key_held = [](int code) { return code == KEY_F1 && f1_down ? code : 0; };
    struct Step { bool down; int drawing; } steps[] = {
        {true, 0}, {true, 0}, {true, 0}, {false, 0}, {true, 1}, {false, 1}, {false, 1},
    };
    for (const Step &s : steps) {
        f1_down = s.down;
        call_at(261);
        EXPECT_EQ(raster_irq_state.raster_drawing, s.drawing);
        EXPECT_EQ(input_codes[KEY_F1].pressed, s.down ? 1 : 0);
    }
    // A code that is not a standard keyboard code never counts as held.
    input_codes[KEY_F1].kind = CODE_HOST_KEYBOARD;
    f1_down = true;
    call_at(261);
    EXPECT_EQ(raster_irq_state.raster_drawing, 1);
}

TEST_F(Raster, AnimationStepsEverySpeedFramesAtTheLastCall) {
    RasterIrqState &r = raster_irq_state;
    r.auto_animation_speed = 2;
    r.auto_animation_counter = 0;
    r.raster_animation_frames = 0;
    std::vector<int> counters;
    for (int f = 0; f < 7; f++) {
        call_at(261);
        counters.push_back(r.auto_animation_counter);
    }
    EXPECT_EQ(counters, (std::vector<int>{0, 0, 1, 1, 2, 2, 3}));
    r.auto_animation_speed = 0;
    call_at(261);
    call_at(261);
    EXPECT_EQ(r.auto_animation_counter, 5);
    EXPECT_EQ(r.auto_animation_frames, 0);  // the normal setup's count is its own
}

// The framework gives a frame that begins while the 68000 waits for a trigger no
// countdown of its own: the calls count on from 262. They are still the frame's
// lines, so its raster interrupt, its frame interrupt and its picture come; a 68000
// that waits for an interrupt is not left waiting for ever.
TEST_F(Raster, AFrameThatBeginsWhileThe68000WaitsKeepsItsInterruptsAndDrawing) {
    raster_irq_state.raster_irq_enabled = 1;
    raster_irq_state.raster_irq_line = 38;
    std::vector<int> raised;
    for (int k = 0; k < 261; k++) {
        cpu_run_state[0].frame_irqs_left = -1 - k;  // lines 262 to 522
        if (board_line_interrupt()) raised.push_back(k + 1);
    }
    EXPECT_EQ(raised, (std::vector<int>{38, 261}));
    EXPECT_EQ(drawn_lines(), lines(16, 239));
}

TEST_F(Raster, TheFrameFinishReloadsAChangedBankAndDrawsNothing) {
    palette_word(7, 0x0f00);
    use_colour_bank1(0, 0);
    board_raster_frame_finish(machine_state.screen, 0);
    EXPECT_EQ(board_video.palette_bank_dirty, 0);
    EXPECT_EQ(machine_state.game_palette_rgb[7 * 3], 0);
    EXPECT_TRUE(drawn_lines().empty());
}

}  // namespace
