// Resource numbers of the configuration dialog and its pages (fixed on both layouts,
// but for the gesture icons).
#pragma once

// Dialogs (DIALOG_CONFIGURATION, 207, is with the launcher's in resources.h)
constexpr int DIALOG_VIDEO_PAGE = 208;
constexpr int DIALOG_SOUND_PAGE = 209;
constexpr int DIALOG_CONTROLS_PAGE = 210;
constexpr int DIALOG_EMULATOR_PAGE = 211;
constexpr int DIALOG_GESTURES_PAGE = 212;
constexpr int DIALOG_DEVICE_BUTTONS = 213;
constexpr int DIALOG_ONSCREEN_BUTTONS = 214;
constexpr int DIALOG_GESTURE_EDITOR = 215;
constexpr int DIALOG_KEY_CAPTURE = 216;

// The configuration dialog
constexpr int CONTROL_SAVE = 2018;
constexpr int CONTROL_CANCEL = 2020;
constexpr int CONTROL_CONFIG_TABS = 2025;
constexpr int CONTROL_CONFIG_HEADING = 2026;
constexpr int CONTROL_LOAD_DEFAULT = 2037;
// Video and Sound pages
constexpr int CONTROL_ORIENTATION = 2028;
constexpr int CONTROL_SCALING = 2029;
constexpr int CONTROL_FX = 2030;
constexpr int CONTROL_FORCE_VIDEO = 2031;
constexpr int CONTROL_FRAME_SKIP = 2032;
constexpr int CONTROL_SOUND_ENABLED = 2033;
constexpr int CONTROL_BITS = 2034;
constexpr int CONTROL_FREQUENCY = 2035;
constexpr int CONTROL_STEREO = 2036;
// Controls page and its sub-pages
constexpr int CONTROL_AUTOFIRE = 2054;
constexpr int CONTROL_ANALOG = 2055;
constexpr int CONTROL_SENSIBILITY = 2056;
constexpr int CONTROL_CONTROLS_TABS = 2060;
constexpr int CONTROL_BUTTON_UP = 2069;
constexpr int CONTROL_BUTTON_LEFT = 2070;
constexpr int CONTROL_BUTTON_RIGHT = 2071;
constexpr int CONTROL_BUTTON_DOWN = 2072;
constexpr int CONTROL_ACTIONS = 2073;
constexpr int CONTROL_ASSIGN = 2074;
constexpr int CONTROL_CAPTURE_PROMPT = 2075;
constexpr int CONTROL_BANDS_ACROSS = 2038;  // three horizontal bands
constexpr int CONTROL_BANDS_DOWN = 2039;    // three vertical bands
constexpr int CONTROL_RED_BUTTON = 2040;
constexpr int CONTROL_GREEN_BUTTON = 2041;
constexpr int CONTROL_YELLOW_BUTTON = 2042;
// Gestures page and editor
constexpr int CONTROL_GESTURE_LIST = 2057;
constexpr int CONTROL_GESTURE_EDIT = 2058;
constexpr int CONTROL_GESTURE_MODE = 2059;
constexpr int CONTROL_FIRST_STROKE = 2061;  // 2061-2064: the four strokes
constexpr int CONTROL_GESTURE_OK = 2066;
constexpr int CONTROL_GESTURE_ENABLED = 2067;

// Icons of a gesture's row (layout: 24 x 24 on the wide layout)
constexpr int ICON_GESTURE_ON = 118;   // a green tick
constexpr int ICON_GESTURE_OFF = 119;  // a red cross
// Pictures of the on-screen buttons page
constexpr int BITMAP_RED_BUTTON = 1003;
constexpr int BITMAP_GREEN_BUTTON = 1004;
constexpr int BITMAP_YELLOW_BUTTON = 1005;
constexpr int BITMAP_BANDS_ACROSS = 1006;  // a handheld in three horizontal bands, upright
constexpr int BITMAP_BANDS_ACROSS_TURNED = 1007;
constexpr int BITMAP_BANDS_DOWN = 1008;  // in three vertical bands
constexpr int BITMAP_BANDS_DOWN_TURNED = 1009;

// Adds the configuration dialog's resources to the launcher's.
void register_config_resources();
