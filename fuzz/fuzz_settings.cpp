// fuzz-libs: settings handheld
// Arbitrary bytes as the default settings file and the launcher's file: every
// field comes back in its range, nothing is read or written past a buffer, and what
// is saved reads back equal.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "handheld/files.h"
#include "settings/settings.h"

static std::string root;  // the program folder, with '\' separators
static std::string host_root;

static void remove_folder() { std::filesystem::remove_all(host_root); }

static void check(bool ok) {
    if (!ok) std::abort();
}

static void check_range(int32_t value, int32_t lo, int32_t hi) { check(value >= lo && value <= hi); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz-settings-XXXXXX";
        std::string host = ::mkdtemp(tmpl);
        host_root = host;
        std::atexit(remove_folder);
        std::string config = host + "/config";
        CreateDirectoryW(widen(config.c_str()).c_str(), nullptr);
        root = host + "/";
        for (char &c : root)
            if (c == '/') c = '\\';
    }
    std::wstring folder = widen(root.c_str());
    for (const char *name : {"config\\default.torvelcfg", "config\\guiconfig.cfg"}) {
        FILE *f = handheld_fopen((root + name).c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    GameSettings s;
    std::memset(&s, 0xa5, sizeof s);
    load_game_settings(L"kof98", folder.c_str(), &s);
    check_range(s.orientation, 0, 4);
    check_range(s.scaling, 0, 2);
    check_range(s.fx, 0, 2);
    check_range(s.force_video, 0, 2);
    check_range(s.frame_skip, 0, 1);
    check_range(s.sound_enabled, 0, 1);
    check_range(s.frequency, 0, 2);
    check_range(s.bits, 0, 1);
    check_range(s.stereo, 0, 256);
    check_range(s.analog_controls, 0, 3);
    check_range(s.analog_sensibility, 0, 9);
    check_range(s.autofire, 0, 3);
    for (int32_t k : s.key_function_code) check_range(k, 0, 65535);
    check_range(s.onscreen_buttons_orientation, 0, 1);
    check_range(s.onscreen_red_button, 0, 65535);
    check_range(s.onscreen_green_button, 0, 65535);
    check_range(s.onscreen_yellow_button, 0, 65535);
    check_range(s.gestures_enabled, 0, 2);
    for (const GestureSlot &g : s.gestures) {
        check(g.end == 0);
        check(g.enabled <= 1);
        check(std::strlen(g.definition) <= 4);
    }

    // Saved as a game's own file, the settings read back equal.
    check(save_game_settings(L"roundtrip", folder.c_str(), &s) == 1);
    GameSettings again;
    std::memset(&again, 0x5a, sizeof again);
    load_game_settings(L"roundtrip", folder.c_str(), &again);
    check(std::memcmp(&s, &again, sizeof s) == 0);

    // A text value never goes past its field.
    char field[8];
    std::memset(field, '!', sizeof field);
    ini_get_string((root + "config\\guiconfig.cfg").c_str(), "Gestures", "GestureDef0", field, 3, "--");
    check(std::memcmp(field + 3, "!!!!!", 5) == 0);

    LauncherSettings l;
    std::memset(&l, 0xa5, sizeof l);
    load_launcher_settings(folder.c_str(), &l);
    for (int i = 0; i < 8; i++) check_range((&l.first_time)[i], 0, 1);
    // Saved over the file it came from, the launcher's settings read back equal.
    check(save_launcher_settings(folder.c_str(), &l) == 1);
    LauncherSettings l_again;
    std::memset(&l_again, 0x5a, sizeof l_again);
    load_launcher_settings(folder.c_str(), &l_again);
    check(std::memcmp(&l, &l_again, sizeof l) == 0);
    return 0;
}
