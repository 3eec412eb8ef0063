// Taps on the three on-screen buttons as the stand-in delivers them to the emulator's
// window: scripted stylus events at points of the screen, through the message queue to the
// main window's procedure, on each screen size and display mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "handheld/device.h"
#include "handheld/framebuffer.h"
#include "handheld/gx.h"
#include "handheld/window.h"
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "platform/keys.h"
#include "settings/settings.h"
#include "support/doubles.h"

namespace {

constexpr int YELLOW = 74, GREEN = 97, RED = 95;  // the buttons' default codes

class OnscreenTaps : public ::testing::Test {
protected:
    MachineSetup setup{};
    uint16_t font_colours[4] = {};
    TileSet font{};

    void SetUp() override {
        // Windows of this test only: parallel test programs make emulator windows too.
        ::setenv("HANDHELD_WINDOWS", ("taps-test-" + std::to_string(::getpid())).c_str(), 1);
        setup.frame_rate = 60.0f;
        setup.bitmap_width = 320;
        setup.bitmap_height = 224;
        setup.visible_rect = {8, 311, 0, 223};  // a horizontal game
        current_setup = &setup;
        machine_state = MachineState{};
        machine_state.setup = &setup;
        font.colour_lookup = font_colours;
        machine_state.ui_font = &font;
    }
    void TearDown() override {
        release_bitmap(machine_state.screen);
        machine_state = MachineState{};
        current_setup = nullptr;
        if (gx_state.display_open) GXCloseDisplay();
        reset_windows();
        handheld_shutdown();
        frame_buffer_state.available = 1;
        ::unsetenv("HANDHELD_WINDOWS");
    }
    // The emulator's start on a fresh device: its window, the display in the mode asked for.
    void start(const char *screen, int force, int raw_frame_buffer) {
        release_bitmap(machine_state.screen);
        machine_state.screen = nullptr;
        if (gx_state.display_open) GXCloseDisplay();
        reset_windows();
        handheld_shutdown();
        ::setenv("HANDHELD_SCREEN", screen, 1);
        handheld_start();
        ::unsetenv("HANDHELD_SCREEN");
        frame_buffer_state.available = raw_frame_buffer;
        load_game_settings(L"nogame", L"/nonexistent/", &game_settings);
        game_settings.force_video = force;
        game_settings.sound_enabled = 0;
        ASSERT_EQ(create_main_window(nullptr, SW_SHOW), 1);
        platform_start();
    }
    // The buttons held while the stylus touches (x, y): a bit each, yellow 1, green 2, red 4.
    int held_at(int x, int y) {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        handheld_script(("0 down " + at + "\n").c_str());
        dispatch();
        const int held = (is_key_held(YELLOW) ? 1 : 0) | (is_key_held(GREEN) ? 2 : 0) | (is_key_held(RED) ? 4 : 0);
        handheld_script(("0 up " + at + "\n").c_str());
        dispatch();
        EXPECT_EQ(is_key_held(YELLOW) | is_key_held(GREEN) | is_key_held(RED), 0) << "held after the lift";
        return held;
    }
    static void dispatch() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
};

TEST_F(OnscreenTaps, ATapInsideEachButtonsAreaHoldsThatButton) {
    struct Mode {
        const char *screen;
        int force, raw_frame_buffer, mode;
    } modes[] = {
        {"240x320", 0, 1, DISPLAY_RAW_FRAMEBUFFER}, {"480x640", 0, 1, DISPLAY_RAW_FRAMEBUFFER},
        {"240x320", 1, 1, DISPLAY_DIRECT_LCD},      {"480x640", 1, 1, DISPLAY_DIRECT_LCD},
        {"480x640", 2, 1, DISPLAY_GAPI},            {"800x480", 0, 1, DISPLAY_RAW_FRAMEBUFFER},
        {"480x640", 0, 0, DISPLAY_GAPI},
    };
    // Where the buttons lie on the panel: the screen cut into thirds across one of its axes,
    // the yellow button's third at its start or its end.
    struct Cut {
        const char *name;
        int orientation;  // the Orientation setting: 2 upright, 0 turned clockwise, 1 counter-clockwise
        int across;       // OnscreenButtonsOrientation
        bool along_x, yellow_first;
    } cuts[] = {
        {"upright, by height", 2, 0, false, true},  {"upright, by width", 2, 1, true, true},
        {"clockwise, by height", 0, 0, true, true},  {"clockwise, by width", 0, 1, false, false},
        {"counter-clockwise, by height", 1, 0, true, false},
        {"counter-clockwise, by width", 1, 1, false, true},
    };
    for (const Mode &m : modes) {
        start(m.screen, m.force, m.raw_frame_buffer);
        ASSERT_EQ(display_mode, m.mode);
        const int w = handheld_screen.width, h = handheld_screen.height;
        for (const Cut &c : cuts) {
            SCOPED_TRACE(testing::Message() << m.screen << " ForceVideo " << m.force << " raw " << m.raw_frame_buffer
                                            << ", " << c.name);
            game_settings.orientation = c.orientation;
            game_settings.onscreen_buttons_orientation = c.across;
            if (!machine_state.screen) machine_state.screen = screen_setup(320, 224, 16, 0);
            else set_screen_orientation();
            const int size = c.along_x ? w : h;
            // The middle of each third, and points a tenth of a third inside its edges.
            for (int third = 0; third < 3; third++) {
                const int button = c.yellow_first ? third : 2 - third;
                for (int tenth : {1, 5, 9}) {
                    const int along = size * (10 * third + tenth) / 30;
                    const int x = c.along_x ? along : w / 2, y = c.along_x ? h / 2 : along;
                    EXPECT_EQ(held_at(x, y), 1 << button) << "a tap at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

}  // namespace
