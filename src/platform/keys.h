// Device keys, stylus gestures and on-screen buttons.
#pragma once
#include <cstdint>

#include "handheld/wintypes.h"

struct DefaultInputEntry;

constexpr int KEY_FUNCTIONS = 32;

// The virtual-key code of each key function (0 = none), filled by platform_start.
extern uint16_t device_keys[KEY_FUNCTIONS];
// The device keys as they act under the current screen rotation.
extern uint16_t active_keys[KEY_FUNCTIONS];

LRESULT main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int is_key_held(int code);
void adapt_default_keys(DefaultInputEntry *table);
// Rebuilds the active keys and lets go of everything held.
void reset_key_tables();
