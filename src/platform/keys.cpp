// The main window's procedure and the held keys (the key and stylus handling is not
// written yet: nothing is ever held).
#include "platform/keys.h"

#include <cstring>

#include "handheld/window.h"

uint16_t device_keys[KEY_FUNCTIONS];
uint16_t active_keys[KEY_FUNCTIONS];

LRESULT main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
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

int is_key_held(int) { return 0; }

void adapt_default_keys(DefaultInputEntry *) {}

void reset_key_tables() { std::memcpy(active_keys, device_keys, sizeof active_keys); }
