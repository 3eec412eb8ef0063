// Snapshot saving: names that keep earlier snapshots, and the visible area as the picture.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "machine/driver.h"
#include "machine/osdepend.h"
#include "video/snapshot.h"
#include "support/doubles.h"

namespace fs = std::filesystem;

namespace {

// The start of the deflated rows of the file's IDAT chunk.
std::vector<uint8_t> first_rows(const std::vector<uint8_t> &png) {
    // Only the first IDAT is inflated, as a complete stream; a file without one gives an empty
    // result, which the caller's size check catches.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t n = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (at + 12 + n > png.size()) break;
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
            // A mebibyte holds the rows of the 304 x 224 area, 224 * 913 = 204,512 bytes; anything
            // larger would fail to inflate and come back empty.
            std::vector<uint8_t> out(1 << 20);
            uLongf size = uLongf(out.size());
            if (uncompress(out.data(), &size, &png[at + 8], n) != Z_OK) return {};
            out.resize(size);
            return out;
        }
        at += 12 + n;
    }
    return {};
}

// Each test gets its own temporary program directory, a 320 x 256 screen and a four-pen palette.
// The code under test reads them through globals, so SetUp points these at the fixture's members
// and TearDown detaches them before the members are destroyed.
class Snapshot : public ::testing::Test {
protected:
    fs::path folder;
    char saved_directory[MAX_PROGRAM_PATH] = {};
    MachineSetup setup{};
    GameEntry game{};
    std::vector<uint8_t> pen_rgb = std::vector<uint8_t>(3 * 4);
    std::vector<uint32_t> pen_dirty = std::vector<uint32_t>(4);

    void SetUp() override {
        reset_doubles();
        char name[] = "/tmp/snapshot-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "screenshots");
        // The directory is a global shared by the whole program, so its old value is kept for
        // TearDown.
        std::strcpy(saved_directory, program_directory);
        std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s/", name);
        setup.bitmap_width = 320;
        setup.bitmap_height = 256;
        // Both ends are inclusive: 311 - 8 + 1 = 304 columns and 239 - 16 + 1 = 224 rows.
        setup.visible_rect = {8, 311, 16, 239};
        game.short_name = "abcd5";
        game.setup = &setup;
        machine_state.game = &game;
        machine_state.setup = &setup;
        machine_state.screen = screen_setup(320, 256, 16, 0);
        // The counter outlives a save, so a value left by an earlier test would shift the expected
        // names.
        snapshot_name_counter = 0;
        display_palette.pen_count = 4;
        display_palette.pen_rgb = pen_rgb.data();
        display_palette.pen_dirty = pen_dirty.data();
    }
    void TearDown() override {
        release_bitmap(machine_state.screen);
        machine_state.screen = nullptr;
        display_palette = DisplayPaletteCache{};
        std::strcpy(program_directory, saved_directory);
        fs::remove_all(folder);
    }
    void touch(const char *name) { std::ofstream(folder / "screenshots" / name) << "x"; }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(folder / "screenshots")) out.push_back(e.path().filename());
        // Directory iteration has no fixed order; sorting lets the tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<uint8_t> bytes(const char *name) {
        std::ifstream in(folder / "screenshots" / name, std::ios::binary);
        // A missing file reads as an empty vector, so the size checks fail before anything is
        // indexed.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Snapshot, NamesNeverOverwriteEarlierSnapshots) {
    save_snapshot();
    save_snapshot();
    save_snapshot();
    // The first save takes the short name itself; later ones take its first four characters and a
    // four-digit number.
    EXPECT_EQ(names(), (std::vector<std::string>{"abcd0000.png", "abcd0001.png", "abcd5.png"}));
    EXPECT_EQ(snapshot_name_counter, 2);
}

TEST_F(Snapshot, ExistingNamesAreSkipped) {
    touch("abcd5.png");
    touch("abcd0000.png");
    save_snapshot();
    EXPECT_GT(bytes("abcd0001.png").size(), 8u);
    // 0000 was taken and 0001 used, so the counter stands at the next number to try.
    EXPECT_EQ(snapshot_name_counter, 2);
    // Long short names are cut to 8 characters for the first name.
    game.short_name = "abcdefghij";
    save_snapshot();
    EXPECT_GT(bytes("abcdefgh.png").size(), 8u);
}

TEST_F(Snapshot, GivesUpWhenEveryFourDigitNameIsTaken) {
    touch("abcd5.png");
    touch("abcd9999.png");
    // Starting at the last four-digit number, which is taken, leaves nothing to try, so only the
    // two touched files remain.
    snapshot_name_counter = 9999;
    save_snapshot();
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(Snapshot, PictureIsTheVisibleArea) {
    pen_rgb[3 * 3 + 0] = 0x12;  // pen 3
    static_cast<uint16_t *>(machine_state.screen->rows[16])[8] = 3;
    static_cast<uint16_t *>(machine_state.screen->rows[0])[0] = 3;  // outside the area
    save_snapshot();
    std::vector<uint8_t> png = bytes("abcd5.png");
    // 33 bytes are the signature's 8 and the whole IHDR chunk's 25; the width starts at byte 16,
    // after the signature, length and type.
    ASSERT_GT(png.size(), 33u);
    const uint8_t area[8] = {0, 0, 1, 48, 0, 0, 0, 224};  // 304 x 224
    EXPECT_EQ(std::memcmp(&png[16], area, 8), 0);
    // Its first pixel is the area's corner, not the bitmap's.
    std::vector<uint8_t> rows = first_rows(png);
    ASSERT_GE(rows.size(), 7u);
    // Byte 0 is the row's filter, so 1 is the first pixel's red and 4 the second's, which has pen
    // 0 and stays black.
    EXPECT_EQ(rows[1], 0x12);
    EXPECT_EQ(rows[4], 0);
    // A vector game saves the whole bitmap.
    setup.video_flags = VIDEO_VECTOR;
    save_snapshot();
    std::vector<uint8_t> whole = bytes("abcd0000.png");
    const uint8_t full[8] = {0, 0, 1, 64, 0, 0, 1, 0};  // 320 x 256
    ASSERT_GT(whole.size(), 33u);
    EXPECT_EQ(std::memcmp(&whole[16], full, 8), 0);
}

TEST_F(Snapshot, APictureThatCannotBeWrittenWholeLeavesNoFile) {
    // No memory for the visible area's bitmap.
    doubles.screen_fails = true;
    save_snapshot();
    // The file is already open when the bitmap fails, so it must still be closed, once, and
    // removed.
    EXPECT_EQ(call_count("game_file_close"), 1);
    EXPECT_TRUE(names().empty());
    doubles.screen_fails = false;
    // A medium that takes only the first 64 bytes of a file.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process; ignored, the write past the limit fails with an
    // error the saver can see.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so the process may raise it again. It applies to every file the
    // process writes, so it is restored before the checks.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save_snapshot();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(names().empty());
    // With room again the same name is taken.
    save_snapshot();
    // The failed attempts used up no name: the plain short name is still free.
    EXPECT_EQ(names(), std::vector<std::string>{"abcd5.png"});
}

TEST_F(Snapshot, NothingIsSavedWithoutAFile) {
    fs::remove_all(folder / "screenshots");
    save_snapshot();
    EXPECT_FALSE(fs::exists(folder / "screenshots"));
    // The open fails in the missing folder, so there is nothing to close.
    EXPECT_EQ(call_count("game_file_close"), 0);
}

}  // namespace
