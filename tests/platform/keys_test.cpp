// Device keys, on-screen buttons and stylus gestures, through the main window's procedure.
#include <gtest/gtest.h>

#include <cstring>

#include "handheld/window.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "platform/keys.h"
#include "settings/settings.h"

// Sends key and stylus messages straight to main_window_proc, without a window or message loop,
// and checks what is_key_held, the gesture letters and the feedback fields report afterwards. The
// settings, key assignments and screen geometry are globals that SetUp puts back to a portrait 240
// x 320 screen with default settings. A test that changes device_keys or the rotation calls
// reset_key_tables before it sends keys, because the codes are looked up through those tables. The
// last test calls the mapping of stylus points by itself.
class DeviceInput : public ::testing::Test {
protected:
    void SetUp() override {
        reset_windows();
        // The defaults of a game without settings files.
        load_game_settings(L"nogame", L"/nonexistent/", &game_settings);
        // Each function gets a key of its own, 0x41 for function 0, 0x42 for function 1 and so on,
        // so a press reaches one function unless a test makes two share a key.
        for (int i = 0; i < KEY_FUNCTIONS; i++) device_keys[i] = static_cast<uint16_t>(0x41 + i);
        display_mode = DISPLAY_RAW_FRAMEBUFFER;
        display_geometry.rotation = 0;
        display_geometry.screen_width = 240;
        display_geometry.screen_height = 320;
        display_geometry.high_resolution = 0;
        display_layout.feedback_frames = 0;
        reset_key_tables();
        held_input.stylus_up = 1;
    }
    // Packs a point as mouse messages carry it, y in the high 16 bits and x in the low: (10, 150)
    // becomes 0x0096000A. A negative x would spill into y.
    static LPARAM at(int x, int y) { return static_cast<LPARAM>((y << 16) | x); }
    void send(UINT message, WPARAM w, LPARAM l = 0) { main_window_proc(nullptr, message, w, l); }
    // A stroke from (x, y) through the given moves, then the lift.
    void stroke(int x, int y, std::initializer_list<std::pair<int, int>> moves) {
        send(WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        for (auto [mx, my] : moves) send(WM_MOUSEMOVE, MK_LBUTTON, at(mx, my));
        // The lift is sent at the starting point, not at the last move. It adds no letter: a
        // stroke down to (100, 112) still reads as one D.
        send(WM_LBUTTONUP, 0, at(x, y));
    }
};

TEST_F(DeviceInput, KeysHoldTheirFunctionsCodeUnderTheRotation) {
    // The d-pad's codes: up 83, down 84, left 81, right 82.
    const uint16_t up_key = device_keys[0], down_key = device_keys[1], left_key = device_keys[2],
                   right_key = device_keys[3];
    // A quarter turn shifts the d-pad: under rotation 1 the up key gives 82, the code for right,
    // and under rotation 2 it gives 81, left. The last row takes a key outside the d-pad.
    struct Row {
        int rotation;
        uint16_t key;
        int code;  // held while the key is down
    } rows[] = {{0, up_key, 83},    {0, down_key, 84},  {0, left_key, 81},  {0, right_key, 82},
                {1, up_key, 82},    {1, down_key, 81},  {1, left_key, 83},  {1, right_key, 84},
                {2, up_key, 81},    {2, down_key, 82},  {2, left_key, 84},  {2, right_key, 83},
                {0, device_keys[13], 66}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "rotation " << r.rotation << " key " << r.key);
        display_geometry.rotation = r.rotation;
        reset_key_tables();
        send(WM_KEYDOWN, r.key);
        EXPECT_EQ(is_key_held(r.code), r.code);
        EXPECT_EQ(is_key_held(r.code), r.code);  // held, not taken
        // Just one direction may be held at a time; for the row with code 66 all four must read 0.
        for (int other = 81; other <= 84; other++) EXPECT_EQ(is_key_held(other), other == r.code ? other : 0) << other;
        send(WM_KEYUP, r.key);
        EXPECT_EQ(is_key_held(r.code), 0);
    }
    // Two functions on one key are both held; code 0 never is.
    device_keys[4] = device_keys[5] = 0x99;
    reset_key_tables();
    // Both codes come from this one message, 95 for function 4 and 97 for function 5.
    send(WM_KEYDOWN, 0x99);
    EXPECT_EQ(is_key_held(95), 95);
    EXPECT_EQ(is_key_held(97), 97);
    EXPECT_EQ(is_key_held(0), 0);
    display_geometry.rotation = 1;
    reset_key_tables();
    // No WM_KEYUP was sent: rebuilding the tables drops what was held, so a key cannot stay stuck
    // under its old code.
    EXPECT_EQ(is_key_held(95), 0);
}

TEST_F(DeviceInput, ReleasingAKeyWhileEscapeIsHeldPostsQuit) {
    send(WM_KEYDOWN, device_keys[11]);
    ASSERT_EQ(is_key_held(58), 58);
    // Function 11 has code 58, and its own release is enough: the quit is posted while the code
    // still counts as held.
    send(WM_KEYUP, device_keys[11]);
    MSG msg;
    // The quit is removed here, so the last check would see only one posted by the second key,
    // whose release comes when escape is no longer held.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    send(WM_KEYDOWN, device_keys[0]);
    send(WM_KEYUP, device_keys[0]);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(DeviceInput, TapsHoldTheButtonOfTheirThirdUntilTheStylusLifts) {
    game_settings.onscreen_yellow_button = 31;
    game_settings.onscreen_green_button = 27;
    game_settings.onscreen_red_button = 95;
    // Orientation 0 divides the height: 320 / 3 gives 106 in whole numbers, so the borders are at
    // y 106 and 212. Orientation 1 divides the width, with the first border at x = 240 / 3 = 80. A
    // tap exactly on a border belongs to no button, while x 79 is still yellow.
    struct Row {
        int orientation, x, y;
        int held;  // 0: none of the three
    } rows[] = {{0, 10, 50, 31}, {0, 10, 150, 27}, {0, 10, 300, 95}, {0, 10, 106, 0},
                {0, 10, 212, 0}, {1, 100, 10, 27}, {1, 79, 300, 31}, {1, 80, 10, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "orientation " << r.orientation << " at " << r.x << "," << r.y);
        game_settings.onscreen_buttons_orientation = r.orientation;
        send(WM_LBUTTONDOWN, MK_LBUTTON, at(r.x, r.y));
        for (int code : {31, 27, 95}) EXPECT_EQ(is_key_held(code), code == r.held ? code : 0) << code;
        send(WM_LBUTTONUP, 0, at(r.x, r.y));
        for (int code : {31, 27, 95}) EXPECT_EQ(is_key_held(code), 0) << code;
    }
    game_settings.analog_controls = 1;
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 150));
    EXPECT_EQ(is_key_held(27), 0);
    send(WM_LBUTTONUP, 0, at(10, 150));
}

TEST_F(DeviceInput, GesturesGiveTheirCodeOnceWithFeedback) {
    game_settings.gestures_enabled = 1;
    // Strokes start at (100, 100). A step of 12 gives a letter, and repeating a direction adds
    // none, so two steps right and one down read as RD. Steps of 10 give nothing even when they
    // add up to 30. There is room for four letters, so the fifth turn is not recorded, and the
    // stroke matches no gesture.
    struct Row {
        const char *name;
        std::initializer_list<std::pair<int, int>> moves;
        const char *letters;
        int code;          // 0: no gesture matched
        uint16_t colour;   // 0: no feedback
    } rows[] = {
        {"right then down", {{112, 100}, {124, 100}, {124, 112}}, "-RD--", 66, 0x07e0},
        {"unmatched", {{100, 112}}, "-D---", 0, 0xf800},
        {"slow", {{110, 100}, {120, 100}, {130, 100}}, "-----", 0, 0},
        {"five turns", {{112, 100}, {112, 112}, {100, 112}, {100, 100}, {112, 100}}, "-RDLU", 0, 0xf800},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared for each row, so that the slow stroke cannot pass or fail on feedback left by
        // the row before.
        display_layout.feedback_frames = 0;
        display_layout.feedback_colour = 0;
        stroke(100, 100, r.moves);
        EXPECT_STREQ(held_input.gesture, r.letters);
        EXPECT_EQ(display_layout.feedback_colour, r.colour);
        EXPECT_EQ(display_layout.feedback_frames, r.colour ? 4 : 0);
        if (r.code) {
            EXPECT_EQ(is_key_held(r.code), r.code);
            // Unlike a key, a gesture has no release, so the first query that finds its code also
            // uses it up.
            EXPECT_EQ(is_key_held(r.code), 0);
        }
    }
    // "GestureDef0=U" in a settings file keeps zero bytes after the letter; it still matches.
    {
        // The literal has three characters and its own terminator, so the four bytes copied are U
        // and three zeros.
        std::memcpy(game_settings.gestures[0].definition, "U\0\0", 4);
        game_settings.gestures[0].enabled = 1;
        stroke(100, 100, {{100, 88}});
        EXPECT_EQ(is_key_held(83), 83);
    }
    for (int off : {0, 1}) {
        SCOPED_TRACE(off ? "analog controls" : "gestures off");
        // Each pass changes one condition: first gestures_enabled is 2 without analog controls,
        // then it is 1 with them. The stroke is the RD that gave code 66 above, so either
        // condition alone must stop it.
        game_settings.gestures_enabled = off ? 1 : 2;
        game_settings.analog_controls = off;
        display_layout.feedback_frames = 0;
        stroke(100, 100, {{112, 100}, {112, 112}});
        EXPECT_EQ(is_key_held(66), 0);
        EXPECT_EQ(display_layout.feedback_frames, 0);
    }
}

TEST_F(DeviceInput, StylusPointsFollowTheRotation) {
    // Rotation 1 turns (x, y) into (319 - y, x), so (10, 20) becomes (299, 10). Rotation 2 gives
    // (y, 239 - x), here (20, 229). High resolution doubles both coordinates.
    struct Row {
        int rotation, high, x, y, lx, ly;
    } rows[] = {{0, 0, 10, 20, 10, 20}, {1, 0, 10, 20, 299, 10}, {2, 0, 10, 20, 20, 229}, {0, 1, 10, 20, 20, 40},
                // The corners of the panel land on the corners of the logical screen, as the blit puts them.
                {1, 0, 0, 0, 319, 0}, {1, 0, 239, 319, 0, 239}, {2, 0, 0, 0, 0, 239}, {2, 0, 239, 319, 319, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "rotation " << r.rotation << " high " << r.high);
        display_geometry.rotation = r.rotation;
        display_geometry.high_resolution = r.high;
        // The logical screen is landscape when turned, so width and height change places along
        // with the rotation.
        display_geometry.screen_width = r.rotation ? 320 : 240;
        display_geometry.screen_height = r.rotation ? 240 : 320;
        // The mapping overwrites the point it is given, so it works on copies of the row's values.
        int x = r.x, y = r.y;
        map_stylus_point(&x, &y);
        EXPECT_EQ(x, r.lx);
        EXPECT_EQ(y, r.ly);
    }
}
