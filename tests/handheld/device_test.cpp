// The simulated screen, its PNG file and the clock.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "handheld/clock.h"
#include "handheld/device.h"
#include "handheld/window.h"

static uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

TEST(HandheldScreen, SizeComesFromTheSettingElse240By320) {
    struct Row {
        const char *setting;
        int width, height;
    } rows[] = {{nullptr, 240, 320}, {"", 240, 320}, {"480x640", 480, 640}, {"800x480", 800, 480}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.setting ? r.setting : "unset");
        handheld_shutdown();
        if (r.setting) ::setenv("HANDHELD_SCREEN", r.setting, 1);
        else ::unsetenv("HANDHELD_SCREEN");
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), r.width);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), r.height);
        EXPECT_TRUE(handheld_headless());
    }
    ::unsetenv("HANDHELD_SCREEN");
    handheld_shutdown();
}

TEST(HandheldScreen, SavesThePixelsAsPng) {
    handheld_shutdown();
    ::setenv("HANDHELD_SCREEN", "20x16", 1);
    handheld_start();
    ::unsetenv("HANDHELD_SCREEN");
    HandheldScreen &s = handheld_screen;
    s.pixels[0] = 0xF800;                  // red
    s.pixels[1] = 0x07E0;                  // green
    s.pixels[15 * s.pitch + 19] = 0x001F;  // blue, last pixel
    std::string path = "/tmp/handheld-png-" + std::to_string(::getpid()) + ".png";
    ASSERT_EQ(handheld_save_png(path.c_str()), 1);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());

    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ASSERT_GT(f.size(), 8u);
    ASSERT_TRUE(std::equal(signature, signature + 8, f.begin()));
    std::vector<uint8_t> idat;
    bool ended = false;
    for (size_t at = 8; at + 12 <= f.size();) {
        uint32_t len = be32(&f[at]);
        ASSERT_LE(at + 12 + len, f.size());
        std::string type(f.begin() + at + 4, f.begin() + at + 8);
        EXPECT_EQ(be32(&f[at + 8 + len]), crc32(0, &f[at + 4], len + 4)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(be32(&f[at + 8]), 20u);
            EXPECT_EQ(be32(&f[at + 12]), 16u);
            EXPECT_EQ(f[at + 16], 8);  // bits
            EXPECT_EQ(f[at + 17], 2);  // RGB
        }
        if (type == "IDAT") idat.insert(idat.end(), f.begin() + at + 8, f.begin() + at + 8 + len);
        if (type == "IEND") ended = true;
        at += 12 + len;
    }
    EXPECT_TRUE(ended);
    uLongf size = 16 * (1 + 20 * 3);
    std::vector<uint8_t> raw(size);
    ASSERT_EQ(uncompress(raw.data(), &size, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(size, 16u * 61);
    EXPECT_EQ(raw[0], 0);  // no filter
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 1, raw.begin() + 10),
              (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(raw.end() - 3, raw.end()), (std::vector<uint8_t>{0, 0, 255}));
    handheld_shutdown();
}

TEST(HandheldClock, VirtualClockMovesOnWithEveryReadSoNothingWaits) {
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 1000000);
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(b.QuadPart - a.QuadPart, 10);
    // A frame's busy wait ends at once in host time and within a reading of its target, so
    // a headless frame lasts its period and the measured frame rate is the game's.
    int reads = 0;
    for (QueryPerformanceCounter(&a); b.QuadPart < a.QuadPart + 16667; reads++) QueryPerformanceCounter(&b);
    EXPECT_LE(reads, 1667);
    EXPECT_LT(b.QuadPart - (a.QuadPart + 16667), 10);
    DWORD t = GetTickCount();
    handheld_clock_advance(5000000);
    EXPECT_GE(GetTickCount() - t, 5000u);
}

// Headless a sleep does not wait: the clock moves on by the time asked, and a wait that
// sleeps ends on the same reading as one that reads the counter throughout.
TEST(HandheldClock, HeadlessSleepMovesTheVirtualClockOn) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    Sleep(60000);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(b.QuadPart - a.QuadPart, 60000000 + 10);
    Sleep(0);
    QueryPerformanceCounter(&a);
    EXPECT_EQ(a.QuadPart - b.QuadPart, 10);
}

// The only test of this program that reads the device's calendar clock, which takes its
// setting once.
TEST(HandheldClock, SetClockRunsOnWithTheDeviceClock) {
    ::setenv("HANDHELD_CLOCK", "2028-02-29 23:59:07", 1);
    std::time_t first = handheld_time(nullptr);
    const std::tm *t = handheld_localtime(&first);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tm_year, 128);
    EXPECT_EQ(t->tm_mon, 1);
    EXPECT_EQ(t->tm_mday, 29);
    EXPECT_EQ(t->tm_hour, 23);
    EXPECT_EQ(t->tm_min, 59);
    EXPECT_EQ(t->tm_sec, 7);
    EXPECT_EQ(t->tm_wday, 2);  // a Tuesday
    handheld_clock_advance(53 * 1000000ull);
    std::time_t later;
    EXPECT_EQ(handheld_time(&later), first + 53);
    t = handheld_localtime(&later);
    EXPECT_EQ(t->tm_mon, 2);  // 1 March
    EXPECT_EQ(t->tm_mday, 1);
    EXPECT_EQ(t->tm_hour, 0);
    ::unsetenv("HANDHELD_CLOCK");
}
