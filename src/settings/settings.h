// The settings files shared by the emulator and the launcher: the per-game and
// default GameSettings and the launcher's own LauncherSettings, kept as INI-style
// text in the "config" folder beside the program.
#pragma once
#include <cstddef>
#include <cstdint>

#include "handheld/wintypes.h"
#include "settings/program_folder.h"

// A stylus gesture bound to key function i (slot i): up to four strokes of "-UDLR".
struct GestureSlot {
    char definition[4];  // not terminated when all four are strokes
    char end;            // always 0: ends the definition as text
    uint8_t enabled;     // 0 or 1
};
static_assert(sizeof(GestureSlot) == 6);

struct GameSettings {
    // [Video]
    int32_t orientation;  // 0-4: automatic (two ways), portrait, landscape (two ways)
    int32_t scaling;      // 0 keep aspect, 1 none, 2 stretch
    int32_t fx;           // 0 every line, 1 scanlines, 2 alternate lines
    int32_t force_video;  // 0 automatic, 1 direct LCD controller, 2 GAPI
    int32_t frame_skip;   // 1 automatic
    // [Sound]
    int32_t sound_enabled;
    int32_t frequency;  // 0 11025, 1 22050, 2 44100 Hz
    int32_t bits;       // 0 8-bit, 1 16-bit
    int32_t stereo;     // 0 mono; the launcher writes 256 for stereo
    // [Input]
    int32_t analog_controls;
    int32_t analog_sensibility;
    int32_t autofire;
    int32_t key_function_code[32];  // device virtual-key codes, 0 = none
    int32_t onscreen_buttons_orientation;
    int32_t onscreen_red_button;  // ControlCodes of the three on-screen buttons
    int32_t onscreen_green_button;
    int32_t onscreen_yellow_button;
    // [Gestures]
    int32_t gestures_enabled;  // 2 turns gestures off
    GestureSlot gestures[32];
};
static_assert(sizeof(GameSettings) == 388);
static_assert(offsetof(GameSettings, gestures) == 49 * 4);

struct LauncherSettings {
    int32_t first_time;  // [Program]
    int32_t show_only_available;  // [GameList]
    int32_t show_imperfects;
    int32_t show_originals;
    int32_t show_neo_geo;
    int32_t show_clones;
    int32_t deform;  // [ScreenShot]
    int32_t start;   // 1 the screenshot pane, 0 the information pane
};
static_assert(sizeof(LauncherSettings) == 32);

// The longest game (or configuration) name a settings file is named after.
constexpr int MAX_SETTINGS_NAME = MAX_PATH;
// Wide characters of a settings path: the longest folder, "config\", the name and
// ".torvelcfg", with the terminator. A longer folder or name names no file.
constexpr int SETTINGS_PATH_CHARS = MAX_PROGRAM_PATH + 7 + MAX_SETTINGS_NAME + 10 + 1;

// Fills every field from "<folder>config\<game>.torvelcfg", else from
// "<folder>config\default.torvelcfg"; missing files and keys give the defaults.
void load_game_settings(const WCHAR *game, const WCHAR *folder, GameSettings *out);
// 1 when written; 0 when the config folder can neither be found nor made, or the
// file cannot be written.
int save_game_settings(const WCHAR *game, const WCHAR *folder, const GameSettings *in);
void load_launcher_settings(const WCHAR *folder, LauncherSettings *out);
int save_launcher_settings(const WCHAR *folder, const LauncherSettings *in);

// One integer of a settings file: the value of `key` after the line of `section`,
// or `fallback` when it is missing or outside minimum..maximum.
int ini_get_int(const char *path, const char *section, const char *key, int fallback, int minimum, int maximum);
// One text value, copied as strncpy does: padded with zero bytes, and cut to
// `length` characters without a terminator when it is as long or longer.
void ini_get_string(const char *path, const char *section, const char *key, char *destination, int length,
                    const char *fallback);

// 1 when "<folder>config" exists as a folder or was made; its path is left in
// path_out, which holds SETTINGS_PATH_CHARS wide characters.
int ensure_config_dir(const WCHAR *folder, WCHAR *path_out);
