/*
 * Gives a program direct access to the pixels of handheld_screen and a fixed key layout, recording
 * the calls in gx_state. GXOpenDisplay must come before GXBeginDraw; the caller then writes
 * pixels, and GXEndDraw marks the screen as changed. Opening and closing the input only updates
 * the record.
 */
#include "handheld/gx.h"

#include "handheld/device.h"
#include "handheld/window.h"

GxState gx_state;

int GXOpenDisplay(HWND, uint32_t) {
    gx_state.display_open = 1;
    return 1;
}

GXDisplayProperties GXGetDisplayProperties() {
    handheld_start();
    GXDisplayProperties p{};
    p.cxWidth = static_cast<DWORD>(handheld_screen.width);
    p.cyHeight = static_cast<DWORD>(handheld_screen.height);
    p.cbxPitch = 2;
    // The screen's pitch is in pixels and this field in bytes: 240 becomes 480.
    p.cbyPitch = handheld_screen.pitch * 2;
    p.cBPP = 16;
    p.ffFormat = kfDirect | kfDirect565;
    return p;
}

void *GXBeginDraw() {
    if (!gx_state.display_open) return nullptr;
    handheld_start();
    gx_state.drawing = 1;
    return handheld_screen.pixels;
}

int GXEndDraw() {
    // An end without a begin returns 0 and neither counts a draw nor marks the screen.
    if (!gx_state.drawing) return 0;
    gx_state.drawing = 0;
    gx_state.draws++;
    handheld_screen.changed = 1;
    return 1;
}

int GXCloseDisplay() {
    gx_state.display_open = 0;
    gx_state.display_closes++;
    return 1;
}

int GXOpenInput() {
    gx_state.input_open = 1;
    return 1;
}

int GXCloseInput() {
    gx_state.input_open = 0;
    gx_state.input_closes++;
    return 1;
}

GXKeyList GXGetDefaultKeys(int options) {
    // The options are only recorded; they do not alter the layout.
    gx_state.default_keys_options = options;
    GXKeyList keys{};
    // The d-pad sits below the screen, the buttons A, B, C to its sides, Start in its centre.
    keys.vkUp = VK_UP;
    keys.ptUp = {120, 330};
    keys.vkDown = VK_DOWN;
    keys.ptDown = {120, 370};
    keys.vkLeft = VK_LEFT;
    keys.ptLeft = {100, 350};
    keys.vkRight = VK_RIGHT;
    keys.ptRight = {140, 350};
    keys.vkA = DEVICE_KEY_A;
    keys.ptA = {30, 350};
    keys.vkB = DEVICE_KEY_B;
    keys.ptB = {60, 350};
    keys.vkC = DEVICE_KEY_C;
    keys.ptC = {180, 350};
    keys.vkStart = DEVICE_KEY_START;
    keys.ptStart = {120, 350};
    return keys;
}
