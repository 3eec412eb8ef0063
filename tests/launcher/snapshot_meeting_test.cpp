// The two programs meet through their folders: the launcher gives the synthetic game a
// snapshot key, a headless dravenlok run saves a snapshot with it into "screenshots",
// and the launcher's screenshot pane shows that picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/golden.h"
#include "support/synthetic_run.h"

namespace {

SyntheticRun run_launcher(SyntheticFolder &folder, const std::string &script) {
    SyntheticRunOptions options;
    options.program = HARROWMEADLING_PATH;
    options.game = "";
    options.answer_notices = false;  // those are the emulator's
    options.script = script + "0 menu 50001\n";
    options.seconds = 30;
    return folder.run(options);
}

TEST(SnapshotMeeting, ThePaneShowsWhatTheEmulatorSaved) {
    SyntheticFolder folder;
    // The only game listed is joyjoy (its BIOS set is never listed); its configuration
    // gives the device's 'S' key to the key function "Screenshot".
    for (const auto &set : std::filesystem::directory_iterator(folder.path() + "/roms"))
        if (set.path().filename() != "joyjoy" && set.path().filename() != "neogeo") std::filesystem::remove_all(set);
    SyntheticRun configured = run_launcher(folder,
                                           "0 select 2003 0\n0 menu 50003\n0 tab 2025 2\n"
                                           "0 select 2073 25\n0 tap 2074\n0 key 0x53\n0 tap 2018\n");
    ASSERT_EQ(configured.exit_code, 1) << configured.stderr_text;
    ASSERT_NE(configured.written["config/joyjoy.torvelcfg"].find("KeyFunctionCode25=83\n"), std::string::npos);

    // The emulator, started as the launcher starts it, past its notices; then the snapshot key.
    SyntheticRunOptions play;
    play.script = "3000 keydown 0x53\n3100 keyup 0x53\n3500 close\n";
    SyntheticRun played = folder.run(play);
    ASSERT_EQ(played.exit_code, 1) << played.stderr_text << played.log;
    ASSERT_EQ(played.written.count("screenshots/joyjoy.png"), 1u) << played.log;

    const std::string shot = folder.path() + "/pane.png";
    SyntheticRun shown = run_launcher(folder, "0 select 2003 0\n0 screenshot " + shot + "\n");
    ASSERT_EQ(shown.exit_code, 1) << shown.stderr_text;
    expect_golden(shot, "screenshot_pane_joyjoy");
}

}  // namespace
