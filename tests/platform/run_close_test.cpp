// The real emulator run headless on a ROM set and asked to close, by its script or by
// SIGTERM: the run ends as a user's quit ends, with the files a quit writes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "machine/driver.h"
#include "rom/romload.h"

namespace fs = std::filesystem;

static std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

static const GameEntry *game_named(const char *name) {
    for (int i = 0; game_list[i]; i++)
        if (std::strcmp(game_list[i]->short_name, name) == 0) return game_list[i];
    return nullptr;
}

// Every file of the game's ROM list, of its length and all zero, in the game's own folder:
// the program reports wrong CRCs and runs it.
static void write_rom_set(const fs::path &roms, const GameEntry &game) {
    std::map<std::string, uint32_t> sizes;
    std::string file;
    uint32_t length = 0;
    for (const RomEntry *e = game.rom_list; e->name || e->offset || e->length; e++) {
        if (!e->name && !e->length) continue;  // a region header
        if (e->name && std::strcmp(e->name, ROM_RELOAD_NAME) == 0) continue;
        if (e->name) {
            file = e->name;
            length = 0;
        }
        length += e->length & ROM_LENGTH_MASK;
        if (sizes[file] < length) sizes[file] = length;
    }
    fs::create_directories(roms / game.short_name);
    for (const auto &[name, size] : sizes) {
        std::ofstream out(roms / game.short_name / name, std::ios::binary);
        out << std::string(size, '\0');
    }
}

class RunClose : public ::testing::Test {
protected:
    fs::path root;
    const char *game = "nam1975";
    void SetUp() override {
        char tmpl[] = "/tmp/run-close-XXXXXX";
        root = ::mkdtemp(tmpl);
        fs::copy_file(DRAVENLOK_PROGRAM, root / "dravenlok");
        fs::permissions(root / "dravenlok", fs::perms::owner_all);
        // The folders delivered beside the program.
        for (const char *folder : {"config", "nvram", "hi", "memcard", "screenshots"})
            fs::create_directory(root / folder);
        const GameEntry *entry = game_named(game);
        ASSERT_NE(entry, nullptr);
        write_rom_set(root / "roms", *entry);
    }
    void TearDown() override { fs::remove_all(root); }

    // Starts the emulator on the game headless, its sound in out.wav.
    pid_t start(const std::string &script) {
        std::ofstream(root / "script.txt") << script;
        std::fflush(stdout);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HANDHELD_HEADLESS", "1", 1);
            ::setenv("HANDHELD_WINDOWS", root.c_str(), 1);
            ::setenv("HANDHELD_WAV", (root / "out.wav").c_str(), 1);
            ::setenv("HANDHELD_SCRIPT", (root / "script.txt").c_str(), 1);
            std::string program = (root / "dravenlok").string();
            ::execl(program.c_str(), program.c_str(), game, static_cast<char *>(nullptr));
            _exit(127);
        }
        return pid;
    }
    // Its exit status, or -1 when it had to be killed after a few seconds.
    static int finish(pid_t pid) {
        int status = 0;
        for (int waited = 0; waited < 500; waited++) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    // What a quit leaves: the NVRAM file, the input settings, a whole WAV file.
    void expect_quit_files() {
        EXPECT_NE(read_file(root / "log.txt").find(" * NAM-1975 *"), std::string::npos);
        EXPECT_TRUE(fs::exists(root / "nvram" / (std::string(game) + ".nv")));
        EXPECT_EQ(read_file(root / "config" / (std::string(game) + ".cfg")).substr(0, 7), "ZOLTCFG");
        std::string wav = read_file(root / "out.wav");
        ASSERT_GE(wav.size(), 44u);
        auto u32 = [&](size_t at) {
            uint32_t v;
            std::memcpy(&v, wav.data() + at, 4);
            return v;
        };
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(u32(4), wav.size() - 8);
        EXPECT_EQ(u32(40), wav.size() - 44);
        EXPECT_GT(u32(40), 0u);
    }
};

// The emulator's entry returns 1 after a run; a close ends with the same.
constexpr int RUN_ENDED = 1;

// Left and Right type the start-up notices' "OK", Up is the key that ends the game's
// information screen; then the game runs.
const std::string START_KEYS = "200 keydown 0x25\n300 keyup 0x25\n400 keydown 0x27\n500 keyup 0x27\n"
                               "800 keydown 0x26\n900 keyup 0x26\n";

TEST_F(RunClose, ScriptedCloseEndsTheRunAsAQuitDoes) {
    EXPECT_EQ(finish(start(START_KEYS + "2000 close\n")), RUN_ENDED);
    expect_quit_files();
}

TEST_F(RunClose, SigtermEndsTheRunAsAQuitDoes) {
    pid_t pid = start(START_KEYS);
    // Once sound has been written the run is on.
    auto sound_bytes = [&] {
        std::error_code error;
        uintmax_t size = fs::file_size(root / "out.wav", error);
        return error ? 0 : size;
    };
    // Well after the start-up keys (a second of 22050 Hz stereo sound).
    const uintmax_t running = 44 + 22050 * 4;
    for (int waited = 0; waited < 500 && sound_bytes() <= running; waited++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(sound_bytes(), running);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid), RUN_ENDED);
    expect_quit_files();
}
