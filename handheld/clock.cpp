#include "handheld/clock.h"

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

void Sleep(DWORD milliseconds) {
    if (handheld_headless()) {
        handheld_clock_advance(static_cast<uint64_t>(milliseconds) * 1000);
        return;
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The set clock as seconds of a UTC calendar (so no time zone moves it), and the
// device clock's reading at that moment; -1 when the host's clock is used.
static std::time_t set_clock_base = -1;
static uint64_t set_clock_start_us;

bool handheld_parse_clock(const char *text, std::time_t *out) {
    std::tm t{};
    char extra;
    if (!text || std::sscanf(text, "%d-%d-%d %d:%d:%d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                             &t.tm_sec, &extra) != 6)
        return false;
    const std::tm asked = t;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const std::time_t seconds = timegm(&t);
    // A date that does not exist (a 30th of February, a 61st second) comes back moved.
    if (seconds == -1 || t.tm_year + 1900 != asked.tm_year || t.tm_mon + 1 != asked.tm_mon ||
        t.tm_mday != asked.tm_mday || t.tm_hour != asked.tm_hour || t.tm_min != asked.tm_min ||
        t.tm_sec != asked.tm_sec)
        return false;
    if (out) *out = seconds;
    return true;
}

// The stand-in's start has checked the setting (handheld_settings_error).
static bool clock_is_set() {
    static bool read = false;
    if (!read) {
        read = true;
        const char *text = std::getenv("HANDHELD_CLOCK");
        if (text && *text && handheld_parse_clock(text, &set_clock_base)) set_clock_start_us = handheld_clock_peek();
    }
    return set_clock_base != -1;
}

std::time_t handheld_time(std::time_t *out) {
    std::time_t now = clock_is_set()
                          ? set_clock_base + static_cast<std::time_t>((handheld_clock_peek() - set_clock_start_us) / 1000000)
                          : std::time(nullptr);
    if (out) *out = now;
    return now;
}

std::tm *handheld_localtime(const std::time_t *t) {
    static std::tm result;
    if (!t) return nullptr;
    return (clock_is_set() ? gmtime_r(t, &result) : localtime_r(t, &result)) ? &result : nullptr;
}
