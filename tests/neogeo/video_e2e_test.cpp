// The picture of the real program on the synthetic set, headless, as the device's
// screen shows it: the cartridge's sprites (flips, a shrunk chain, a ring over
// stripes) and its fix text from either fix set, on the normal setup ("joyjoy") and
// on the raster setup ("karnovr"), where the raster interrupt changes the fix set and
// a sprite's colour in the middle of the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "golden.h"
#include "support/synthetic_run.h"

namespace {

// The screenshot a run wrote, decoded; an empty picture when there is none.
Picture screenshot(const SyntheticRun &run, const std::string &name) {
    Picture p;
    auto it = run.written.find(name);
    if (it == run.written.end()) return p;
    const std::string path = testing::TempDir() + "/" + name;
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(it->second.data(), 1, it->second.size(), f);
        std::fclose(f);
    }
    read_png_file(path, &p);
    std::remove(path.c_str());
    return p;
}

// Backup RAM with the cartridge's video mode word (its NVRAM file, words high byte first).
std::string nvram_with_video_mode(int mode) {
    std::string nv(8192, '\0');
    nv[0x41] = char(mode);
    return nv;
}

TEST(SyntheticPicture, NormalSetupShowsTheBoardsThenTheCartridgesFixText) {
    SyntheticFolder folder;
    SyntheticRunOptions options;
    options.script = "500 screenshot board_fix.png\n1500 screenshot cartridge_fix.png\n1600 close\n";
    SyntheticRun run = folder.run(options);
    ASSERT_FALSE(run.timed_out) << run.stderr_text;
    EXPECT_TRUE(matches_golden(screenshot(run, "board_fix.png"), "joyjoy_board_fix"));
    EXPECT_TRUE(matches_golden(screenshot(run, "cartridge_fix.png"), "joyjoy_cartridge_fix"));
}

// Late mode: every frame also sends a sound command in its last 50 microseconds, so
// the next frame begins with the 68000 in the handshake; it then waits in the loop
// that the idle skip of "karnovr" suspends. The frames still come, and are drawn.
TEST(SyntheticPicture, RasterSetupChangesFixSetAndColoursBelowItsRasterLine) {
    SyntheticFolder folder;
    folder.put("nvram/karnovr.nv", nvram_with_video_mode(1));
    SyntheticRunOptions options;
    options.game = "karnovr";
    options.script = "500 screenshot raster.png\n2000 close\n";
    SyntheticRun run = folder.run(options);
    ASSERT_FALSE(run.timed_out) << run.stderr_text;
    EXPECT_TRUE(matches_golden(screenshot(run, "raster.png"), "karnovr_raster"));
    const std::string nv = run.written["nvram/karnovr.nv"];
    EXPECT_GE(synthetic_result_long(nv, SR_FRAMES), 110u);
    EXPECT_GE(synthetic_result_word(nv, SR_VIDEO + 2), 110);  // late commands
    EXPECT_EQ(synthetic_result_word(nv, SR_VIDEO + 6) >> 7 & 0xff, 0);
    EXPECT_EQ(synthetic_result_word(nv, SR_EXCEPTION), 0);
}

}  // namespace
