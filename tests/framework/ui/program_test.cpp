// The real program on the synthetic set under random keys of the in-game interface: the
// menus, sliders, pause, reset, viewer and snapshots over the running board, until the
// script closes the program, which must end as a quit ends, with nothing on stderr (the
// sanitizers report there and the leak check runs at exit).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/synthetic_run.h"

namespace {

// The interface's key functions on keys of their own (virtual keys of the device).
const char *const interface_keys =
    "[Input]\n"
    "KeyFunctionCode7=160\n"   // Fire D: LSHIFT, the pause's one-frame step
    "KeyFunctionCode12=9\n"    // ZOLT Menu
    "KeyFunctionCode13=69\n"   // ZOLT Enter: UI Select
    "KeyFunctionCode18=80\n"   // Pause
    "KeyFunctionCode19=114\n"  // Reset game
    "KeyFunctionCode20=115\n"  // Show Gfx
    "KeyFunctionCode23=192\n"  // On screen
    "KeyFunctionCode25=123\n"; // Screenshot

TEST(InterfaceOnTheBoard, RandomInterfaceKeysUntilTheProgramIsClosed) {
    SyntheticFolder folder;
    folder.put("config/joyjoy.torvelcfg", interface_keys);
    // Every key but Quit: the run goes on until the close.
    const int keys[] = {9, 69, 80, 114, 115, 192, 0x25, 0x26, 0x27, 0x28, 0x0d, 0x43, 0x41, 160};
    std::mt19937 random(19901);
    std::string script;
    const int end_ms = UI_PROGRAM_FRAMES * 1000 / 60;
    for (int ms = 500; ms < end_ms - 200;) {
        const int key = random() % 400 == 0 ? 123 : keys[random() % std::size(keys)];  // seldom a snapshot
        const int down = ms, up = ms + 17 + int(random() % 50);
        script += std::to_string(down) + " keydown " + std::to_string(key) + "\n" + std::to_string(up) + " keyup " +
                  std::to_string(key) + "\n";
        ms = up + 17 + int(random() % 120);
    }
    SyntheticRunOptions options;
    options.script = script + std::to_string(end_ms) + " close\n";
    options.seconds = 300;
    options.env = {{"HANDHELD_WAV", folder.path() + "/out.wav"}};
    SyntheticRun run = folder.run(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1);  // the run ended as a quit ends
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_NE(run.written.find("config/joyjoy.cfg"), run.written.end());
    EXPECT_NE(run.written.find("nvram/joyjoy.nv"), run.written.end());
    EXPECT_NE(run.written.find("memcard/MEMCARD.000"), run.written.end());
    // Every frame shown, in the game, paused or in the viewer, hands a frame of sound to the
    // device (11,025 Hz mono 16-bit by default): the run lasted until the close.
    const std::string &wav = run.written["out.wav"];
    const double frames_shown = (double(wav.size()) - 44) / 2 / (11025.0 / 60);
    EXPECT_GT(frames_shown, UI_PROGRAM_FRAMES * 0.95);
}

}  // namespace
