// Runs of the two programs that must end by themselves: a game the headless launcher
// started ends once the launcher has ended, as a close ends it.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/synthetic_run.h"

namespace {

TEST(LaunchedGame, EndsAsAQuitEndsItOnceTheHeadlessLauncherHasEnded) {
    SyntheticFolder folder;
    for (const auto &set : std::filesystem::directory_iterator(folder.path() + "/roms"))
        if (set.path().filename() != "joyjoy" && set.path().filename() != "neogeo") std::filesystem::remove_all(set);
    // A first run of its own writes the game's input settings, so that the launched run shows
    // no legal notice and its close, at the game information screen, lets a frame run.
    SyntheticRunOptions first;
    first.script = "500 close\n";
    ASSERT_EQ(folder.run(first).exit_code, 1);
    folder.remove("nvram/joyjoy.nv");

    // The launched game is orphaned when the launcher ends: it comes to this process.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    SyntheticRunOptions launcher;
    launcher.program = HARROWMEADLING_PATH;
    launcher.game = "";
    launcher.answer_notices = false;
    launcher.script = "0 select 2003 0\n1 menu 50000\n";  // joyjoy, the only game listed; Start game
    SyntheticRun launched = folder.run(launcher);
    ASSERT_EQ(launched.exit_code, 1) << launched.stderr_text;

    int status = 0;
    pid_t game = 0;
    for (int i = 0; i < 6000 && game == 0; i++) {
        game = ::waitpid(-1, &status, WNOHANG);
        if (game == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_GT(game, 0) << "the launched game did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string errors = folder.read("stderr.txt");  // the launcher's, which the game shares
    EXPECT_EQ(errors.find("no more input"), std::string::npos) << errors;
    EXPECT_EQ(folder.read("log.txt").rfind(" * Puzzled / Joy Joy Kid *", 0), 0u);
    EXPECT_TRUE(folder.exists("nvram/joyjoy.nv"));
}

}  // namespace
