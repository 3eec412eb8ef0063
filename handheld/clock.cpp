#include "handheld/clock.h"

#include "handheld/device.h"

// The counter runs in microseconds.
BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = 1000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *count) {
    if (!count) return FALSE;
    count->QuadPart = static_cast<int64_t>(handheld_clock_read());
    return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(handheld_clock_read() / 1000); }
