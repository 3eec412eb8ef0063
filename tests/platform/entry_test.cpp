// The emulator's start: the main window, the program folder, the log, the game named on
// the command line, and what platform_start brings up.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "machine/driver.h"
#include "handheld/aygshell.h"
#include "handheld/clock.h"
#include "handheld/device.h"
#include "handheld/files.h"
#include "handheld/gx.h"
#include "handheld/window.h"
#include "platform/entry.h"
#include "platform/keys.h"
#include "platform/run_double.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

static std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class EmulatorStart : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        char tmpl[] = "/tmp/emulator-start-XXXXXX";
        root = ::mkdtemp(tmpl);
        // Windows of this test only: other test programs run at the same time.
        ::setenv("HANDHELD_WINDOWS", root.c_str(), 1);
        set_module_file_name((root / "dravenlok.exe").c_str());
        reset_windows();
        run_record = RunRecord{};
        game_settings = GameSettings{};
    }
    void TearDown() override {
        reset_windows();
        set_module_file_name(nullptr);
        fs::remove_all(root);
    }
    int run(const WCHAR *command_line) {
        reset_windows();
        std::wstring line = command_line;
        return emulator_win_main(nullptr, nullptr, line.data(), SW_SHOW);
    }
};

TEST_F(EmulatorStart, CommandLineNamesTheGameByItsFirst12Characters) {
    // Settings files told apart by their Scaling; the name keeps the command line's letter case.
    fs::create_directory(root / "config");
    for (auto [name, scaling] : {std::pair{"default", 1}, {"kof98", 2}, {"mslug", 0}, {"MSLUG", 2},
                                 {"ABCDEFGHIJKLmore", 2}})
        std::ofstream(root / "config" / (std::string(name) + ".torvelcfg")) << "[Video]\nScaling=" << scaling << "\n";
    struct Row {
        const WCHAR *line;
        int index;  // -1: no game runs
        int scaling;
        const char *log;
    } rows[] = {
        {L"kof98", 0, 2, " * The King of Fighters '98 *\r\n"},
        {L"mslug", 1, 0, " * Metal Slug - Super Vehicle-001 *\r\n"},
        {L"MSLUG", 1, 2, " * Metal Slug - Super Vehicle-001 *\r\n"},
        {L"abcdefghijkl", 2, 1, " * Twelve *\r\n"},      // no file of its own: the defaults file
        {L"ABCDEFGHIJKLmore", 2, 2, " * Twelve *\r\n"},  // the file of the whole line
        {L"kof98xxxxxxxx", -1, 0, ""},                     // 13 characters name no game
        {L"kof9", -1, 0, ""},
        {L"nosuchgame", -1, 0, ""},
        {L"", -1, 0, "Use 'torvel.exe [game]' to start a game.\r\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(narrow(r.line));
        run_record = RunRecord{};
        EXPECT_EQ(run(r.line), 1);
        EXPECT_EQ(read_file(root / "log.txt"), r.log);
        EXPECT_EQ(log_file, nullptr);  // closed
        if (r.index < 0) {
            EXPECT_TRUE(run_record.played.empty());
        } else {
            EXPECT_EQ(run_record.played, std::vector<int>{r.index});
            EXPECT_EQ(run_record.scaling_at_play, std::vector<int>{r.scaling});
        }
        bool usage_box = *r.line == 0;
        EXPECT_EQ(window_state.message_boxes, usage_box ? 1 : 0);
        if (usage_box) {
            EXPECT_EQ(window_state.box_text, "Use 'torvel.exe [game]' to start a game.\r");
            EXPECT_EQ(window_state.box_caption, "Game missing");
            EXPECT_EQ(window_state.box_type, MB_ICONERROR);
        }
    }
}

TEST_F(EmulatorStart, GameRunsWhenTheLogCannotBeMade) {
    set_module_file_name((root / "missing" / "dravenlok.exe").c_str());
    EXPECT_EQ(run(L"kof98"), 1);
    EXPECT_EQ(run_record.played, std::vector<int>{0});
    EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST_F(EmulatorStart, ProgramFolderEndsWithTheLastSeparator) {
    std::string long_path(300, 'x');
    long_path.replace(0, 1, "\\");
    long_path.replace(100, 1, "\\");
    struct Row {
        std::string module, folder;
    } rows[] = {
        {"/tmp/emu/dravenlok.exe", "\\tmp\\emu\\"},
        {"\\Storage Card\\TORVEL\\dravenlok.exe", "\\Storage Card\\TORVEL\\"},
        {"dravenlok.exe", "dravenlok.exe"},  // no separator: the whole path
        {long_path, long_path.substr(0, 101)},  // cut to the folder's limit first
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.module.substr(0, 40));
        set_module_file_name(r.module.c_str());
        find_program_folder();
        EXPECT_EQ(std::string(program_directory), r.folder);
    }
    // A path longer than the limit keeps a terminated folder within it.
    set_module_file_name(std::string(300, 'y').c_str());
    find_program_folder();
    EXPECT_LT(std::strlen(program_directory), static_cast<size_t>(MAX_PROGRAM_PATH));
}

TEST_F(EmulatorStart, MainWindowFillsTheScreenAndKeepsToOneInstance) {
    struct Row {
        const char *screen;
        int width, height;
    } rows[] = {{nullptr, 240, 320}, {"480x640", 480, 640}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.width);
        handheld_shutdown();
        if (r.screen) ::setenv("HANDHELD_SCREEN", r.screen, 1);
        reset_windows();
        ASSERT_EQ(create_main_window(nullptr, SW_SHOW), 1);
        ::unsetenv("HANDHELD_SCREEN");
        EXPECT_EQ(FindWindowW(L"TORVEL", L"TORVEL"), main_window);
        EXPECT_EQ(system_screen_width, r.width);
        EXPECT_EQ(system_screen_height, r.height);
        EXPECT_EQ(window_state.fullscreen_flags, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
        // The window painted the screen black.
        handheld_screen.pixels[0] = 0xffff;
        UpdateWindow(main_window);
        EXPECT_EQ(handheld_screen.pixels[0], 0);
        HWND first = main_window;
        EXPECT_EQ(create_main_window(nullptr, SW_SHOW), 0);
        EXPECT_EQ(window_state.foreground, first);
        EXPECT_EQ(window_state.foreground_requests, 1);
    }
    handheld_shutdown();
}

// Runs the emulator program in a folder of its own; its exit status.
static int run_program(const fs::path &folder, const char *game) {
    fs::copy_file(PLATFORM_PROGRAM, folder / "dravenlok", fs::copy_options::overwrite_existing);
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string program = (folder / "dravenlok").string();
        ::execl(program.c_str(), program.c_str(), game, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(EmulatorStart, SecondProcessFindsTheFirstWindowAndEndsAtOnce) {
    ASSERT_EQ(create_main_window(nullptr, SW_SHOW), 1);
    fs::create_directory(root / "second");
    EXPECT_EQ(run_program(root / "second", "kof98"), 0);
    EXPECT_FALSE(fs::exists(root / "second" / "log.txt"));
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // takes the request to come to the front
    EXPECT_EQ(window_state.foreground_requests, 1);
    EXPECT_EQ(window_state.foreground, main_window);

    // Alone, the program runs: an unknown game ends it silently, no game shows the usage.
    reset_windows();
    EXPECT_EQ(run_program(root / "second", "nosuchgame"), 1);
    EXPECT_EQ(read_file(root / "second" / "log.txt"), "");
    EXPECT_EQ(run_program(root / "second", ""), 1);
    EXPECT_EQ(read_file(root / "second" / "log.txt"), "Use 'torvel.exe [game]' to start a game.\r\n");
}

TEST_F(EmulatorStart, DeviceKeysTakeTheSettingsElseTheDeviceDefaults) {
    GXKeyList d = GXGetDefaultKeys(GX_NORMALKEYS);
    // Up, Down, Left, Right, the first button, the coin, start and cancel keys have defaults.
    std::array<int, 32> defaults{};
    defaults[0] = d.vkUp;
    defaults[1] = d.vkDown;
    defaults[2] = d.vkLeft;
    defaults[3] = d.vkRight;
    defaults[4] = d.vkC;
    defaults[9] = d.vkA;
    defaults[10] = d.vkStart;
    defaults[11] = d.vkB;
    struct Row {
        const char *name;
        std::vector<std::pair<int, int>> settings;  // key function, virtual key
    } rows[] = {
        {"no settings", {}},
        {"some settings", {{0, 0x31}, {6, 0x45}, {11, 0x1B}, {25, 0xC3}, {31, 0x20}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        game_settings = GameSettings{};
        std::array<int, 32> expected = defaults;
        for (auto [function, key] : r.settings) {
            game_settings.key_function_code[function] = key;
            expected[function] = key;
        }
        std::memset(device_keys, 0xff, sizeof device_keys);
        EXPECT_EQ(platform_start(), 0);
        for (int i = 0; i < 32; i++) EXPECT_EQ(device_keys[i], expected[i]) << "key function " << i;
        EXPECT_EQ(std::memcmp(active_keys, device_keys, sizeof device_keys), 0);
    }
    EXPECT_EQ(d.vkUp, VK_UP);  // the stand-in's device: the d-pad gives the arrow keys
    EXPECT_EQ(performance_frequency, 1000000);
    EXPECT_EQ(gx_state.input_open, 1);
    EXPECT_EQ(gx_state.default_keys_options, static_cast<int>(GX_NORMALKEYS));
}
