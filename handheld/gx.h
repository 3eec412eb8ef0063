// GAPI: the full-screen display and key input of the handheld.
#pragma once
#include <cstdint>

#include "handheld/wintypes.h"

constexpr uint32_t GX_FULLSCREEN = 0x01;
constexpr uint32_t GX_NORMALKEYS = 0x02;

// The device's own buttons, as virtual-key codes (the d-pad gives VK_UP ... of window.h,
// its centre press VK_RETURN).
constexpr int DEVICE_KEY_A = 0xC1;
constexpr int DEVICE_KEY_B = 0xC2;
constexpr int DEVICE_KEY_C = 0xC3;
constexpr int DEVICE_KEY_START = 0x0D;

// The device's game keys: each key's virtual-key code and where the key sits on the case.
struct GXKeyList {
    short vkUp;
    POINT ptUp;
    short vkDown;
    POINT ptDown;
    short vkLeft;
    POINT ptLeft;
    short vkRight;
    POINT ptRight;
    short vkA;
    POINT ptA;
    short vkB;
    POINT ptB;
    short vkC;
    POINT ptC;
    short vkStart;
    POINT ptStart;
};
static_assert(sizeof(GXKeyList) == 96);

// Pixel format bits of GXDisplayProperties::ffFormat.
constexpr uint32_t kfDirect = 0x20;
constexpr uint32_t kfDirect565 = 0x80;

struct GXDisplayProperties {
    DWORD cxWidth;
    DWORD cyHeight;
    long cbxPitch;  // bytes from a pixel to its right neighbour
    long cbyPitch;  // bytes from a pixel to the one below
    long cBPP;
    DWORD ffFormat;
};

int GXOpenDisplay(HWND window, uint32_t flags);
GXDisplayProperties GXGetDisplayProperties();
// The first pixel of the screen, to be written until GXEndDraw; null while the display
// is not open.
void *GXBeginDraw();
int GXEndDraw();
int GXCloseDisplay();
int GXOpenInput();
int GXCloseInput();
// The device's game keys (the stand-in has one layout, that of GX_NORMALKEYS).
GXKeyList GXGetDefaultKeys(int options);

// State of the stand-in, for tests.
struct GxState {
    int display_open;
    int input_open;
    int display_closes;
    int input_closes;
    int default_keys_options;  // of the last GXGetDefaultKeys
    int drawing;               // between GXBeginDraw and GXEndDraw
    int draws;                 // completed GXBeginDraw / GXEndDraw pairs
};
extern GxState gx_state;
