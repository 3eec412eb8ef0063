// `make run` as a user meets it: a run that ends normally (the programs' exit code 1) is
// no make error, one that could not start fails and says why, and a named game finds the
// synthetic sets on a fresh build. Each row runs the make target on a build folder of its
// own whose bin/ links the built programs, without building.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct MakeRun {
    int exit_code = -1;
    std::string output;  // stdout and stderr
};

// The notices answered (see support/synthetic_run.h), then a close.
const char notices_then_close[] =
    "20 keydown 0x28\n40 keyup 0x28\n60 keydown 0x26\n80 keyup 0x26\n120 keydown 0x25\n140 keyup 0x25\n600 close\n";

MakeRun make_run(const fs::path &build, const std::string &game, const std::string &script) {
    std::ofstream(build / "script.txt") << script;
    // A make above this test hands down its flags (a job server this one has no part in).
    std::string command = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u GAME HANDHELD_HEADLESS=1 HANDHELD_SCRIPT='" +
                          (build / "script.txt").string() + "' HANDHELD_WINDOWS='" + build.string() +
                          "' make -s -C '" SOURCE_DIR "' -o build run BUILD='" + build.string() + "'";
    if (!game.empty()) command += " GAME=" + game;
    command += " 2>&1 </dev/null";
    MakeRun run;
    FILE *p = ::popen(command.c_str(), "r");
    if (!p) return run;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) run.output.append(chunk, n);
    int status = ::pclose(p);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(MakeRun, ANormalEndIsNoErrorAndAFailedStartSaysWhy) {
    const struct Row {
        const char *name;
        const char *game;
        const char *script;
        bool own_joyjoy;  // bin/roms/joyjoy is there first, an empty folder
        bool succeeds;
        const char *said;  // in the output
    } rows[] = {
        {"a named game on a fresh build", "joyjoy", notices_then_close, false, true, ""},
        {"the launcher closed", "", "500 close\n", false, true, ""},
        {"a set of that name kept, whose files are missing", "joyjoy", notices_then_close, true, false,
         "joy_p1.rom   NOT FOUND\n"},
        {"a name that is no game", "nosuch", notices_then_close, false, false, "dravenlok knows no game \"nosuch\""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string pattern = (fs::temp_directory_path() / "make-run-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        const fs::path build = pattern;
        fs::create_directories(build / "bin");
        fs::create_symlink(DRAVENLOK_PATH, build / "bin" / "dravenlok");
        fs::create_symlink(HARROWMEADLING_PATH, build / "bin" / "Harrowmeadling");
        fs::create_directory_symlink(NEOGEO_SYNTHETIC_DIR, build / "synthetic");
        if (r.own_joyjoy) fs::create_directories(build / "bin" / "roms" / "joyjoy");

        MakeRun run = make_run(build, r.game, r.script);
        EXPECT_EQ(run.exit_code == 0, r.succeeds) << run.exit_code << "\n" << run.output;
        EXPECT_EQ(run.output.find("make: ***") == std::string::npos, r.succeeds) << run.output;
        EXPECT_NE(run.output.find(r.said), std::string::npos) << run.output;
        for (const char *set : {"neogeo", "joyjoy", "karnovr"})
            EXPECT_TRUE(fs::is_directory(build / "bin" / "roms" / set)) << set;
        std::error_code missing;
        EXPECT_EQ(fs::is_empty(build / "bin" / "roms" / "joyjoy", missing), r.own_joyjoy);
        if (std::string(r.game) == "joyjoy") {
            EXPECT_EQ(fs::exists(build / "bin" / "nvram" / "joyjoy.nv"), r.succeeds);
        }
        std::error_code ignored;
        fs::remove_all(build, ignored);
    }
}

}  // namespace
