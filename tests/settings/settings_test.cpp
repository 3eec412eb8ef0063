// The game and launcher settings files as both programs read and write them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>

#include "settings/settings.h"
#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace {

// The built-in defaults, written out field by field.
GameSettings expected_defaults() {
    // Cleared as a whole first, because same() compares raw bytes: fields not named below, and any
    // padding, must be zero.
    GameSettings s;
    std::memset(&s, 0, sizeof s);
    s.frame_skip = 1;
    s.sound_enabled = 1;
    s.bits = 1;
    s.analog_sensibility = 6;
    s.autofire = 3;
    s.onscreen_red_button = 95;
    s.onscreen_green_button = 97;
    s.onscreen_yellow_button = 74;
    s.gestures_enabled = 2;
    const char *defs[32] = {};
    const char *named[] = {"LDR-", "LDL-", "ULDR", "URD-", "RD--", "URDL", "RUD-", "LUD-", "DRDR"};
    // Only slots 9 to 17 have a gesture of their own; the other 23 stay null here and become
    // "----" below.
    for (int i = 0; i < 9; i++) defs[9 + i] = named[i];
    for (int i = 0; i < 32; i++) {
        // Four letters are copied without their terminator. The zero left by the memset follows
        // them, which lets a test read the definition as a string.
        std::memcpy(s.gestures[i].definition, defs[i] ? defs[i] : "----", 4);
        s.gestures[i].enabled = 1;
    }
    return s;
}

// Compared with loaded records by memcmp, so the order of the values must follow the order of the
// fields.
const LauncherSettings launcher_defaults = {1, 1, 1, 1, 1, 1, 0, 1};

// Loads into a record filled with a non-zero pattern, so a field the loader skips differs from the
// expected one instead of passing as a lucky zero.
GameSettings loaded(const std::wstring &game, const std::wstring &folder) {
    GameSettings s;
    std::memset(&s, 0xa5, sizeof s);  // every byte must be filled
    load_game_settings(game.c_str(), folder.c_str(), &s);
    return s;
}

::testing::AssertionResult same(const GameSettings &a, const GameSettings &b) {
    if (std::memcmp(&a, &b, sizeof a) == 0) return ::testing::AssertionSuccess();
    const uint8_t *x = reinterpret_cast<const uint8_t *>(&a), *y = reinterpret_cast<const uint8_t *>(&b);
    // The scan needs no bound: memcmp has already found a difference, so it stops inside the
    // record.
    size_t i = 0;
    while (x[i] == y[i]) i++;
    // The casts to int print the bytes as numbers; a uint8_t would be streamed as a character.
    return ::testing::AssertionFailure() << "records differ first at byte " << i << " (" << int(x[i]) << " vs "
                                         << int(y[i]) << ")";
}

// The folder is empty, without even config, so every value must come from the program itself.
TEST(GameSettingsFile, DefaultsWithoutAnyFile) {
    SettingsFolder dir;
    GameSettings s = loaded(L"kof98", dir.folder());
    EXPECT_TRUE(same(s, expected_defaults()));
    EXPECT_EQ(std::string(s.gestures[9].definition), "LDR-");  // the zero byte ends the letters

    LauncherSettings l;
    std::memset(&l, 0xa5, sizeof l);
    load_launcher_settings(dir.folder().c_str(), &l);
    EXPECT_EQ(std::memcmp(&l, &launcher_defaults, sizeof l), 0);
}

// The files must match the stored fixtures byte for byte, so a change in key order, spacing or
// line ends fails here even if the loader would still accept it.
TEST(GameSettingsFile, DefaultsAreWrittenInTheSharedLayout) {
    SettingsFolder dir;
    GameSettings s = expected_defaults();
    ASSERT_EQ(save_game_settings(L"default", dir.folder().c_str(), &s), 1);
    EXPECT_EQ(dir.read("config/default.torvelcfg"),
              SettingsFolder::slurp(SETTINGS_FIXTURES "/default.torvelcfg"));
    ASSERT_EQ(save_launcher_settings(dir.folder().c_str(), &launcher_defaults), 1);
    EXPECT_EQ(dir.read("config/guiconfig.cfg"), SettingsFolder::slurp(SETTINGS_FIXTURES "/guiconfig.cfg"));

    // Only the four letters are text, whatever the byte after them holds.
    s.gestures[0].end = 'X';
    s.gestures[0].enabled = 'Y';
    ASSERT_EQ(save_game_settings(L"default", dir.folder().c_str(), &s), 1);
    // The line must end right after the four dashes. A writer that took the definition for a
    // zero-terminated string would run on into the X and the Y.
    EXPECT_NE(dir.read("config/default.torvelcfg").find("\nGestureDef0=----\nGesEnabled1="), std::string::npos);
}

TEST(GameSettingsFile, RandomRecordsRoundTrip) {
    SettingsFolder dir;
    // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
    std::mt19937 rng(20261221);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        GameSettings s;
        std::memset(&s, 0, sizeof s);
        // Each pick, both ends included, has to stay within what the loader accepts: a refused
        // value comes back as its default and the round trip fails.
        s.orientation = pick(0, 4);
        s.scaling = pick(0, 2);
        s.fx = pick(0, 2);
        s.force_video = pick(0, 2);
        s.frame_skip = pick(0, 1);
        s.sound_enabled = pick(0, 1);
        s.frequency = pick(0, 2);
        s.bits = pick(0, 1);
        s.stereo = pick(0, 256);
        s.analog_controls = pick(0, 3);
        s.analog_sensibility = pick(0, 9);
        s.autofire = pick(0, 3);
        for (int32_t &k : s.key_function_code) k = pick(0, 65535);
        s.onscreen_buttons_orientation = pick(0, 1);
        s.onscreen_red_button = pick(0, 65535);
        s.onscreen_green_button = pick(0, 65535);
        s.onscreen_yellow_button = pick(0, 65535);
        s.gestures_enabled = pick(0, 2);
        for (GestureSlot &g : s.gestures) {
            // At least one letter, since an empty value reads as the default gesture. Shorter
            // definitions keep zeros from the memset, which the loader's padding has to restore.
            int letters = pick(1, 4);
            for (int i = 0; i < letters; i++) g.definition[i] = "-UDLR"[pick(0, 4)];
            g.enabled = static_cast<uint8_t>(pick(0, 1));
        }
        // Three names in turn, so from the fourth round on a save replaces an older file, and
        // nothing of the old text may remain.
        std::wstring name = L"game" + std::to_wstring(round % 3);
        ASSERT_EQ(save_game_settings(name.c_str(), dir.folder().c_str(), &s), 1);
        EXPECT_TRUE(same(loaded(name, dir.folder()), s));

        LauncherSettings l;
        // Treats the record as eight ints in a row, starting at first_time. A field added to it
        // needs a higher count here, because l starts uninitialised and the memcmp covers all its
        // bytes.
        for (int i = 0; i < 8; i++) (&l.first_time)[i] = pick(0, 1);
        ASSERT_EQ(save_launcher_settings(dir.folder().c_str(), &l), 1);
        LauncherSettings back;
        load_launcher_settings(dir.folder().c_str(), &back);
        EXPECT_EQ(std::memcmp(&l, &back, sizeof l), 0);
    }
}

// One file is chosen and read alone. In the last row the default file sets Scaling=1, yet the
// result is 0, because the game's own file exists and does not name that key.
TEST(GameSettingsFile, GameFileElseDefaultFileElseBuiltIn) {
    struct Row {
        const char *what;
        const char *game_file;     // config/<this>, "dir:" for a folder of that name
        const char *default_file;  // config/default.torvelcfg content, or null
        int orientation, scaling;
    } rows[] = {
        {"game file", "kof98.torvelcfg", "[Video]\nOrientation=2\n", 3, 0},
        {"game file named in other case", "KOF98.TorvelCfg", "[Video]\nOrientation=2\n", 3, 0},
        {"default file", nullptr, "[Video]\nOrientation=2\nScaling=1\n", 2, 1},
        {"game name is a folder", "dir:kof98.torvelcfg", "[Video]\nOrientation=2\n", 2, 0},
        {"no file", nullptr, nullptr, 0, 0},
        {"the game's file is not merged with the default", "kof98.torvelcfg", "[Video]\nScaling=1\n", 3, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SettingsFolder dir;
        fs::create_directories(dir.root / "config");
        // The prefix marks a folder to be made under the settings file's name; the offset of 4
        // skips it. Such a folder must not count as the game's file, so the default file is used.
        if (r.game_file && std::strncmp(r.game_file, "dir:", 4) == 0)
            fs::create_directories(dir.root / "config" / (r.game_file + 4));
        else if (r.game_file)
            dir.write(std::string("config/") + r.game_file, "[Video]\nOrientation=3\n");
        if (r.default_file) dir.write("config/default.torvelcfg", r.default_file);
        GameSettings s = loaded(L"kof98", dir.folder());
        EXPECT_EQ(s.orientation, r.orientation);
        EXPECT_EQ(s.scaling, r.scaling);
        // No row's file sets FrameSkip, so the built-in 1 must fill the gap whichever file was
        // read.
        EXPECT_EQ(s.frame_skip, 1);
    }
}

TEST(GameSettingsFile, GestureSlotsFromTheFile) {
    SettingsFolder dir;
    // GesEnabled without a number is the setting for all gestures and must not be confused with
    // GesEnabled9. Slot 12 has 7 as its switch, which is refused and leaves the default 1, and a
    // value far longer than its field. Slot 13 is not named and keeps its built-in RD--.
    dir.write("config/kof98.torvelcfg",
              "[Gestures]\nGesEnabled=0\nGesEnabled9=0\nGestureDef9=UD\nGestureDef10=URDLU\nGestureDef11=U D\n"
              "GesEnabled12=7\nGestureDef12=" +
                  std::string(3000, 'L') + "\n");
    GameSettings s = loaded(L"kof98", dir.folder());
    EXPECT_EQ(s.gestures_enabled, 0);
    struct Row {
        int slot;
        const char definition[5];
        int enabled;
    } rows[] = {{9, {'U', 'D', 0, 0, 0}, 0}, {10, "URDL", 1}, {11, {'U', ' ', 'D', 0, 0}, 1}, {12, "LLLL", 1},
                {13, "RD--", 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.slot);
        EXPECT_EQ(std::memcmp(s.gestures[r.slot].definition, r.definition, 5), 0);  // with the zero byte
        EXPECT_EQ(s.gestures[r.slot].enabled, r.enabled);
    }
}

TEST(ConfigFolder, MadeWhenMissingAndFailuresReported) {
    struct Row {
        const char *what;
        // Brings the program folder into the row's state before the first call. The lambdas
        // capture nothing, so they convert to this plain function pointer.
        void (*prepare)(const SettingsFolder &);
        // The results expected from ensure_config_dir and from both saves. They differ where
        // config can be made but the files in it cannot be written.
        int folder, saved;
        bool read_back;
    } rows[] = {
        {"made", [](const SettingsFolder &) {}, 1, 1, true},
        {"already there", [](const SettingsFolder &d) { fs::create_directories(d.root / "config"); }, 1, 1, true},
        {"config named in other case", [](const SettingsFolder &d) { fs::create_directories(d.root / "CONFIG"); },
         1, 1, true},
        {"a plain file named config", [](const SettingsFolder &d) { d.write("config", "x"); }, 0, 0, true},
        {"settings file names taken by folders",
         [](const SettingsFolder &d) {
             fs::create_directories(d.root / "config" / "kof98.torvelcfg");
             fs::create_directories(d.root / "config" / "guiconfig.cfg");
         },
         1, 0, true},
        // Reading /dev/full never ends, so nothing is read back there.
        {"disk full",
         [](const SettingsFolder &d) {
             fs::create_directories(d.root / "config");
             // On Linux /dev/full opens normally and refuses the data with "no space left". With
             // buffered output that may show only at the flush or close, so a save has to check
             // those too before it reports 1.
             fs::create_symlink("/dev/full", d.root / "config" / "kof98.torvelcfg");
             fs::create_symlink("/dev/full", d.root / "config" / "guiconfig.cfg");
         },
         1, 0, false},
    };
    GameSettings s = expected_defaults();
    // Orientation 4 and first_time 0 both differ from the defaults 0 and 1, so reading back tells
    // a saved file from a missing one.
    s.orientation = 4;
    LauncherSettings l = launcher_defaults;
    l.first_time = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SettingsFolder dir;
        r.prepare(dir);
        WCHAR path[SETTINGS_PATH_CHARS];
        EXPECT_EQ(ensure_config_dir(dir.folder().c_str(), path), r.folder);
        // The path is filled in even when the folder cannot be made, as in the row with a plain
        // file, and has no separator at its end.
        EXPECT_EQ(narrow(path), dir.handheld("config"));
        EXPECT_EQ(save_game_settings(L"kof98", dir.folder().c_str(), &s), r.saved);
        EXPECT_EQ(save_launcher_settings(dir.folder().c_str(), &l), r.saved);
        if (!r.read_back) continue;
        EXPECT_EQ(loaded(L"kof98", dir.folder()).orientation, r.saved ? 4 : 0);
        LauncherSettings back;
        load_launcher_settings(dir.folder().c_str(), &back);
        EXPECT_EQ(back.first_time, r.saved ? 0 : 1);
    }
    SettingsFolder dir;
    // Only config itself is made, not the folders above it: with its parent missing, all three
    // calls report 0.
    std::wstring orphan = widen(dir.handheld("no\\such\\").c_str());
    WCHAR path[SETTINGS_PATH_CHARS];
    EXPECT_EQ(ensure_config_dir(orphan.c_str(), path), 0);
    EXPECT_EQ(save_game_settings(L"kof98", orphan.c_str(), &s), 0);
    EXPECT_EQ(save_launcher_settings(orphan.c_str(), &l), 0);
}

// An existing folder whose handheld path, with its separator, is `length` characters.
struct DeepFolder {
    // The same folder twice: with backslashes and a trailing separator for the calls under test,
    // and as a host path for checking the disk directly.
    std::wstring handheld;
    fs::path host;
};
// The length must equal that of the base path or exceed it by at least 2, the least that a name
// with its separator takes; a smaller one would wrap the unsigned remainder.
DeepFolder folder_of_length(const SettingsFolder &dir, size_t length) {
    std::string base = dir.handheld(), rel, host;
    size_t remaining = length - base.size();
    while (remaining > 0) {
        size_t part = std::min<size_t>(100, remaining - 1);
        // With 102 characters left, a part of 100 and its separator would leave 1, too little for
        // a name. The part becomes 99, 2 remain, and the next turn adds "d" and a separator.
        if (remaining - part - 1 == 1) part--;  // leave room for a name and its separator
        rel += std::string(part, 'd') + "\\";
        host += std::string(part, 'd') + "/";
        remaining -= part + 1;
    }
    fs::create_directories(dir.root / host);
    return {widen((base + rel).c_str()), dir.root / host};
}

TEST(GameSettingsFile, LongestFolderAndNameFitOthersNameNoFile) {
    SettingsFolder dir;
    GameSettings s = expected_defaults();
    s.scaling = 2;
    LauncherSettings l = launcher_defaults;
    l.deform = 1;

    DeepFolder longest = folder_of_length(dir, MAX_PROGRAM_PATH);
    ASSERT_EQ(longest.handheld.size(), size_t(MAX_PROGRAM_PATH));
    // With the 10 characters of ".torvelcfg" the file name comes to 210, within that limit.
    std::wstring name(200, L'n');  // a host file name holds up to 255 bytes
    ASSERT_EQ(save_game_settings(name.c_str(), longest.handheld.c_str(), &s), 1);
    EXPECT_TRUE(fs::exists(longest.host / "config" / (narrow(name.c_str()) + ".torvelcfg")));
    EXPECT_EQ(loaded(name, longest.handheld).scaling, 2);
    ASSERT_EQ(save_launcher_settings(longest.handheld.c_str(), &l), 1);
    LauncherSettings back;
    load_launcher_settings(longest.handheld.c_str(), &back);
    EXPECT_EQ(back.deform, 1);

    // One character more than the programs accept: no file is read or written.
    DeepFolder too_long = folder_of_length(dir, MAX_PROGRAM_PATH + 1);
    ASSERT_EQ(too_long.handheld.size(), size_t(MAX_PROGRAM_PATH + 1));
    fs::create_directories(too_long.host / "config");
    // Written through the host path, which the programs' length limit does not touch. The values
    // differ from the defaults, so a loader that read these files would be noticed.
    std::ofstream(too_long.host / "config" / "default.torvelcfg") << "[Video]\nScaling=2\n";
    std::ofstream(too_long.host / "config" / "guiconfig.cfg") << "[ScreenShot]\nDeform=1\n";
    EXPECT_EQ(save_game_settings(L"kof98", too_long.handheld.c_str(), &s), 0);
    EXPECT_TRUE(same(loaded(L"kof98", too_long.handheld), expected_defaults()));
    EXPECT_EQ(save_launcher_settings(too_long.handheld.c_str(), &l), 0);
    load_launcher_settings(too_long.handheld.c_str(), &back);
    // The record still held 1 from the load above, so 0 shows that the defaults were written over
    // it.
    EXPECT_EQ(back.deform, 0);
    WCHAR path[SETTINGS_PATH_CHARS];
    EXPECT_EQ(ensure_config_dir(too_long.handheld.c_str(), path), 0);
    // For a folder that is too long the path is left empty, unlike the failures in the
    // ConfigFolder test, where it still names config.
    EXPECT_EQ(path[0], 0);

    // A name too long for the path buffer reads the default file and saves nothing.
    std::wstring long_name(MAX_SETTINGS_NAME + 1, L'n');
    dir.write("config/default.torvelcfg", "[Video]\nScaling=1\n");
    // The 1 can come only from the default file just written: the built-in value is 0 and the
    // record saved earlier has 2.
    EXPECT_EQ(loaded(long_name, dir.folder()).scaling, 1);
    EXPECT_EQ(save_game_settings(long_name.c_str(), dir.folder().c_str(), &s), 0);
}

TEST(GameSettingsFile, FolderNamesOutsideAscii) {
    SettingsFolder dir;
    // The bytes are UTF-8 for an accented e. The t after the first pair is no hexadecimal digit,
    // so the escape ends before it.
    fs::create_directories(dir.root / "jeux \xc3\xa9t\xc3\xa9");
    std::wstring folder = widen(dir.handheld("jeux \xc3\xa9t\xc3\xa9\\").c_str());
    GameSettings s = expected_defaults();
    s.fx = 2;
    ASSERT_EQ(save_game_settings(L"mslug", folder.c_str(), &s), 1);
    // Looked up by the original bytes: a save that changed the accented letters on the way from
    // wide characters would not have its file here.
    EXPECT_TRUE(fs::exists(dir.root / "jeux \xc3\xa9t\xc3\xa9" / "config" / "mslug.torvelcfg"));
    EXPECT_EQ(loaded(L"mslug", folder).fx, 2);
}

}  // namespace
