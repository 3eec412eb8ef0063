// The real emulator run headless on the synthetic set: its screenshots are what the panel
// shows, in the direct display mode too, and taps press the on-screen button they land on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "launcher/png_reader.h"
#include "support/synthetic_run.h"

namespace {

PngImage screenshot(const char *screen, int force_video) {
    SyntheticFolder folder;
    folder.put("config/joyjoy.torvelcfg", "[Video]\nForceVideo=" + std::to_string(force_video) + "\n");
    SyntheticRunOptions options;
    const std::string shot = folder.path() + "/shot.png";
    options.script = "3000 screenshot " + shot + "\n3100 close\n";
    options.env = {{"HANDHELD_SCREEN", screen}};
    SyntheticRun run = folder.run(options);
    EXPECT_FALSE(run.timed_out);
    PngImage image{};
    FILE *f = std::fopen(shot.c_str(), "rb");
    EXPECT_TRUE(f && png_read_file(f, &image) == 1) << screen << " ForceVideo " << force_video;
    if (f) std::fclose(f);
    return image;
}

// The direct mode drives the panel at half resolution: the panel shows the picture of the
// normal mode on a screen of half the size, each pixel 2 x 2 (not the frame buffer as it lies,
// half pictures side by side in the top quarter).
TEST(RunScreen, ScreenshotInTheDirectModeIsTheHalfSizedPictureDoubled) {
    struct Row {
        const char *screen, *half;
    } rows[] = {{"480x640", "240x320"}, {"240x320", "120x160"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.screen);
        const PngImage direct = screenshot(r.screen, 1), normal = screenshot(r.half, 0);
        ASSERT_EQ(direct.width, 2 * normal.width);
        ASSERT_EQ(direct.height, 2 * normal.height);
        ASSERT_EQ(direct.pixels.size(), 3u * direct.width * direct.height);
        ASSERT_EQ(normal.pixels.size(), 3u * normal.width * normal.height);
        int lit = 0, differing = 0;
        for (uint32_t y = 0; y < direct.height; y++)
            for (uint32_t x = 0; x < direct.width; x++)
                for (uint32_t c = 0; c < 3; c++) {
                    const uint8_t d = direct.pixels[3 * (y * direct.width + x) + c];
                    lit += d != 0;
                    differing += d != normal.pixels[3 * ((y / 2) * normal.width + x / 2) + c];
                }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(lit, 0) << "the picture is there";
    }
}

// A tap in the middle of each third of the screen, with only one on-screen button given a
// code the cartridge counts (player 1's button A): one press, from that button's third
// only. The game is horizontal, so the turned screen's thirds lie across the panel's width,
// the yellow button's on the left.
TEST(RunScreen, TapsPressTheOnscreenButtonOfTheirThird) {
    struct Mode {
        const char *screen;
        int force_video, width, height;
    } modes[] = {
        {"240x320", 0, 240, 320}, {"480x640", 0, 480, 640}, {"240x320", 1, 240, 320}, {"480x640", 1, 480, 640}};
    const char *buttons[] = {"OnscreenYellowButton", "OnscreenGreenButton", "OnscreenRedButton"};
    for (const Mode &m : modes) {
        for (int counted = 0; counted < 3; counted++) {
            SCOPED_TRACE(testing::Message() << m.screen << " ForceVideo " << m.force_video << ", " << buttons[counted]);
            SyntheticFolder folder;
            std::string settings = "[Video]\nForceVideo=" + std::to_string(m.force_video) + "\n[Input]\n";
            for (int b = 0; b < 3; b++) settings += std::string(buttons[b]) + "=" + (b == counted ? "95" : "0") + "\n";
            folder.put("config/joyjoy.torvelcfg", settings);
            SyntheticRunOptions options;
            for (int third = 0; third < 3; third++) {
                const std::string at =
                    std::to_string(m.width * (2 * third + 1) / 6) + " " + std::to_string(m.height / 2);
                const int ms = 1000 + 500 * third;
                options.script +=
                    std::to_string(ms) + " down " + at + "\n" + std::to_string(ms + 200) + " up " + at + "\n";
            }
            options.script += "3000 close\n";
            options.env = {{"HANDHELD_SCREEN", m.screen}};
            SyntheticRun run = folder.run(options);
            EXPECT_FALSE(run.timed_out);
            const std::string &nv = run.written["nvram/joyjoy.nv"];
            ASSERT_EQ(synthetic_result_long(nv, SR_MAGIC), 0x53594e54u) << run.stderr_text;
            EXPECT_EQ(synthetic_result_word(nv, SR_KEYS), 1);
        }
    }
}

}  // namespace
