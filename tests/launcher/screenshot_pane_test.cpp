// The screenshot pane in the main dialog: which file it shows for the selection, how
// the picture is placed, and the files it refuses.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <string>

#include "handheld/device.h"
#include "handheld/dialog.h"
#include "handheld/window.h"
#include "launcher/catalogue.h"
#include "launcher/game_list.h"
#include "launcher/golden.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"
#include "png_fixture.h"
#include "settings/settings_fixture.h"

namespace {

using namespace png_fixture;

// A picture of one colour, which the screen shows nowhere else.
Picture solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    Picture p{width, height, 8, 2, {}};
    for (uint32_t i = 0; i < width * height; i++) p.pixels.insert(p.pixels.end(), {r, g, b});
    return p;
}

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// The screen as a script's screenshot saved it.
struct Shot {
    PngImage image{};
    Rgb at(int x, int y) const {
        const uint8_t *p = &image.pixels[static_cast<size_t>(y) * image.row_bytes + 3 * x];
        return {p[0], p[1], p[2]};
    }
    // The box of the pixels of that colour; empty (right < left) when none.
    RECT box_of(Rgb colour) const {
        RECT r = {1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < static_cast<int>(image.height); y++)
            for (int x = 0; x < static_cast<int>(image.width); x++)
                if (at(x, y) == colour) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

class ScreenshotPane : public ::testing::Test {
   protected:
    SettingsFolder folder;
    void SetUp() override {
        handheld_shutdown();
        reset_windows();
        handheld_script_clear();
        register_launcher_resources();
        std::swprintf(launcher_folder, MAX_PATH, L"%ls", folder.folder().c_str());
        layout_number = 0;
        launcher_settings = {0, 1, 1, 1, 1, 1, 0, 1};  // only sets present; the screenshot pane
        // Listed by title: Metal Slug, then The King of Fighters '98.
        std::filesystem::create_directories(folder.root / "roms/mslug");
        std::filesystem::create_directories(folder.root / "roms/kof98");
        std::filesystem::create_directories(folder.root / "screenshots");
    }
    void TearDown() override {
        reset_windows();
        handheld_script_clear();
    }
    void put(const std::string &name, const Bytes &png) {
        ASSERT_TRUE(write_file((folder.root / "screenshots" / name).string(), png));
    }
    // Runs the main dialog with the script's lines, then Quit; the screenshots it takes
    // are named shot0.png, shot1.png ... in the order of the "shot" lines.
    std::vector<Shot> run(const std::vector<std::string> &lines) {
        std::string script;
        int shots = 0;
        for (const std::string &l : lines)
            script += l == "shot" ? "0 screenshot " +
                                        (folder.root / ("shot" + std::to_string(shots++) + ".png")).string() + "\n"
                                  : "0 " + l + "\n";
        script += "0 menu 50001\n";
        std::string error;
        EXPECT_EQ(handheld_script(script.c_str(), &error), 1) << error;
        EXPECT_EQ(DialogBoxParamW(launcher_instance, MAKEINTRESOURCE(layout_resource_id(DIALOG_MAIN)), nullptr,
                                  main_dialog_proc, 0),
                  -1);
        std::vector<Shot> out(shots);
        for (int i = 0; i < shots; i++)
            EXPECT_TRUE(read_png((folder.root / ("shot" + std::to_string(i) + ".png")).string(), &out[i].image));
        return out;
    }
};

// The pane on the screen: 231 x 139 pixels (154 x 86 dialog units) at (4, 148) of the
// main dialog, whose top is the screen's.
constexpr RECT PANE = {4, 148, 4 + 231, 148 + 139};

// As the screen shows them: RGB565 widened back to eight bits.
constexpr Rgb RED = {255, 0, 0}, GREEN = {0, 255, 0}, MAGENTA = {255, 0, 255};

TEST_F(ScreenshotPane, ShowsTheFileOfTheSelection) {
    put("default.png", encode(solid(40, 30, 0xff, 0, 0)));
    put("mslug.png", encode(solid(304, 224, 0, 0xff, 0), {{1, 4}, 3, {}, {}, 0}));
    put("noshot.png", encode(solid(64, 48, 0xff, 0, 0xff)));
    std::vector<Shot> s = run({"shot", "select 2003 0", "shot", "select 2003 1", "shot", "select 2003 0", "shot"});
    ASSERT_EQ(s.size(), 4u);
    EXPECT_GT(s[0].box_of(RED).right, 0) << "no game chosen: default.png";
    EXPECT_GT(s[1].box_of(GREEN).right, 0) << "the game's own";
    EXPECT_LT(s[1].box_of(RED).right, 0);
    EXPECT_GT(s[2].box_of(MAGENTA).right, 0) << "a game without one: noshot.png";
    EXPECT_LT(s[2].box_of(GREEN).right, 0);
    EXPECT_GT(s[3].box_of(GREEN).right, 0);
}

TEST_F(ScreenshotPane, NothingWhenNoFileDecodes) {
    Bytes damaged = encode(solid(304, 224, 0, 0xff, 0));
    damaged[40] ^= 1;
    Picture rgba = make_picture(30, 20, 8, 6);
    put("mslug.png", damaged);
    put("kof98.png", encode(rgba));  // not 8-bit RGB: refused, no noshot.png either
    put("noshot.png", encode(solid(64, 48, 0xff, 0, 0xff)));
    // Without default.png the pane starts empty; then a damaged file and an RGBA one.
    std::vector<Shot> s = run({"shot", "select 2003 0", "shot", "select 2003 1", "shot"});
    for (size_t i = 0; i < s.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_LT(s[i].box_of(MAGENTA).right, 0);
        EXPECT_LT(s[i].box_of(GREEN).right, 0);
    }
    // All three panes look alike: empty.
    for (int y = PANE.top; y < PANE.bottom; y++)
        for (int x = PANE.left; x < PANE.right; x++) {
            ASSERT_EQ(s[1].at(x, y), s[0].at(x, y)) << x << ", " << y;
            ASSERT_EQ(s[2].at(x, y), s[0].at(x, y)) << x << ", " << y;
        }
}

TEST_F(ScreenshotPane, ShrunkToFitOrStretched) {
    put("mslug.png", encode(solid(320, 224, 0, 0xff, 0)));
    std::vector<Shot> kept = run({"select 2003 0", "shot"});
    launcher_settings.deform = 1;
    std::vector<Shot> stretched = run({"select 2003 0", "shot"});
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(stretched.size(), 1u);
    RECT k = kept[0].box_of(GREEN), d = stretched[0].box_of(GREEN);
    // Kept: both sides shrunk by 729 pixels from 960 x 864, so 231 x 135 at (0, 2) of
    // the pane; stretched over the whole of it.
    EXPECT_EQ(k.left, PANE.left);
    EXPECT_EQ(k.top, PANE.top + 2);
    EXPECT_EQ(k.right, PANE.right);
    EXPECT_EQ(k.bottom, PANE.top + 2 + 135);
    EXPECT_EQ(d.left, PANE.left);
    EXPECT_EQ(d.top, PANE.top);
    EXPECT_EQ(d.right, PANE.right);
    EXPECT_EQ(d.bottom, PANE.bottom);

    // Colour bars over a grey ramp, to be looked at.
    Picture bars{320, 224, 8, 2, {}};
    const uint8_t colours[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 320; x++) {
            uint8_t ramp = static_cast<uint8_t>(x * 255 / 319);
            const uint8_t *c = colours[x / 40];
            bars.pixels.insert(bars.pixels.end(),
                               {y < 160 ? c[0] : ramp, y < 160 ? c[1] : ramp, y < 160 ? c[2] : ramp});
        }
    put("mslug.png", encode(bars, {{4}, 1, {}, {}, 0}));
    launcher_settings.deform = 0;
    run({"select 2003 0", "shot"});
    expect_golden((folder.root / "shot0.png").string(), "screenshot_pane");
}

TEST_F(ScreenshotPane, SwitchingManyTimesKeepsOnePicture) {
    put("mslug.png", encode(solid(304, 224, 0, 0xff, 0)));
    put("noshot.png", encode(solid(64, 48, 0xff, 0, 0xff)));
    std::vector<std::string> lines;
    for (int i = 0; i < 200; i++) lines.push_back("select 2003 " + std::to_string(i % 2));
    lines.push_back("shot");
    std::vector<Shot> s = run(lines);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_GT(s[0].box_of(MAGENTA).right, 0);
}

}  // namespace
