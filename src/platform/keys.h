// Device keys, stylus gestures and on-screen buttons.
#pragma once
#include <cstdint>

#include "handheld/wintypes.h"
#include "settings/key_functions.h"

struct DefaultInputEntry;

// The virtual-key code of each key function (0 = none), filled by platform_start.
extern uint16_t device_keys[KEY_FUNCTIONS];
// The device keys as they act under the current screen rotation.
extern uint16_t active_keys[KEY_FUNCTIONS];

// What the keys and the stylus hold; a code of 0 never counts as held.
struct HeldInput {
    uint16_t key_codes[KEY_FUNCTIONS];  // held through each key function
    uint16_t red, green, yellow;        // the on-screen button under the stylus
    uint16_t gesture_code;              // the last gesture, until it is asked for once
    int stylus_up;                      // 1 while the stylus is off the screen
    POINT last_point;                   // logical screen coordinates
    char gesture[6];                    // '-' then up to 4 direction letters, padded with '-'
    int gesture_length;                 // 1 to 5
};
extern HeldInput held_input;

LRESULT main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// code when it is held (a gesture's code only at the first ask), else 0.
int is_key_held(int code);
// The default keys need no change on this device.
void adapt_default_keys(DefaultInputEntry *table);
// Rebuilds the active keys for the rotation and lets go of everything held.
void reset_key_tables();
// Window coordinates to logical screen coordinates.
void map_stylus_point(int *x, int *y);
