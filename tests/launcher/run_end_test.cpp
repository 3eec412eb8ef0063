// Runs of the two programs that must end by themselves: a game the headless launcher
// started ends once the launcher has ended, as a close ends it; a display that names no
// server stops either program at once with an error naming it.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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

// An X display number that nothing listens on, neither as a socket file nor as an abstract one.
int display_without_server() {
    for (int n = 271; n < 400; n++) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        if (std::filesystem::exists(path) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool answers = ::connect(s, reinterpret_cast<sockaddr *>(&address),
                                       static_cast<socklen_t>(sizeof(sa_family_t) + 1 + path.size())) == 0;
        ::close(s);
        if (!answers) return n;
    }
    return -1;
}

TEST(DisplayWithoutServer, StopsEitherProgramWithAnErrorNamingIt) {
    const int n = display_without_server();
    ASSERT_GE(n, 0);
    const std::string display = ":" + std::to_string(n);
    for (const char *program : {"", HARROWMEADLING_PATH}) {
        SCOPED_TRACE(*program ? program : "dravenlok");
        SyntheticFolder folder;
        SyntheticRunOptions options;
        options.program = program;
        options.answer_notices = false;
        options.seconds = 20;
        // Unset: what is empty counts as not set, for the stand-in and for SDL. The D-Bus
        // library SDL starts keeps its memory to the end: the sanitizers' leak check is off.
        options.env = {{"HANDHELD_HEADLESS", ""},
                       {"DISPLAY", display},
                       {"WAYLAND_DISPLAY", ""},
                       {"SDL_VIDEODRIVER", ""},
                       {"ASAN_OPTIONS", "detect_leaks=0"}};
        SyntheticRun run = folder.run(options);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.stderr_text.rfind("handheld: DISPLAY=" + display + ": no window can be opened there (", 0), 0u)
            << run.stderr_text;
        EXPECT_FALSE(folder.exists("log.txt"));  // nothing started
    }
}

}  // namespace
