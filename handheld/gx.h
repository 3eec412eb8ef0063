// GAPI: the full-screen display and key input of the handheld.
#pragma once
#include <cstdint>

#include "handheld/wintypes.h"

constexpr uint32_t GX_FULLSCREEN = 0x01;
constexpr uint32_t GX_NORMALKEYS = 0x02;

int GXOpenDisplay(HWND window, uint32_t flags);
int GXCloseDisplay();
int GXOpenInput();
int GXCloseInput();

// State of the stand-in, for tests.
struct GxState {
    int display_open;
    int input_open;
    int display_closes;
    int input_closes;
};
extern GxState gx_state;
