// The stand-in's own settings: a wrong one is an error that names it and says why, and
// the program does not start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "handheld/device.h"
#include "handheld/program.h"

namespace fs = std::filesystem;

// Cleared before and after each test, so that neither the caller's environment nor an earlier test
// decides a result. A new setting that is tested here belongs in this list.
static const char *const settings[] = {"HANDHELD_SCREEN", "HANDHELD_HEADLESS", "HANDHELD_RAWFB", "HANDHELD_CLOCK",
                                       "HANDHELD_WAV", "HANDHELD_SCRIPT", "HANDHELD_PARENT"};

class HandheldSettings : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        char tmpl[] = "/tmp/handheld-settings-XXXXXX";
        root = ::mkdtemp(tmpl);
        for (const char *name : settings) ::unsetenv(name);
    }
    // Clearing the list takes away HANDHELD_HEADLESS too, so it is set to 1 again for tests that
    // run later in the same process.
    void TearDown() override {
        for (const char *name : settings) ::unsetenv(name);
        ::setenv("HANDHELD_HEADLESS", "1", 1);
        fs::remove_all(root);
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when its path is returned.
    std::string write(const char *name, const std::string &text) {
        std::ofstream(root / name) << text;
        return (root / name).string();
    }
};

TEST_F(HandheldSettings, EachWrongSettingNamesItselfAndWhy) {
    const std::string dir = root.string();
    const std::string script = write("script.txt", "# fine so far\n0 keydown 38\n\n100 keydwn 38\n");
    // The pairs differ in one point each: 2028 is a leap year and has a 29 February, 2027 has
    // none; "240x320x" and "12ab" begin well but have something left over; 99999999999 is a
    // number, but too large for a process.
    struct Row {
        const char *name;
        std::string value;
        std::string error;  // empty: the setting is fine
    } rows[] = {
        {"HANDHELD_SCREEN", "480x640", ""},
        {"HANDHELD_SCREEN", "bogus", "HANDHELD_SCREEN=bogus: not a screen size <width>x<height> of 16 to 4096 pixels each"},
        {"HANDHELD_SCREEN", "1x1", "HANDHELD_SCREEN=1x1: not a screen size <width>x<height> of 16 to 4096 pixels each"},
        {"HANDHELD_SCREEN", "240x320x", "HANDHELD_SCREEN=240x320x: not a screen size <width>x<height> of 16 to 4096 pixels each"},
        {"HANDHELD_HEADLESS", "1", ""},
        {"HANDHELD_HEADLESS", "yes", "HANDHELD_HEADLESS=yes: not 0 or 1"},
        {"HANDHELD_RAWFB", "0", ""},
        {"HANDHELD_RAWFB", "2", "HANDHELD_RAWFB=2: not 0 or 1"},
        {"HANDHELD_CLOCK", "2028-02-29 23:59:07", ""},
        {"HANDHELD_CLOCK", "2027-02-29 23:59:07",
         "HANDHELD_CLOCK=2027-02-29 23:59:07: not a date and time \"YYYY-MM-DD HH:MM:SS\" that exists"},
        {"HANDHELD_CLOCK", "tomorrow", "HANDHELD_CLOCK=tomorrow: not a date and time \"YYYY-MM-DD HH:MM:SS\" that exists"},
        {"HANDHELD_CLOCK", "2028-02-29 23:59:07 UTC",
         "HANDHELD_CLOCK=2028-02-29 23:59:07 UTC: not a date and time \"YYYY-MM-DD HH:MM:SS\" that exists"},
        {"HANDHELD_PARENT", "4242", ""},
        {"HANDHELD_PARENT", "0", "HANDHELD_PARENT=0: not a process number"},
        {"HANDHELD_PARENT", "12ab", "HANDHELD_PARENT=12ab: not a process number"},
        {"HANDHELD_PARENT", "99999999999", "HANDHELD_PARENT=99999999999: not a process number"},
        {"HANDHELD_WAV", dir + "/out.wav", ""},
        {"HANDHELD_WAV", dir + "/no/such/folder/out.wav",
         "HANDHELD_WAV=" + dir + "/no/such/folder/out.wav: cannot be written (No such file or directory)"},
        {"HANDHELD_WAV", dir, "HANDHELD_WAV=" + dir + ": cannot be written (Is a directory)"},
        {"HANDHELD_SCRIPT", dir + "/missing.txt",
         "HANDHELD_SCRIPT=" + dir + "/missing.txt: cannot be read (No such file or directory)"},
        {"HANDHELD_SCRIPT", dir, "HANDHELD_SCRIPT=" + dir + ": cannot be read (Is a directory)"},
        {"HANDHELD_SCRIPT", script,
         "HANDHELD_SCRIPT=" + script + ": line 4 \"100 keydwn 38\": unknown event \"keydwn\" "
         "(known: keydown, keyup, down, move, up, screenshot, close, tap, select, tab, menu, key, pause)"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.name) + "=" + r.value);
        ::setenv(r.name, r.value.c_str(), 1);
        // Only checks the environment and starts nothing. Each setting is removed again
        // afterwards, so every message concerns a single setting.
        EXPECT_EQ(handheld_settings_error(), r.error);
        ::unsetenv(r.name);
    }
    EXPECT_FALSE(fs::exists(root / "out.wav"));  // the check leaves no file behind
}

// Runs a handheld program in a child process with one wrong setting: its exit status
// and what it wrote to stderr.
static int start_program(const char *name, const char *value, std::string *err) {
    // Named before the fork, so parent and child share the same path; afterwards getpid would
    // differ between them.
    fs::path log = fs::temp_directory_path() / ("handheld-start-" + std::to_string(::getpid()) + ".txt");
    std::fflush(stdout);  // the child must not print it again
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(log.c_str(), "w", stderr);
        ::setenv("HANDHELD_HEADLESS", "1", 1);
        ::setenv(name, value, 1);
        handheld_shutdown();  // started afresh, as a new program is
        char program[] = "program";
        // The argument list ends in a null pointer, as main's does; the count of 1 leaves it out.
        char *argv[] = {program, nullptr};
        // _exit ends the child without running the exit handlers and test framework code it
        // inherited from the parent. The 42 comes only from the program's own main function, so
        // seeing it proves that main was reached.
        _exit(run_handheld_program(1, argv, [](HINSTANCE, HINSTANCE, WCHAR *, int) { return 42; }));
    }
    // Waiting comes before reading, otherwise the log might still be incomplete.
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(log);
    *err = std::string((std::istreambuf_iterator<char>(in)), {});
    fs::remove(log);
    // A child ended by a signal has no exit status and gives -1, which no real status (0 to 255)
    // can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HandheldSettings, ProgramDoesNotStartWithAWrongSetting) {
    std::string err;
    EXPECT_EQ(start_program("HANDHELD_SCREEN", "480x640", &err), 42);
    EXPECT_EQ(err, "");
    // A wrong setting ends the program with its own status instead of 42, so main was not run. The
    // message on stderr is the text from handheld_settings_error with "handheld: " before it and a
    // newline after it.
    EXPECT_EQ(start_program("HANDHELD_SCREEN", "bogus", &err), HANDHELD_EXIT_SETTINGS);
    EXPECT_EQ(err, "handheld: HANDHELD_SCREEN=bogus: not a screen size <width>x<height> of 16 to 4096 pixels each\n");
}
