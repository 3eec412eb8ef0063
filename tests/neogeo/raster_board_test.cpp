// The raster setup on both real cores with the synthetic set: the cartridge's raster
// interrupt, and a frame that begins while the 68000 waits for a sound command's
// handshake and then idles in "karnovr"'s skipped loop.
#include "neogeo/board_machine.h"

namespace board_machine {
namespace {

constexpr uint32_t R_RASTERS = 0x80, R_LATE_SENT = 0x82, R_LINE_BEFORE = 0x84, R_LINE_AFTER = 0x86;
constexpr uint32_t VIDEO_MODE = 0x40;  // backup RAM word the cartridge reads at its start
constexpr uint16_t MODE_LATE = 1;

struct RasterBoard : Board {
    RasterBoard() { game = game_named("karnovr"); }
    void start_in_mode(uint16_t mode) {
        load_synthetic_set();
        bring_up();
        std::memcpy(backup_ram + VIDEO_MODE, &mode, 2);
    }
};

TEST_F(RasterBoard, TheCartridgesRasterInterruptComesOncePerFrame) {
    ASSERT_EQ(game->setup, &neogeo_raster_setup);
    start_in_mode(0);
    run_frames(60);
    EXPECT_EQ(long_at(RESULTS + R_FRAMES), 60u);
    EXPECT_GE(word_at(RESULTS + R_RASTERS), 58);
    EXPECT_LE(word_at(RESULTS + R_RASTERS), 60);
    EXPECT_EQ(word_at(RESULTS + R_EXCEPTION), 0);
}

// Every frame the raster interrupt at line 260 sends a command about 30 microseconds
// before the frame ends; the 68000's 50 microsecond wait runs into the next frame,
// and then it waits in the idle loop for its next interrupt. That frame still has
// its raster interrupts and its frame interrupt, so the game goes on.
TEST_F(RasterBoard, AFrameThatBeginsDuringTheHandshakeStillInterruptsTheIdle68000) {
    start_in_mode(MODE_LATE);
    run_frames(120);
    // the last frame's interrupt waits for the handshake that runs past the end
    EXPECT_GE(long_at(RESULTS + R_FRAMES), 119u);
    EXPECT_GE(word_at(RESULTS + R_LATE_SENT), 115);
    EXPECT_EQ(word_at(RESULTS + R_LINE_BEFORE) >> 7 & 0xff, 255);  // sent in the frame's last line
    EXPECT_EQ(word_at(RESULTS + R_LINE_AFTER) >> 7 & 0xff, 0);     // back in the next frame
    EXPECT_EQ(word_at(RESULTS + R_EXCEPTION), 0);
}

}  // namespace
}  // namespace board_machine
