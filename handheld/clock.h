// The performance counter and the tick count (headless: the virtual clock of device.h).
#pragma once
#include "handheld/wintypes.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
DWORD GetTickCount();
