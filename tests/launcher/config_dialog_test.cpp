// The configuration dialog driven as a user drives it, through scripted taps, list
// choices, tabs and keys: every page's values reach the settings file (compared with a
// golden text) and read back as the emulator reads them; key capture, the gesture
// editor, "Load default", a failed save; and how each page looks.
#include "launcher/config_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "handheld/controls.h"
#include "handheld/device.h"
#include "handheld/dialog.h"
#include "handheld/gx.h"
#include "handheld/window.h"
#include "launcher/catalogue.h"
#include "launcher/game_list.h"
#include "launcher/golden.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"
#include "settings/settings_fixture.h"

namespace {

std::string fixture(const std::string &name) { return std::string(LAUNCHER_FIXTURES) + "/" + name; }

// Compares a settings text with the golden file; a text that differs is written beside
// it as "<name>.got" (UPDATE_GOLDEN=1 writes the golden instead).
void expect_golden_text(const std::string &got, const std::string &name) {
    const std::string golden = fixture(name), beside = golden + ".got";
    if (const char *update = std::getenv("UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(golden, std::ios::binary) << got;
        return;
    }
    const std::string want = SettingsFolder::slurp(golden);
    if (want != got)
        std::ofstream(beside, std::ios::binary) << got;
    else
        std::remove(beside.c_str());
    EXPECT_EQ(got, want) << "the text differs from " << golden << "; it is in " << beside;
}

GameSettings defaults() {
    GameSettings s;
    load_game_settings(L"none", L"/nonexistent/", &s);
    return s;
}

void expect_same(const GameSettings &got, const GameSettings &want) {
    EXPECT_EQ(0, std::memcmp(&got, &want, 49 * 4)) << "an integer field differs";
    for (int i = 0; i < 32; i++) {
        SCOPED_TRACE("gesture slot " + std::to_string(i));
        EXPECT_EQ(std::string(got.gestures[i].definition, 4), std::string(want.gestures[i].definition, 4));
        EXPECT_EQ(got.gestures[i].enabled, want.gestures[i].enabled);
    }
}

class ConfigDialog : public ::testing::Test {
   protected:
    SettingsFolder folder;
    int mslug = -1;

    void SetUp() override {
        handheld_shutdown();
        reset_windows();
        handheld_script_clear();
        register_launcher_resources();
        fill_catalogue();
        std::swprintf(launcher_folder, MAX_PATH, L"%ls", folder.folder().c_str());
        layout_number = 0;
        window_state.box_answer = 0;
        window_state.message_boxes = 0;
        mslug = find_catalogue_entry(L"mslug");
        ASSERT_GE(mslug, 0);
    }
    void TearDown() override {
        reset_windows();
        handheld_script_clear();
    }

    // Opens the dialog for a catalogue index (-1: the defaults) and runs the script in it;
    // the script must end the dialog.
    void run(int index, const std::string &script) {
        selected_index = index;
        std::string error;
        ASSERT_EQ(handheld_script(script.c_str(), &error), 1) << error;
        EXPECT_EQ(
            DialogBoxParamW(launcher_instance, MAKEINTRESOURCE(DIALOG_CONFIGURATION), nullptr, config_dialog_proc, 0),
            0);
    }
    std::string config_file(const std::string &name) { return folder.read("config/" + name + ".torvelcfg"); }
};

// Each page's every value, changed by the script, for one game that has a file of its own.
const char *const every_page =
    // Video
    "0 select 2028 3\n"
    "0 select 2029 2\n"
    "0 select 2030 2\n"
    "0 select 2031 1\n"
    "0 select 2032 0\n"
    // Sound
    "0 tab 2025 1\n"
    "0 tap 2033\n"
    "0 select 2035 2\n"
    "0 select 2034 0\n"
    "0 tap 2036\n"
    // Controls: the four directions, then "Screenshot" from the list
    "0 tab 2025 2\n"
    "0 tap 2069\n0 key 0x26\n"
    "0 tap 2072\n0 key 0x28\n"
    "0 tap 2070\n0 key 0x25\n"
    "0 tap 2071\n0 key 0x27\n"
    "0 select 2073 25\n0 tap 2074\n0 key 0x53\n"
    // ... and the on-screen buttons
    "0 tab 2060 1\n"
    "0 tap 2039\n"
    "0 select 2040 9\n"
    "0 select 2041 3\n"
    "0 select 2042 18\n"
    // Gestures: the mode, a new gesture (disabled), a changed one and a removed one
    "0 tab 2025 4\n"
    "0 select 2059 1\n"
    "0 select 2057 0\n0 tap 2058\n0 select 2061 1\n0 select 2062 4\n0 tap 2067\n0 tap 2066\n"
    "0 select 2057 17\n0 tap 2058\n0 select 2061 3\n0 select 2062 1\n0 select 2063 2\n0 select 2064 4\n0 tap 2066\n"
    "0 select 2057 13\n0 tap 2058\n0 select 2061 0\n0 tap 2066\n"
    "0 tap 2018\n";

TEST_F(ConfigDialog, EveryPageOfAGameReachesItsFile) {
    // The analog lists cannot be changed: what the file holds goes back unchanged.
    folder.write("config/mslug.torvelcfg", "[Input]\nAnalogControls=2\nAnalogSensibility=3\nAutofire=1\n");
    run(mslug, every_page);
    EXPECT_EQ(window_state.box_caption, "Confirmation");
    EXPECT_EQ(window_state.box_text, "Configuration saved");
    expect_golden_text(config_file("mslug"), "mslug.torvelcfg");

    GameSettings want = defaults();
    want.orientation = 3, want.scaling = 2, want.fx = 2, want.force_video = 1, want.frame_skip = 0;
    want.sound_enabled = 0, want.frequency = 2, want.bits = 0, want.stereo = 256;
    want.analog_controls = 2, want.analog_sensibility = 3, want.autofire = 1;
    want.key_function_code[0] = VK_UP, want.key_function_code[1] = VK_DOWN;
    want.key_function_code[2] = VK_LEFT, want.key_function_code[3] = VK_RIGHT;
    want.key_function_code[25] = 0x53;
    want.onscreen_buttons_orientation = 1;
    want.onscreen_red_button = 31, want.onscreen_green_button = 82, want.onscreen_yellow_button = 15;
    want.gestures_enabled = 1;
    std::memcpy(want.gestures[0].definition, "UR--", 4);
    want.gestures[0].enabled = 0;
    std::memcpy(want.gestures[17].definition, "LUDR", 4);
    std::memcpy(want.gestures[13].definition, "----", 4);
    want.gestures[13].enabled = 0;
    GameSettings got;
    load_game_settings(L"mslug", launcher_folder, &got);
    expect_same(got, want);
}

TEST_F(ConfigDialog, DefaultsAreSavedUnderTheirOwnNameAndReadForEveryGame) {
    run(-1,
        "0 tap 2037\n"  // "Load default" is grey for the defaults: nothing happens
        "0 select 2028 4\n"
        "0 select 2032 0\n"
        "0 tab 2025 1\n"
        "0 select 2035 1\n"
        "0 tap 2036\n"
        "0 tab 2025 2\n"
        "0 tap 2071\n0 key 0xc1\n"
        "0 tab 2060 1\n"
        "0 select 2040 25\n"
        "0 tab 2025 4\n"
        "0 select 2059 0\n"
        "0 select 2057 5\n0 tap 2058\n0 select 2061 2\n0 select 2062 3\n0 tap 2066\n"
        "0 tap 2018\n");
    EXPECT_EQ(window_state.message_boxes, 1);
    EXPECT_EQ(window_state.box_caption, "Confirmation");
    EXPECT_EQ(window_state.box_text,
              "Default configuration saved. Games will use this configuration by default if even not configured.");
    EXPECT_FALSE(folder.read("config/default.torvelcfg").empty());
    expect_golden_text(config_file("default"), "default.torvelcfg");

    GameSettings want = defaults();
    want.orientation = 4, want.frame_skip = 0, want.frequency = 1, want.stereo = 256;
    want.key_function_code[3] = 0xc1;
    want.onscreen_red_button = 57;
    want.gestures_enabled = 0;
    std::memcpy(want.gestures[5].definition, "DL--", 4);
    // A game without a file of its own reads the defaults, as the emulator does.
    GameSettings got;
    load_game_settings(L"mslug", launcher_folder, &got);
    expect_same(got, want);
}

TEST_F(ConfigDialog, CancelWritesNothing) {
    run(mslug, "0 select 2028 2\n0 tab 2025 1\n0 tap 2036\n0 tap 2020\n");
    EXPECT_EQ(window_state.message_boxes, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.root / "config"));
}

TEST_F(ConfigDialog, LoadDefaultAsksFirst) {
    folder.write("config/default.torvelcfg", "[Video]\nScaling=1\n[Gestures]\nGestureDef0=UDUD\n");
    folder.write("config/mslug.torvelcfg", "[Video]\nScaling=2\n");
    // Answered with Cancel: the dialog stays, the changes on the pages with it.
    window_state.box_answer = IDCANCEL;
    run(mslug, "0 select 2028 3\n0 tap 2037\n0 tap 2018\n");
    EXPECT_EQ(window_state.message_boxes, 2);
    EXPECT_EQ(window_state.box_text, "Configuration saved");
    GameSettings got;
    load_game_settings(L"mslug", launcher_folder, &got);
    EXPECT_EQ(got.orientation, 3);
    EXPECT_EQ(got.scaling, 2);

    // Answered with OK: the defaults are the game's, written under its name, and the
    // dialog closes without the changes made on its pages.
    window_state.box_answer = 0;
    window_state.message_boxes = 0;
    run(mslug, "0 select 2029 0\n0 tap 2037\n");
    EXPECT_EQ(window_state.message_boxes, 2);
    EXPECT_EQ(window_state.box_caption, "Ok");
    EXPECT_EQ(window_state.box_text, "Default configuration loaded. This dialog will be closed.");
    load_game_settings(L"mslug", launcher_folder, &got);
    EXPECT_EQ(got.orientation, 0);
    EXPECT_EQ(got.scaling, 1);
    EXPECT_EQ(std::string(got.gestures[0].definition, 4), "UDUD");
}

TEST_F(ConfigDialog, ASaveThatFailsSaysSo) {
    folder.write("config", "a file where the folder should be");
    run(mslug, "0 tap 2018\n");
    EXPECT_EQ(window_state.box_caption, "ERROR");
    EXPECT_EQ(window_state.box_text, "Error creating 'config' directory.");
    window_state.message_boxes = 0;
    run(mslug, "0 tap 2037\n");  // the defaults loaded, but they cannot be written either
    EXPECT_EQ(window_state.message_boxes, 3);
    EXPECT_EQ(window_state.box_text, "Error creating 'config' directory.");
}

TEST_F(ConfigDialog, StereoIsStoredAs256) {
    struct Row {
        const char *stored;
        const char *script;
        int saved;
    };
    const Row rows[] = {
        {"256", "", 256},
        {"255", "", 0},  // shown unchecked, so saved as off
        {"0", "0 tap 2036\n", 256},
        {"256", "0 tap 2036\n", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.stored) + " " + r.script);
        folder.write("config/mslug.torvelcfg", std::string("[Sound]\nStereo=") + r.stored + "\n");
        run(mslug, std::string("0 tab 2025 1\n") + r.script + "0 tap 2018\n");
        GameSettings got;
        load_game_settings(L"mslug", launcher_folder, &got);
        EXPECT_EQ(got.stereo, r.saved);
    }
}

TEST_F(ConfigDialog, KeyCapture) {
    struct Row {
        const char *what;
        const char *keys;  // after the capture dialog opened for "Fire A" (Assign button)
        int stored;        // KeyFunctionCode4 afterwards
    };
    const Row rows[] = {
        {"a device key", "0 key 0xc3\n", 0xc3},
        {"a stand-in key: the highest key held", "0 keydown 0xc1\n0 keydown 0xc2\n0 keydown 0x86\n0 keyup 0x86\n",
         0xc2},
        {"the other stand-in key", "0 keydown 0x60\n0 keydown 0x5b\n0 keyup 0x5b\n", 0x60},
        {"a stand-in key alone is taken as held", "0 key 0x86\n", 0x86},
        {"a stand-in key with nothing held keeps the code", "0 key 0x5b\n", 7},
        {"released for another key", "0 keydown 0x84\n0 keyup 0x0d\n", 0x0d},
        {"the first release ends it", "0 keydown 0x41\n0 keyup 0x42\n", 0x41},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Keys pressed before count as pressed until their state is asked once.
        for (int k = 0; k < 256; k++) GetAsyncKeyState(k);
        folder.write("config/mslug.torvelcfg", "[Input]\nKeyFunctionCode4=7\n");
        int opened = gx_state.input_closes;
        run(mslug, std::string("0 tab 2025 2\n0 select 2073 4\n0 tap 2074\n") + r.keys +
                       "0 keyup 0xc1\n0 keyup 0xc2\n0 keyup 0x60\n0 tap 2018\n");
        EXPECT_EQ(gx_state.input_closes, opened + 1);
        EXPECT_EQ(gx_state.input_open, 0);
        GameSettings got;
        load_game_settings(L"mslug", launcher_folder, &got);
        EXPECT_EQ(got.key_function_code[4], r.stored);
    }
    // "Assign button" with no key function chosen captures nothing.
    folder.write("config/mslug.torvelcfg", "[Input]\nKeyFunctionCode4=7\n");
    int closes = gx_state.input_closes;
    run(mslug, "0 tab 2025 2\n0 tap 2074\n0 key 0x41\n0 tap 2018\n");
    EXPECT_EQ(gx_state.input_closes, closes);
    GameSettings got;
    load_game_settings(L"mslug", launcher_folder, &got);
    for (int i = 0; i < 32; i++) EXPECT_EQ(got.key_function_code[i], i == 4 ? 7 : 0) << i;
}

TEST_F(ConfigDialog, OnscreenButtonsWithCodesNoKeyFunctionHas) {
    folder.write("config/mslug.torvelcfg",
                 "[Input]\nOnscreenRedButton=95\nOnscreenGreenButton=1234\nOnscreenYellowButton=0\n");
    // Lists without a selection keep their codes; a chosen one takes its key function's.
    run(mslug, "0 tab 2025 2\n0 tab 2060 1\n0 select 2042 1\n0 tap 2018\n");
    GameSettings got;
    load_game_settings(L"mslug", launcher_folder, &got);
    EXPECT_EQ(got.onscreen_red_button, 95);
    EXPECT_EQ(got.onscreen_green_button, 1234);
    EXPECT_EQ(got.onscreen_yellow_button, 84);
}

TEST_F(ConfigDialog, GestureEditorRefusesAndRetries) {
    // Slot 20 (Show Gfx) gets "DRDR", which slot 17 has: refused, then "DR" twice in a
    // row: refused, then "DRU" is taken.
    run(mslug,
        "0 tab 2025 4\n"
        "0 select 2057 20\n0 tap 2058\n"
        "0 select 2061 2\n0 select 2062 4\n0 select 2063 2\n0 select 2064 4\n0 tap 2066\n"
        "0 select 2063 4\n0 tap 2066\n"
        "0 select 2063 1\n0 select 2064 0\n0 tap 2066\n"
        "0 tap 2058\n"  // "Edit" is grey again once the list was refilled
        "0 tap 2018\n");
    EXPECT_EQ(window_state.message_boxes, 3);
    GameSettings got;
    load_game_settings(L"mslug", launcher_folder, &got);
    EXPECT_EQ(std::string(got.gestures[20].definition, 4), "DRU-");
    EXPECT_EQ(got.gestures[20].enabled, 1);
}

TEST_F(ConfigDialog, GestureEditorMessages) {
    struct Row {
        const char *strokes;
        const char *text;
    };
    const Row rows[] = {
        {"0 select 2061 2\n0 select 2062 2\n0 select 2063 1\n", "The same selection cannot be consecutive."},
        {"0 select 2061 3\n0 select 2062 2\n0 select 2063 4\n", "Gesture duplicated. Try another combination."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        window_state.message_boxes = 0;
        // The refusal is the last box: the dialog is then left with Cancel, which shows none.
        run(mslug, std::string("0 tab 2025 4\n0 select 2057 0\n0 tap 2058\n") + r.strokes +
                       "0 tap 2066\n0 select 2061 0\n0 tap 2066\n0 tap 2020\n");
        EXPECT_EQ(window_state.message_boxes, 1);
        EXPECT_EQ(window_state.box_caption, "Fail");
        EXPECT_EQ(window_state.box_text, r.text);
    }
}

// How each page looks, on the 240 x 320 screen.
TEST_F(ConfigDialog, PagesLookAsTheyShould) {
    const std::string dir = folder.root.string() + "/";
    folder.write("config/mslug.torvelcfg", "[Gestures]\nGesEnabled3=0\nGesEnabled=1\n");
    run(mslug, "0 screenshot " + dir +
                   "video.png\n"
                   "0 tab 2025 1\n0 screenshot " +
                   dir +
                   "sound.png\n"
                   "0 tab 2025 2\n0 screenshot " +
                   dir +
                   "device_buttons.png\n"
                   "0 select 2073 25\n0 tap 2074\n0 screenshot " +
                   dir +
                   "key_capture.png\n0 key 0x41\n"
                   "0 tab 2060 1\n0 screenshot " +
                   dir +
                   "onscreen_buttons.png\n"
                   "0 tab 2025 3\n0 screenshot " +
                   dir +
                   "emulator.png\n"
                   "0 tab 2025 4\n0 select 2057 9\n0 screenshot " +
                   dir +
                   "gestures.png\n"
                   "0 tap 2058\n0 screenshot " +
                   dir +
                   "gesture_editor.png\n0 tap 2066\n"
                   "0 tap 2020\n");
    for (const char *page : {"video", "sound", "device_buttons", "key_capture", "onscreen_buttons", "emulator",
                             "gestures", "gesture_editor"}) {
        SCOPED_TRACE(page);
        expect_golden(dir + page + ".png", std::string("config_") + page);
    }
}

// On a 480-wide screen the pages' own positions, the columns and the icons are doubled.
TEST_F(ConfigDialog, WideLayoutDoublesWhatTheLauncherPlaces) {
    handheld_shutdown();
    ::setenv("HANDHELD_SCREEN", "480x640", 1);
    layout_number = 2;
    const std::string dir = folder.root.string() + "/";
    folder.write("config/mslug.torvelcfg", "[Gestures]\nGesEnabled2=0\n");
    run(mslug, "0 tab 2025 2\n0 tab 2060 1\n0 screenshot " + dir +
                   "controls.png\n"
                   "0 tab 2025 4\n0 select 2057 2\n0 screenshot " +
                   dir + "gestures.png\n0 tap 2020\n");
    ::unsetenv("HANDHELD_SCREEN");
    handheld_shutdown();
    expect_golden(dir + "controls.png", "config_wide_onscreen_buttons");
    expect_golden(dir + "gestures.png", "config_wide_gestures");
}

}  // namespace
