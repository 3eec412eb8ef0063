// What each back end of the stand-in provides (device.cpp chooses one).
#pragma once
#include <cstdint>
#include <istream>
#include <string>

#include "handheld/device.h"

struct Backend {
    const char *name;
    // False when it cannot: *why says why.
    bool (*open)(int width, int height, std::string *why);
    void (*close)();
    bool (*next_event)(DeviceEvent *event);
    // Waits up to this long for an event; false when none can come any more.
    bool (*wait_event)(int ms);
    void (*present)(const HandheldScreen &screen);
    void (*raise)();
};

// Reads an event of the script that names a control (script.cpp): the reason when the
// line is not one, empty when it is.
std::string parse_named_event(const std::string &command, std::istream &in, DeviceEvent *event);

extern const Backend sdl_backend;
extern const Backend headless_backend;
