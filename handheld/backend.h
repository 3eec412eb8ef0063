// What each back end of the stand-in provides (device.cpp chooses one).
#pragma once
#include <cstdint>

#include "handheld/device.h"

struct Backend {
    const char *name;
    bool (*open)(int width, int height);
    void (*close)();
    bool (*next_event)(DeviceEvent *event);
    // Waits up to this long for an event; false when none can come any more.
    bool (*wait_event)(int ms);
    void (*present)(const HandheldScreen &screen);
    // The button chosen (IDOK, IDYES ...).
    int (*message_box)(const char *text, const char *caption, UINT type);
    void (*raise)();
};

extern const Backend sdl_backend;
extern const Backend headless_backend;
