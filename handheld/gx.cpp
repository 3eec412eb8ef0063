#include "handheld/gx.h"

GxState gx_state;

int GXOpenDisplay(HWND, uint32_t) {
    gx_state.display_open = 1;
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
