// The real Harrowmeadling, run headless with scripted events on a folder of ROM sets
// of its own: one instance, the first-run notice, the layouts, the settings saved, the
// launch, how its dialogs look, and a long run of random taps and keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "handheld/window.h"
#include "launcher/golden.h"

namespace {

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int count_of(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

struct Outcome {
    int status;  // exit status, -1 when killed by a signal
    std::string errors;
};

class LauncherProgram : public ::testing::Test {
protected:
    std::string dir, windows;
    void SetUp() override {
        char pattern[] = "/tmp/launcher-program-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(::symlink(HARROWMEADLING_PATH, (dir + "/Harrowmeadling").c_str()), 0);
        ::mkdir((dir + "/roms").c_str(), 0755);
        // ROM sets as folders and as zips, and names that are no set.
        for (const char *set : {"pacman", "pacmanjp", "mslug", "jumpshot"}) ::mkdir((dir + "/roms/" + set).c_str(), 0755);
        std::ofstream(dir + "/roms/kof98.zip") << "zip";
        std::ofstream(dir + "/roms/cop01a") << "a file is no set";
        ::mkdir((dir + "/roms/nam1975.zip").c_str(), 0755);  // a folder is no zip
        windows = "launcher-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::setenv("HANDHELD_WINDOWS", windows.c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    pid_t start(const std::string &script, const char *screen, const std::string &errors_file) {
        std::ofstream(dir + "/script.txt") << script;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HANDHELD_HEADLESS", "1", 1);
            ::setenv("HANDHELD_SCRIPT", (dir + "/script.txt").c_str(), 1);
            if (screen) ::setenv("HANDHELD_SCREEN", screen, 1);
            else ::unsetenv("HANDHELD_SCREEN");
            if (!std::freopen(errors_file.c_str(), "w", stderr)) _exit(99);
            std::string program = dir + "/Harrowmeadling";
            ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
            _exit(98);
        }
        return pid;
    }
    static int wait_for(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Outcome run(const std::string &script, const char *screen = nullptr) {
        std::string errors = dir + "/errors.txt";
        int status = wait_for(start(script, screen, errors));
        return {status, read_file(errors)};
    }
    std::string settings() { return read_file(dir + "/config/guiconfig.cfg"); }
};

const char notice[] = "[Read this!] You are running a 'Work In Progress' release, please, read the documentation "
                      "included in the 'Doc' folder to get more information about limitations and status.";

TEST_F(LauncherProgram, FirstRunNoticeShowsOnceAndQuitSavesTheSettings) {
    Outcome first = run("0 menu 50001\n");
    EXPECT_EQ(first.status, 1) << first.errors;
    EXPECT_EQ(count_of(first.errors, notice), 1) << first.errors;
    EXPECT_EQ(settings(), "[Program]\nFirstTime=0\n[GameList]\nShowOnlyAvailable=1\nShowImperfects=1\nShowNeoGeo=1\n"
                          "ShowOriginals=1\nShowClones=1\n[ScreenShot]\nDeform=0\nStart=1\n");
    // The information pane chosen and a filter off reach the file too.
    Outcome second = run("0 tap 2023\n1 menu 50004\n2 tap 2009\n3 tap 2011\n4 menu 50001\n");
    EXPECT_EQ(second.status, 1) << second.errors;
    EXPECT_EQ(count_of(second.errors, "Read this!"), 0) << second.errors;
    EXPECT_EQ(settings(), "[Program]\nFirstTime=0\n[GameList]\nShowOnlyAvailable=1\nShowImperfects=1\nShowNeoGeo=1\n"
                          "ShowOriginals=1\nShowClones=0\n[ScreenShot]\nDeform=0\nStart=0\n");
}

TEST_F(LauncherProgram, LayoutFollowsTheScreen) {
    struct Row {
        const char *screen;
        const char *script;  // names the list of its layout
        int status;
        const char *notice;
    } rows[] = {
        {"240x320", "0 select 2003 0\n1 menu 50001\n", 1, nullptr},
        {"480x640", "0 select 12003 0\n1 menu 50001\n", 1, nullptr},
        {"240x240", "0 select 2003 0\n1 menu 50001\n", 1,
         "[Not supported] Sorry, squared layout is planned for the final release and it's not yet supported."},
        {"320x240", "0 menu 50001\n", 0,
         "[Not supported] Sorry, landscape layout is planned for the final release and it's not yet supported."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.screen);
        std::system(("rm -rf '" + dir + "/config'").c_str());
        Outcome got = run(r.script, r.screen);
        EXPECT_EQ(got.status, r.status) << got.errors;
        if (r.notice) EXPECT_EQ(count_of(got.errors, r.notice), 1) << got.errors;
        else EXPECT_EQ(count_of(got.errors, "Not supported"), 0) << got.errors;
        // A landscape screen ends before the settings are saved: the notice stays due.
        EXPECT_EQ(settings().empty(), r.status == 0);
    }
}

TEST_F(LauncherProgram, SecondStartBringsTheFirstForwardAndEnds) {
    std::string first_errors = dir + "/first.txt";
    pid_t first = start("0 pause 20000\n1 menu 50001\n", nullptr, first_errors);
    // The first is up once its backdrop window can be found.
    bool found = false;
    for (int i = 0; i < 2000 && !found; i++) {
        found = FindWindowW(L"TORVEL", L"Harrowmeadling") != nullptr;
        if (!found) ::usleep(5000);
    }
    ASSERT_TRUE(found);
    reset_windows();
    Outcome second = run("0 menu 50001\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(count_of(second.errors, "Read this!"), 0) << second.errors;
    EXPECT_EQ(wait_for(first), 1);
    std::string errors = read_file(first_errors);
    EXPECT_EQ(count_of(errors, "handheld: brought to the front by another program"), 1) << errors;
}

TEST_F(LauncherProgram, MainDialogAndListOptionsLookAsGoldenPictures) {
    Outcome got = run("0 screenshot " + dir + "/empty.png\n"
                  "1 select 2003 3\n"  // PuckMan (Japan set 2)
                  "2 tap 2023\n"       // the information pane
                  "3 screenshot " + dir + "/main.png\n"
                  "4 menu 50004\n"
                  "5 screenshot " + dir + "/options.png\n"
                  "6 tap 2017\n"
                  "7 menu 50005\n"
                  "8 screenshot " + dir + "/about.png\n"
                  "9 tap 2076\n"
                  "10 menu 50001\n");
    EXPECT_EQ(got.status, 1) << got.errors;
    expect_golden(dir + "/main.png", "main_dialog");
    expect_golden(dir + "/options.png", "list_options");
    expect_golden(dir + "/about.png", "about");
    // The information pane stays chosen.
    Outcome wide = run("0 select 12003 3\n1 screenshot " + dir + "/wide.png\n2 menu 50001\n", "480x640");
    EXPECT_EQ(wide.status, 1) << wide.errors;
    expect_golden(dir + "/wide.png", "main_dialog_480x640");
}

// "Start game" runs the emulator beside the launcher with the short name; a game of the
// other emulator, which is not installed, fails with the launcher's message.
TEST_F(LauncherProgram, StartGameLaunchesTheEmulatorOrSaysItCannot) {
    ASSERT_EQ(::symlink(DRAVENLOK_PATH, (dir + "/dravenlok").c_str()), 0);
    // Rows: Jump Shot, Metal Slug, PuckMan 1, PuckMan 2, The King of Fighters '98.
    Outcome grey = run("0 menu 50000\n1 menu 50001\n");
    EXPECT_EQ(grey.status, 1);
    EXPECT_EQ(count_of(grey.errors, "handheld: menu command 50000 is grey"), 1) << grey.errors;
    Outcome neogeo = run("0 select 2003 1\n1 menu 50000\n");
    EXPECT_EQ(neogeo.status, 1) << neogeo.errors;
    EXPECT_EQ(count_of(neogeo.errors, "Error launching"), 0) << neogeo.errors;
    std::string log;
    for (int i = 0; i < 1000 && log.find('\n') == std::string::npos; i++) {
        ::usleep(10000);
        log = read_file(dir + "/log.txt");
    }
    EXPECT_EQ(log.rfind(" * Metal Slug - Super Vehicle-001 *", 0), 0u) << log;
    Outcome other = run("0 select 2003 2\n1 menu 50000\n");
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(count_of(other.errors, "[Error] Error launching Harrowmeadling."), 1) << other.errors;
}

// A long run of random taps anywhere but on the menu bar's "Actions" (whose Start game
// and Quit would end it early) and of random keys ends with the shell's close.
TEST_F(LauncherProgram, RandomTapsAndKeysEndCleanly) {
    const int random_events = 10000;
    std::mt19937 random(20);
    std::ostringstream script;
    const int keys[] = {0x25, 0x26, 0x27, 0x28, 0x0D, 0x1B, 0x20, 0xC1, 0xC2, 0xC3, 0x41};
    int ms = 0;
    for (int i = 0; i < random_events; i++, ms += 5) {
        if (random() % 4 == 0) {
            script << ms << " key " << keys[random() % std::size(keys)] << "\n";
            continue;
        }
        int x = static_cast<int>(random() % 240), y = static_cast<int>(random() % 320);
        if (y >= 294 && x < 64) x += 64;
        script << ms << " down " << x << " " << y << "\n" << ms << " up " << x << " " << y << "\n";
    }
    script << ms + 5 << " close\n";
    Outcome got = run(script.str());
    EXPECT_EQ(got.status, 1) << got.errors.substr(0, 2000);
    EXPECT_EQ(count_of(got.errors, "Sanitizer"), 0) << got.errors.substr(0, 2000);
    EXPECT_EQ(count_of(got.errors, "runtime error"), 0) << got.errors.substr(0, 2000);
}

}  // namespace
