// The device's input as it enters the window model, and the headless script's events
// that name controls (a tap on a control, a row, a tab, a menu command, a key).
#pragma once
#include "handheld/device.h"
#include "handheld/wintypes.h"

void stylus_event(DeviceEvent::Kind kind, int x, int y);
void key_event(bool down, int key);
// A tap at a point of the screen: down, then up.
void tap_at(int x, int y);
// Runs an event of the script that names a control; an event that cannot be done ends
// the program with a message naming its line.
void run_script_event(const DeviceEvent &event);
// Serves other processes' requests for at most this long (real time), ending as soon
// as one has brought a window of this process to the front.
void serve_other_processes(uint64_t real_ms);
// The shown control with this id in the topmost usable window, or null.
HWND find_shown_control(HWND window, int id);
