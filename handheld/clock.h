// The performance counter and the tick count (headless: the virtual clock of device.h).
#pragma once
#include <ctime>

#include "handheld/wintypes.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
DWORD GetTickCount();
// Gives up the processor for at least that many milliseconds (0: for the rest of its
// turn). Headless nothing waits: the virtual clock moves on by the time asked.
void Sleep(DWORD milliseconds);

// The C library's time and local time on the device. HANDHELD_CLOCK="YYYY-MM-DD HH:MM:SS"
// sets the device's clock to that local time when first read; it then runs on with the
// clock above (headless: the virtual one). Without it the host's clock is the device's.
std::time_t handheld_time(std::time_t *out);
// The time a HANDHELD_CLOCK text stands for (seconds of a UTC calendar); false when it is
// not "YYYY-MM-DD HH:MM:SS" or names no such moment.
bool handheld_parse_clock(const char *text, std::time_t *out);
std::tm *handheld_localtime(const std::time_t *t);
