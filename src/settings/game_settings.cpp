// The per-game and default settings files ("<game>.torvelcfg" in "config").
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "settings/settings_files.h"

namespace {

// Fills a GameSettings record from one INI-style file and writes such a record back. Loading first
// settles on a single path, then asks the INI reader for one value at a time: the plain integers
// through a table of keys, member pointers, defaults and ranges, the numbered keys and gestures in
// loops. Saving does not use the table but spells out each key itself, so a key that is added or
// renamed must change in both places. A key that saving leaves out is lost, since the file is
// rewritten whole.
struct IntSetting {
    const char *section;
    const char *key;
    int32_t GameSettings::*field;
    int fallback, minimum, maximum;
};

// Every integer but the 32 key function codes, with its default and range.
constexpr IntSetting int_settings[] = {
    {"Video", "Orientation", &GameSettings::orientation, 0, 0, 4},
    {"Video", "Scaling", &GameSettings::scaling, 0, 0, 2},
    {"Video", "Fx", &GameSettings::fx, 0, 0, 2},
    {"Video", "ForceVideo", &GameSettings::force_video, 0, 0, 2},
    {"Video", "FrameSkip", &GameSettings::frame_skip, 1, 0, 1},
    {"Sound", "Enabled", &GameSettings::sound_enabled, 1, 0, 1},
    {"Sound", "Frequency", &GameSettings::frequency, 0, 0, 2},
    {"Sound", "Bits", &GameSettings::bits, 1, 0, 1},
    {"Sound", "Stereo", &GameSettings::stereo, 0, 0, 256},
    {"Input", "AnalogControls", &GameSettings::analog_controls, 0, 0, 3},
    {"Input", "AnalogSensibility", &GameSettings::analog_sensibility, 6, 0, 9},
    {"Input", "OnscreenButtonsOrientation", &GameSettings::onscreen_buttons_orientation, 0, 0, 1},
    {"Input", "OnscreenRedButton", &GameSettings::onscreen_red_button, 95, 0, 65535},
    {"Input", "OnscreenGreenButton", &GameSettings::onscreen_green_button, 97, 0, 65535},
    {"Input", "OnscreenYellowButton", &GameSettings::onscreen_yellow_button, 74, 0, 65535},
    {"Input", "Autofire", &GameSettings::autofire, 3, 0, 3},
    {"Gestures", "GesEnabled", &GameSettings::gestures_enabled, 2, 0, 2},
};

// Default gesture definitions of slots 9 to 17; every other slot has none.
constexpr const char *default_gestures[] = {"LDR-", "LDL-", "ULDR", "URD-", "RD--", "URDL", "RUD-", "LUD-", "DRDR"};

// The range test comes before the subtraction and keeps the index within 0 to 8: slot 9 reads the
// first entry, "LDR-", slot 17 the last, "DRDR", and slot 18 gets "----".
const char *default_gesture(int slot) { return slot >= 9 && slot <= 17 ? default_gestures[slot - 9] : "----"; }

}  // namespace

// Every field is assigned whether or not a file is found, so the caller may pass an uninitialised
// record. A null record is left alone.
void load_game_settings(const WCHAR *game, const WCHAR *folder, GameSettings *out) {
    if (!out) return;
    // The game's own file, else the default file; a folder or name too long for
    // the path buffer names no file, and then every field takes its default.
    WCHAR path[SETTINGS_PATH_CHARS] = {};
    bool have_path = false;
    if (fits(folder, MAX_PROGRAM_PATH)) {
        if (fits(game, MAX_SETTINGS_NAME) &&
            std::swprintf(path, SETTINGS_PATH_CHARS, L"%lsconfig\\%ls.torvelcfg", folder, game) >= 0) {
            // The game's file is looked up before it is chosen, because only its absence, or a
            // directory of that name, leads to the default file.
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(path, &found);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
                have_path = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            }
        }
        // The choice is for the whole file: a key missing from the game's own file takes the
        // built-in default, not the value in default.torvelcfg. The default file is not looked up
        // first, as a failed open gives the built-in defaults too.
        if (!have_path)
            have_path = std::swprintf(path, SETTINGS_PATH_CHARS, L"%lsconfig\\default.torvelcfg", folder) >= 0;
    }
    std::string text = have_path ? narrow(path) : std::string();
    // Points into text, which must therefore live until the last read below. Null makes each read
    // return its fallback.
    const char *file = have_path ? text.c_str() : nullptr;

    // A value out of range is replaced by the default, not clamped: Orientation=5 gives 0, and
    // FrameSkip=7 gives 1.
    for (const IntSetting &s : int_settings)
        out->*s.field = ini_get_int(file, s.section, s.key, s.fallback, s.minimum, s.maximum);
    char key[32];
    for (int i = 0; i < 32; i++) {
        std::snprintf(key, sizeof key, "KeyFunctionCode%d", i);
        out->key_function_code[i] = ini_get_int(file, "Input", key, 0, 0, 65535);
    }
    for (int i = 0; i < 32; i++) {
        GestureSlot &slot = out->gestures[i];
        std::snprintf(key, sizeof key, "GesEnabled%d", i);
        // Single slots default to enabled while GesEnabled as a whole defaults to 2, which is off.
        slot.enabled = static_cast<uint8_t>(ini_get_int(file, "Gestures", key, 1, 0, 1));
        std::snprintf(key, sizeof key, "GestureDef%d", i);
        // Exactly four characters are copied: "ULDR" fills the definition without a terminator,
        // "LD" is followed by two zero bytes.
        ini_get_string(file, "Gestures", key, slot.definition, sizeof slot.definition, default_gesture(i));
        slot.end = 0;  // the record may come in uninitialised
    }
}

// The record is tested before the folder, so a null record creates no directory.
int save_game_settings(const WCHAR *game, const WCHAR *folder, const GameSettings *in) {
    WCHAR config[SETTINGS_PATH_CHARS];
    if (!in || !ensure_config_dir(folder, config)) return 0;
    WCHAR path[SETTINGS_PATH_CHARS];
    if (!fits(game, MAX_SETTINGS_NAME) ||
        std::swprintf(path, SETTINGS_PATH_CHARS, L"%ls\\%ls.torvelcfg", config, game) < 0)
        return 0;
    // The values are written as they stand, without a range check; one outside the table's range
    // turns into its default at the next load.
    return write_settings_file(path, [in](FILE *f) {
        std::fprintf(f, "[Video]\n");
        std::fprintf(f, "Orientation=%d\n", in->orientation);
        std::fprintf(f, "Scaling=%d\n", in->scaling);
        std::fprintf(f, "Fx=%d\n", in->fx);
        std::fprintf(f, "ForceVideo=%d\n", in->force_video);
        std::fprintf(f, "FrameSkip=%d\n", in->frame_skip);
        std::fprintf(f, "[Sound]\n");
        std::fprintf(f, "Enabled=%d\n", in->sound_enabled);
        std::fprintf(f, "Frequency=%d\n", in->frequency);
        std::fprintf(f, "Bits=%d\n", in->bits);
        std::fprintf(f, "Stereo=%d\n", in->stereo);
        std::fprintf(f, "[Input]\n");
        std::fprintf(f, "AnalogControls=%d\n", in->analog_controls);
        std::fprintf(f, "AnalogSensibility=%d\n", in->analog_sensibility);
        for (int i = 0; i < 32; i++) std::fprintf(f, "KeyFunctionCode%d=%d\n", i, in->key_function_code[i]);
        std::fprintf(f, "OnscreenButtonsOrientation=%d\n", in->onscreen_buttons_orientation);
        std::fprintf(f, "OnscreenRedButton=%d\n", in->onscreen_red_button);
        std::fprintf(f, "OnscreenGreenButton=%d\n", in->onscreen_green_button);
        std::fprintf(f, "OnscreenYellowButton=%d\n", in->onscreen_yellow_button);
        std::fprintf(f, "Autofire=%d\n", in->autofire);
        std::fprintf(f, "[Gestures]\n");
        std::fprintf(f, "GesEnabled=%d\n", in->gestures_enabled);
        for (int i = 0; i < 32; i++) {
            const GestureSlot &slot = in->gestures[i];
            std::fprintf(f, "GesEnabled%d=%d\n", i, slot.enabled);
            // At most the four letters, whatever follows them in the record.
            std::fprintf(f, "GestureDef%d=%.4s\n", i, slot.definition);
        }
    });
}
