// Frame output, frameskip and pacing: once per emulated frame one window message, the
// frame's sound, and on drawn frames the frame-rate text, the pens, the blit, the two
// frameskip keys and the wait for the frame's time.
#include "platform/frame.h"

#include <cstdio>
#include <cstring>

#include "machine/driver.h"
#include "machine/timer.h"
#include "handheld/clock.h"
#include "handheld/window.h"
#include "input/inptport.h"
#include "input/input.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "settings/settings.h"
#include "ui/ui.h"

int frameskip_level;
int frameskip_position;
int show_frame_rate;
int64_t frame_period;
int64_t next_frame_time;
int frames_this_second;
int frames_last_second;
int64_t next_second_ticks;
int close_requested;

// Skipped positions are spread evenly over the cycle; position 0 is always drawn.
const int frameskip_table[12][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1},
    {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1}, {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

static int64_t counter_now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

static float machine_frame_rate() { return current_setup ? current_setup->frame_rate : 60.0f; }

static void draw_frame_rate() {
    char text[64];
    const int rate = static_cast<int>(machine_frame_rate() + 0.5f);
    int n = std::snprintf(text, sizeof text, "%s%2d %4d/%d fps", game_settings.frame_skip == 1 ? "auto" : "fskp",
                          frameskip_level, frames_last_second, rate);
    if (n < 0) return;
    if (n >= static_cast<int>(sizeof text)) n = sizeof text - 1;
    draw_ui_chars(text, text + n, machine_state.ui_width - n * machine_state.ui_cell_width, 0);
}

enum : int { KIND_FRAMESKIP_DEC = 59, KIND_FRAMESKIP_INC = 60, KIND_SHOW_FPS = 62 };

// 1 on a new press of the default keys of this interface function (held keys step once).
static int frameskip_key_pressed(int kind) {
    const DefaultInputEntry *e = default_input_table;
    while (e->type != IPT_END && e->type != static_cast<uint32_t>(kind)) e++;
    if (!is_key_sequence_down(&e->keys)) {
        function_pressed[kind] = 0;
        return 0;
    }
    if (function_pressed[kind]) return 0;
    function_pressed[kind] = 1;
    return 1;
}

// The keys step through fskp 0 .. fskp 11 and auto in a ring.
static void handle_frameskip_keys() {
    int &automatic = game_settings.frame_skip;
    if (frameskip_key_pressed(KIND_FRAMESKIP_INC)) {
        show_frame_rate = 1;
        if (automatic == 1) {
            automatic = 0;
            frameskip_level = 0;
        } else if (frameskip_level == 11) {
            frameskip_level = 0;
            automatic = 1;
        } else {
            frameskip_level++;
        }
    }
    if (frameskip_key_pressed(KIND_FRAMESKIP_DEC)) {
        show_frame_rate = 1;
        if (automatic == 1) {
            automatic = 0;
            frameskip_level = 11;
        } else if (frameskip_level == 0) {
            automatic = 1;
        } else {
            frameskip_level--;
        }
    }
}

// The wait sleeps in whole milliseconds while more than this is left and spins the rest:
// a sleep may end a little late, and the frame is released on the counter, never early.
constexpr int64_t SPUN_MS = 2;

// True when the frame was early and waited for its time.
static bool wait_for_frame_time() {
    if (counter_now() >= next_frame_time) return false;
    const int64_t per_ms = performance_frequency / 1000;
    if (per_ms > 0)
        for (int64_t ms; (ms = (next_frame_time - counter_now()) / per_ms - SPUN_MS) > 0;)
            Sleep(static_cast<DWORD>(ms));
    while (counter_now() < next_frame_time) {
    }
    return true;
}

static void pump_one_message() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) DispatchMessageW(&msg);
}

// A frame shown while the machine stands still (a notice, the pause, the viewer) waits
// for the user: the stand-in is told, so that a headless run with no input left ends.
static void report_machine_standing_still() {
    static double shown_time = -1.0;
    const double now = current_time();
    report_idle_poll(now == shown_time);
    shown_time = now;
}

int platform_frame_tick() {
    bool waited = false;
    pump_one_message();
    report_machine_standing_still();
    audio_out_frame();
    if (frameskip_table[frameskip_level][frameskip_position] == 0) {
        if (ui_function_went_down(KIND_SHOW_FPS)) show_frame_rate = !show_frame_rate;
        if (show_frame_rate) draw_frame_rate();
        upload_changed_pens();
        blit_screen();
        handle_frameskip_keys();
        waited = wait_for_frame_time();
    }
    // A frame that waited for its time starts the next period at that time, not at the
    // moment the wait noticed it: the wait's overshoot (a sleep that ends late, the last
    // counter reading) does not add up, so paced frames keep their rate and the sound
    // device, which plays by the clock, stays with the game. A late or skipped frame starts
    // it now, as before, so there is no burst to catch up.
    const int64_t now = counter_now();
    next_frame_time = waited && now - next_frame_time < frame_period ? next_frame_time + frame_period : now + frame_period;
    frames_this_second++;

    const int64_t ticks = static_cast<int64_t>(GetTickCount());
    if (ticks >= next_second_ticks) {
        next_second_ticks = static_cast<int64_t>(GetTickCount()) + 1000;
        frames_last_second = frames_this_second;
        frames_this_second = 0;
        if (game_settings.frame_skip == 1) {
            const float measured = static_cast<float>(frames_last_second);
            const float target = machine_frame_rate() - 4.0f;
            if (measured < target) {
                if (frameskip_level < 11) frameskip_level++;
            } else if (frameskip_level > 0) {
                frameskip_level--;
            }
        }
    }
    frameskip_position = (frameskip_position + 1) % 12;
    return close_requested;
}
