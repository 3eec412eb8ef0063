// The main window's procedure: device keys, taps on the three on-screen buttons and
// stylus gestures become held ControlCodes that the framework asks for.
#include "platform/keys.h"

#include <cstdlib>
#include <cstring>

#include "handheld/window.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "platform/frame.h"
#include "settings/settings.h"

uint16_t device_keys[KEY_FUNCTIONS];
uint16_t active_keys[KEY_FUNCTIONS];
HeldInput held_input = {{}, 0, 0, 0, 0, 1, {0, 0}, "-----", 1};

static constexpr int ESC_CODE = 58;
static constexpr uint16_t FEEDBACK_MISS = 0xf800;
static constexpr uint16_t FEEDBACK_MATCH = 0x07e0;
static constexpr int FEEDBACK_FRAMES = 4;

void reset_key_tables() {
    std::memcpy(active_keys, device_keys, sizeof active_keys);
    enum { UP, DOWN, LEFT, RIGHT };
    if (display_geometry.rotation == 1) {
        active_keys[UP] = device_keys[LEFT];
        active_keys[DOWN] = device_keys[RIGHT];
        active_keys[LEFT] = device_keys[DOWN];
        active_keys[RIGHT] = device_keys[UP];
    } else if (display_geometry.rotation == 2) {
        active_keys[UP] = device_keys[RIGHT];
        active_keys[DOWN] = device_keys[LEFT];
        active_keys[LEFT] = device_keys[UP];
        active_keys[RIGHT] = device_keys[DOWN];
    }
    HeldInput &h = held_input;
    std::memset(h.key_codes, 0, sizeof h.key_codes);
    h.red = h.green = h.yellow = 0;
    h.gesture_code = 0;
}

int is_key_held(int code) {
    if (code == 0) return 0;
    HeldInput &h = held_input;
    for (uint16_t held : h.key_codes)
        if (held == code) return code;
    if (h.red == code || h.green == code || h.yellow == code) return code;
    if (h.gesture_code == code) {
        h.gesture_code = 0;
        return code;
    }
    return 0;
}

void adapt_default_keys(DefaultInputEntry *) {}

void map_stylus_point(int *x, int *y) {
    const DisplayGeometry &g = display_geometry;
    // The program is not high-resolution aware: its points count two of the panel's pixels
    // on a high-resolution panel. The direct mode drives the panel at half resolution, so
    // there a logical pixel is two of the panel's as well (and the halved size is no longer
    // the panel's).
    const bool direct = display_mode == DISPLAY_DIRECT_LCD;
    const bool panel_high = direct ? g.frame_info.cxPixels >= 640 || g.frame_info.cyPixels >= 640 : g.high_resolution;
    const int panel_per_point = panel_high ? 2 : 1, panel_per_pixel = direct ? 2 : 1;
    *x = *x * panel_per_point / panel_per_pixel;
    *y = *y * panel_per_point / panel_per_pixel;
    const int px = *x, py = *y;
    // The blit's mapping of the same points: the far edge is size - 1.
    if (g.rotation == 1) {
        *x = g.screen_width - 1 - py;
        *y = px;
    } else if (g.rotation == 2) {
        *x = py;
        *y = g.screen_height - 1 - px;
    }
}

static void point_of(LPARAM lparam, int *x, int *y) {
    *x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lparam)));
    *y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lparam)));
    map_stylus_point(x, y);
}

static void key_down(uint16_t key) {
    for (int i = 0; i < CODED_KEY_FUNCTIONS; i++)
        if (active_keys[i] == key) held_input.key_codes[i] = key_function_codes[i];
}

static void key_up(HWND window, uint16_t key) {
    // Quitting itself is left to the interface keys; the frame output drops this.
    if (is_key_held(ESC_CODE)) PostMessageW(window, WM_QUIT, 0, 0);
    for (int i = 0; i < KEY_FUNCTIONS; i++)
        if (active_keys[i] == key) held_input.key_codes[i] = 0;
}

static void stylus_down(LPARAM lparam) {
    HeldInput &h = held_input;
    h.stylus_up = 0;
    int x, y;
    point_of(lparam, &x, &y);
    std::memcpy(h.gesture, "-----", 6);
    h.gesture_length = 1;
    h.last_point = {x, y};
    if (game_settings.analog_controls != 0) return;
    const bool across = game_settings.onscreen_buttons_orientation != 0;
    const int size = across ? display_geometry.screen_width : display_geometry.screen_height;
    const int third = size / 3;
    const int c = across ? x : y;
    if (c < third) h.yellow = static_cast<uint16_t>(game_settings.onscreen_yellow_button);
    else if (c > third && c < 2 * third) h.green = static_cast<uint16_t>(game_settings.onscreen_green_button);
    else if (c > 2 * third) h.red = static_cast<uint16_t>(game_settings.onscreen_red_button);
}

// Each move is one step, measured from the previous move.
static void stylus_move(LPARAM lparam) {
    HeldInput &h = held_input;
    int x, y;
    point_of(lparam, &x, &y);
    if (h.gesture_length < 5) {
        const int dy = std::abs(y - h.last_point.y), dx = std::abs(x - h.last_point.x);
        const char vertical = y > h.last_point.y ? 'D' : 'U';
        const char horizontal = x > h.last_point.x ? 'R' : 'L';
        const char letter = dx > dy ? horizontal : vertical;
        const int distance = dx > dy ? dx : dy;
        if (letter != h.gesture[h.gesture_length - 1] && distance > 10) h.gesture[h.gesture_length++] = letter;
    }
    h.last_point = {x, y};
}

// A definition shorter than four strokes read from a settings file ends in zero bytes
// where the launcher writes '-': both mean no further stroke.
static bool same_strokes(const char *definition, const char *strokes) {
    for (int i = 0; i < 4; i++)
        if ((definition[i] ? definition[i] : '-') != strokes[i]) return false;
    return true;
}

static void stylus_lift() {
    HeldInput &h = held_input;
    h.red = h.green = h.yellow = 0;
    h.stylus_up = 1;
    if (h.gesture[1] == '-' || game_settings.gestures_enabled == 2 || game_settings.analog_controls != 0) return;
    display_layout.feedback_colour = FEEDBACK_MISS;
    display_layout.feedback_frames = FEEDBACK_FRAMES;
    for (int k = 0; k < CODED_KEY_FUNCTIONS; k++) {
        const GestureSlot &slot = game_settings.gestures[k];
        if (slot.enabled != 1 || !same_strokes(slot.definition, h.gesture + 1)) continue;
        display_layout.feedback_colour = FEEDBACK_MATCH;
        h.gesture_code = key_function_codes[k];
    }
}

LRESULT main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_KEYDOWN:
        key_down(static_cast<uint16_t>(wparam));
        return 0;
    case WM_KEYUP:
        key_up(window, static_cast<uint16_t>(wparam));
        return 0;
    case WM_LBUTTONDOWN:
        if ((wparam & MK_LBUTTON) && held_input.stylus_up) stylus_down(lparam);
        return 0;
    case WM_MOUSEMOVE:
        stylus_move(lparam);
        return 0;
    case WM_LBUTTONUP:
        if (!held_input.stylus_up) stylus_lift();
        return 0;
    case WM_CLOSE:
        // The window stays until the run has shut down; the frame output ends the run.
        close_requested = 1;
        return 0;
    case WM_CREATE:
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_PAINT:
    case WM_QUIT:
    case WM_COMMAND:
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}
