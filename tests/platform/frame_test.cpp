// The frame output: which frames are drawn, the frame-rate text, automatic frameskip,
// the throttle and the message pump.
#include <gtest/gtest.h>

#include "machine/driver.h"
#include "handheld/clock.h"
#include "handheld/device.h"
#include "handheld/window.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "platform/frame.h"
#include "platform/keys.h"
#include "input/input.h"
#include "input/inptport.h"
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <cstring>
#include "settings/settings.h"
#include "support/doubles.h"
#include "video/tiles.h"
#include "framework/video/bitmap.h"
#include "ui/ui.h"
#include "ui/uifont.h"

// Puts the emulator's global frame state at known values, calls platform_frame_tick directly and
// reads back what it left in the globals, the bitmap, the message queue and the clock. The base
// fixture starts a test at frameskip level and position 0, with no frame time ahead and no second
// about to end; a test then changes just what it studies before it ticks. The derived fixtures add
// a font and two bitmaps to compare, or device keys fed through main_window_proc. As this state
// outlives a test, their SetUp and TearDown also run the base ones.
class FrameOutput : public ::testing::Test {
protected:
    MachineSetup setup{};
    void SetUp() override {
        handheld_start();
        reset_windows();
        reset_doubles();
        game_settings = GameSettings{};
        setup.frame_rate = 60.0f;
        current_setup = &setup;
        machine_state = MachineState{};
        machine_state.ui_width = 304;
        machine_state.ui_cell_width = 6;
        frameskip_level = frameskip_position = 0;
        show_frame_rate = 0;
        frame_period = 0;
        next_frame_time = 0;
        frames_this_second = frames_last_second = 0;
        next_second_ticks = INT64_MAX;  // no second ends unless a test says so
    }
    // The pointer leads to a member of the fixture, which is destroyed after the test, so it must
    // not stay set.
    void TearDown() override { current_setup = nullptr; }
    int64_t counter() {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        return c.QuadPart;
    }
};

// A 1 in the table skips the frame at that position, so a row adds up to its level. Position 0 is
// drawn at every level; other tests rely on this when they set frameskip_position to 0 to be sure
// of a drawn frame.
TEST(FrameskipTable, EachLevelSkipsThatManyOfTwelveButNeverTheFirst) {
    for (int level = 0; level < 12; level++) {
        int skipped = 0;
        for (int p = 0; p < 12; p++) skipped += frameskip_table[level][p];
        EXPECT_EQ(skipped, level) << "level " << level;
        EXPECT_EQ(frameskip_table[level][0], 0) << "level " << level;
    }
    // These nine leave positions 3, 7 and 11 for the three skips: every fourth frame, not three in
    // a row.
    const int drawn_at_3[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int p : drawn_at_3) EXPECT_EQ(frameskip_table[3][p], 0) << p;
}

// The frame-rate text in the bitmap, compared with the same text drawn where it belongs.
class FrameRateText : public FrameOutput {
protected:
    TestBitmap shown{304, 224}, expected{304, 224};
    TileSet *font = nullptr;
    uint16_t pens[4] = {0, 0xffff, 0xffff, 0};
    void SetUp() override {
        FrameOutput::SetUp();
        font = decode_ui_font(UiFontLayout::Cell6x8);
        ASSERT_NE(font, nullptr);
        font->colour_lookup = pens;
        font->colour_code_count = 2;
        machine_state.ui_font = font;
        machine_state.ui_cell_height = 8;
        machine_state.ui_height = 224;
    }
    void TearDown() override {
        machine_state.ui_font = nullptr;
        machine_state.screen = nullptr;
        release_tile_set(font);
        FrameOutput::TearDown();
    }
    // Ticks once into one bitmap and draws the text directly into the other, both filled with the
    // same value beforehand. Comparing whole bitmaps catches a stray pixel or a shifted column as
    // well as wrong text. The caller must have frameskip_position on a drawn frame, or the tick
    // has nothing to show.
    bool shows(const char *text) {
        shown.pixels.assign(shown.pixels.size(), 0x1234);
        machine_state.screen = &shown.bitmap;
        platform_frame_tick();
        expected.pixels.assign(expected.pixels.size(), 0x1234);
        machine_state.screen = &expected.bitmap;
        const size_t n = std::strlen(text);
        // Cells are 6 pixels wide: the 18 characters of "fskp 2   58/60 fps" take 108, so the text
        // starts at 304 - 108 = 196 and ends at the right edge.
        draw_ui_chars(text, text + n, 304 - int(n) * 6, 0);
        machine_state.screen = nullptr;
        return shown.all() == expected.all();
    }
};

TEST_F(FrameRateText, IsRightAlignedOnTheTopLine) {
    show_frame_rate = 1;
    frameskip_level = 2;
    // The 58 in the text is this count and the 60 is the setup's frame rate. SetUp put the end of
    // the second out of reach, so the tick does not replace the count before drawing it.
    frames_last_second = 58;
    EXPECT_TRUE(shows("fskp 2   58/60 fps"));

    game_settings.frame_skip = 1;
    // The tick in the first call moved the position on; back at 0 the frame is drawn whatever the
    // level.
    frameskip_position = 0;
    EXPECT_TRUE(shows("auto 2   58/60 fps"));
}

TEST_F(FrameOutput, AutomaticFrameskipFollowsTheFramesOfTheLastSecond) {
    game_settings.frame_skip = 1;
    // At 60 frames a second, counts of 50 and 55 raise the level by one, while 56 and 60 lower it
    // by one. The rows with 11 and 0 check that it stops at both ends of the table.
    struct Row {
        int level, counted, after;
    } rows[] = {{0, 50, 1}, {11, 50, 11}, {3, 56, 2}, {0, 56, 0}, {5, 60, 4}, {4, 55, 5}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << " counted " << r.counted);
        frameskip_level = r.level;
        frames_this_second = r.counted - 1;  // the tick counts itself
        // A time already past makes this tick close the second: it stores the count, starts again
        // from 0 and adjusts the level.
        next_second_ticks = 0;
        platform_frame_tick();
        EXPECT_EQ(frames_last_second, r.counted);
        EXPECT_EQ(frames_this_second, 0);
        EXPECT_EQ(frameskip_level, r.after);
        // The next end lies a second ahead; 10 ms are allowed for the time that passes between the
        // tick and this reading of the clock.
        EXPECT_GE(next_second_ticks, static_cast<int64_t>(GetTickCount()) + 990);
    }
    game_settings.frame_skip = 0;
    // With automatic frameskip off, even 11 frames in a second leave the chosen level alone.
    frameskip_level = 4;
    frames_this_second = 10;
    next_second_ticks = 0;
    platform_frame_tick();
    EXPECT_EQ(frameskip_level, 4);
}

TEST_F(FrameOutput, OnlyDrawnFramesWaitForTheirTime) {
    // Counter values are taken as millionths of a second here, so a period of 16667 is one frame
    // at 60 a second.
    performance_frequency = 1000000;
    frame_period = 16667;
    // Level 1 skips position 11.
    frameskip_level = 1;
    frameskip_position = 11;
    // Half a second ahead is long enough to tell a tick that waited from one that returned at
    // once.
    const int64_t due = counter() + 500000;
    next_frame_time = due;
    platform_frame_tick();
    EXPECT_LT(counter(), due);
    EXPECT_EQ(frameskip_position, 0);
    const int64_t period_end = next_frame_time;
    // due - 500000 is the counter as read before the tick, so the skipped frame's next time is at
    // least one period after that, though it did not wait.
    EXPECT_GE(period_end, due - 500000 + 16667);

    next_frame_time = due;
    // The position wrapped from 11 to 0, which is drawn, so the same due time now makes the tick
    // wait.
    platform_frame_tick();
    EXPECT_GE(counter(), due);
    EXPECT_LT(counter(), due + 1000);  // the wait sleeps through most of it, but not past it
    // The next period starts at this frame's time, whatever the wait overshot.
    EXPECT_EQ(next_frame_time, due + 16667);
    EXPECT_EQ(frameskip_position, 1);

    // A late frame starts the next period when it ends: no burst of frames to catch up.
    next_frame_time = counter() - 100000;
    platform_frame_tick();
    // Counted from the old due time, the next one would still be 100000 - 16667 = 83333 in the
    // past. It must lie a period after the tick instead, with 1000 counts allowed for reaching
    // this line.
    EXPECT_GE(next_frame_time, counter() - 1000 + 16667);
}

TEST_F(FrameOutput, OneMessageIsTakenPerFrameAndQuitIsDropped) {
    PostQuitMessage(0);
    PostMessageW(nullptr, WM_USER, 0, 0);
    platform_frame_tick();
    MSG msg;
    // PM_NOREMOVE only looks, so WM_USER stays queued for the second tick to take.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    platform_frame_tick();
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(FrameOutput, CloseToTheMainWindowEndsTheRunFromThatFrameOn) {
    close_requested = 0;
    // Windows of this test only: a real emulator may run beside it.
    ::setenv("HANDHELD_WINDOWS", ("frame-test-" + std::to_string(::getpid())).c_str(), 1);
    WNDCLASSW wc{};
    wc.lpfnWndProc = main_window_proc;
    wc.lpszClassName = L"TORVEL";
    RegisterClassW(&wc);
    main_window = CreateWindowExW(0, L"TORVEL", L"TORVEL", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(main_window, nullptr);
    // This message is queued ahead of the close, so the first tick has something else to take and
    // must still return 0.
    PostMessageW(main_window, WM_USER, 0, 0);
    PostMessageW(main_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(platform_frame_tick(), 0);  // one message a frame: the close comes next
    EXPECT_EQ(platform_frame_tick(), 1);
    EXPECT_EQ(platform_frame_tick(), 1);  // and holds for every loop that asks after it
    EXPECT_NE(FindWindowW(L"TORVEL", L"TORVEL"), nullptr);  // the window stays for the shutdown
    // The flag is global and would make later ticks report a close, and SetUp does not assign it.
    close_requested = 0;
    main_window = nullptr;
    reset_windows();
    ::unsetenv("HANDHELD_WINDOWS");
}

// The frameskip and frame-rate keys, pressed through the device keys of their functions.
class FrameKeys : public FrameOutput {
protected:
    static constexpr uint16_t SHOW_FPS_KEY = 0x70, ADD_KEY = 0x71, SUB_KEY = 0x72;
    void SetUp() override {
        FrameOutput::SetUp();
        allocate_input_codes();
        std::memset(function_pressed, 0, sizeof function_pressed);
        std::memset(device_keys, 0, sizeof device_keys);
        // Indices 14, 15 and 16 are the functions for showing the rate and for stepping frameskip
        // up and down. They must be filled before reset_key_tables, which works from device_keys.
        device_keys[14] = SHOW_FPS_KEY;
        device_keys[15] = ADD_KEY;
        device_keys[16] = SUB_KEY;
        display_geometry.rotation = 0;
        reset_key_tables();
    }
    void TearDown() override {
        release_input_codes();
        FrameOutput::TearDown();
    }
    // One press and release, a drawn frame each.
    void press(uint16_t key) {
        // The key goes straight to the window procedure, and the tick then acts on it. The release
        // gets a tick of its own, so that the next press counts as a new one.
        main_window_proc(nullptr, WM_KEYDOWN, key, 0);
        frameskip_position = 0;
        platform_frame_tick();
        main_window_proc(nullptr, WM_KEYUP, key, 0);
        frameskip_position = 0;
        platform_frame_tick();
    }
    std::string state() {
        return std::string(game_settings.frame_skip == 1 ? "auto " : "fskp ") + std::to_string(frameskip_level);
    }
};

TEST_F(FrameKeys, FrameskipKeysStepThroughTheLevelsAndAutoInARing) {
    game_settings.frame_skip = 1;
    press(ADD_KEY);
    EXPECT_EQ(state(), "fskp 0");
    EXPECT_EQ(show_frame_rate, 1);
    // The first press left automatic for level 0, so eleven more reach 11 and the thirteenth
    // closes the ring at automatic.
    for (int i = 0; i < 11; i++) press(ADD_KEY);
    EXPECT_EQ(state(), "fskp 11");
    press(ADD_KEY);
    EXPECT_EQ(state(), "auto 0");
    press(SUB_KEY);
    EXPECT_EQ(state(), "fskp 11");
    // Starting from 1 saves ten presses: the first goes to level 0, the second past it to
    // automatic.
    frameskip_level = 1;
    press(SUB_KEY);
    press(SUB_KEY);
    EXPECT_EQ(state(), "auto 0");
}

TEST_F(FrameKeys, HeldKeysStepOnceAndShowFpsToggles) {
    // The key stays down over five drawn frames, yet the level moves only from 0 to 1.
    main_window_proc(nullptr, WM_KEYDOWN, ADD_KEY, 0);
    for (int i = 0; i < 5; i++) {
        frameskip_position = 0;
        platform_frame_tick();
    }
    EXPECT_EQ(state(), "fskp 1");
    main_window_proc(nullptr, WM_KEYUP, ADD_KEY, 0);
    // Stepping the frameskip already turned the rate display on, so the first press turns it off
    // and the second on again.
    press(SHOW_FPS_KEY);
    EXPECT_EQ(show_frame_rate, 0);
    press(SHOW_FPS_KEY);
    EXPECT_EQ(show_frame_rate, 1);
}
