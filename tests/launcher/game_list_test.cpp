// The game list window inside the test: the ROM set search, the filters and their
// icons, the progress dialog, the information pane, Max and Res, and the launch rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <string>

#include "handheld/aygshell.h"
#include "handheld/controls.h"
#include "handheld/device.h"
#include "handheld/dialog.h"
#include "handheld/files.h"
#include "handheld/window.h"
#include "launcher/catalogue.h"
#include "launcher/game_list.h"
#include "launcher/golden.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"

namespace {

// Drives the launcher's real window code against a throwaway folder tree and reads the results
// back through window messages. SetUp builds the tree, resets the window layer, points the module
// path into the tree and runs the launcher's start-up steps. A test that needs the list then calls
// open_main_dialog, changes settings or sends clicks, and looks at the outcome with listed and
// text_of. Much of the state lives in globals such as launcher_settings, launcher_folder,
// selected_index and window_state, so the order inside SetUp matters.
class GameList : public ::testing::Test {
protected:
    std::string dir;
    HWND main = nullptr;
    void SetUp() override {
        char pattern[] = "/tmp/launcher-list-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // mkdtemp replaces the X's inside pattern itself, so the name can be copied only after
        // that call.
        dir = pattern;
        ::mkdir((dir + "/roms").c_str(), 0755);
        // These set folders stay empty: a folder's presence under roms is enough for a game to
        // count as found.
        for (const char *set : {"pacman", "pacmanjp", "jumpshot", "cop01a", "mslug", "maglordh"})
            ::mkdir((dir + "/roms/" + set).c_str(), 0755);
        std::ofstream(dir + "/roms/kof98.zip") << "zip";
        std::ofstream(dir + "/roms/smashtv") << "a file is no set";
        ::mkdir((dir + "/roms/nam1975.zip").c_str(), 0755);
        ::setenv("HANDHELD_WINDOWS", ("launcher-list-" + std::to_string(::getpid())).c_str(), 1);
        handheld_shutdown();
        reset_windows();
        // This global outlives a test, and MaxThenResGivesBackTheSizes sets up twice with
        // different screens, so an earlier layout must not carry over.
        layout_number = -1;
        // find_launcher_folder works from this path, so it has to be set before that call below.
        set_module_file_name((dir + "/Harrowmeadling").c_str());
        register_launcher_resources();
        ASSERT_EQ(launcher_init_instance(nullptr, SW_SHOW), 1);
        ASSERT_EQ(find_launcher_folder(), 1);
        // Settings are read from launcher_folder, which find_launcher_folder has just filled; the
        // two calls cannot be swapped.
        load_launcher_settings(launcher_folder, &launcher_settings);
    }
    void TearDown() override {
        reset_windows();
        set_module_file_name(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void open_main_dialog() {
        // Creating the dialog already fills the list: the selection test reads its rows without a
        // rebuild.
        main = CreateDialogParamW(nullptr, MAKEINTRESOURCE(layout_resource_id(DIALOG_MAIN)), backdrop_window,
                                  main_dialog_proc, 0);
        ASSERT_NE(main, nullptr);
    }
    // The listed games: catalogue index -> image index, in list order.
    std::vector<std::pair<int, int>> listed() {
        std::vector<std::pair<int, int>> out;
        HWND list = game_list_view();
        int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; i++) {
            LVITEMW item{};
            // The mask names the fields the list view is to fill in. lParam carries the catalogue
            // index, so a row can be traced to its game whatever the sort order.
            item.mask = LVIF_PARAM | LVIF_IMAGE;
            item.iItem = i;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            out.push_back({static_cast<int>(item.lParam), item.iImage});
        }
        return out;
    }
    std::wstring text_of(HWND pane, int id) {
        WCHAR text[200];
        GetDlgItemTextW(pane, id, text, 200);
        return text;
    }
};

// The result tells the kinds apart: 1 for a folder, 2 for a zip file, 0 for neither. Two rows are
// near misses set up on purpose: smashtv is a plain file without .zip, and nam1975.zip is a folder
// despite its name.
TEST_F(GameList, RomSetIsAFolderOrAZipFile) {
    struct Row {
        const WCHAR *name;
        int present;
    } rows[] = {{L"pacman", 1}, {L"kof98", 2}, {L"smashtv", 0}, {L"nam1975", 0}, {L"sf2", 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(narrow(r.name));
        EXPECT_EQ(rom_set_present(r.name), r.present);
    }
}

TEST_F(GameList, EachFilterChoosesItsGamesWithTheirIcons) {
    fill_catalogue();
    int pacman = find_catalogue_entry(L"pacman"), pacmanjp = find_catalogue_entry(L"pacmanjp");
    int jumpshot = find_catalogue_entry(L"jumpshot"), cop01a = find_catalogue_entry(L"cop01a");
    int mslug = find_catalogue_entry(L"mslug"), maglordh = find_catalogue_entry(L"maglordh");
    int kof98 = find_catalogue_entry(L"kof98");
    // The BIOS record can be looked up by name like a game, although the full list below leaves it
    // out.
    EXPECT_EQ(find_catalogue_entry(L"neogeo"), CATALOGUE_BIOS_INDEX);
    EXPECT_EQ(find_catalogue_entry(L"nosuch"), -1);
    // Image index: status, + 3 for a clone, + 6 for a Neo-Geo original.
    std::map<int, int> all = {{pacman, 0}, {pacmanjp, 3}, {jumpshot, 1}, {cop01a, 5}, {mslug, 6}, {maglordh, 3}, {kof98, 6}};
    struct Row {
        // Points to the one switch to turn off; nullptr leaves them all on. Originals, Neo-Geo and
        // clones split the seven games between them, so maglordh goes with the clones. Imperfects
        // cuts across that split and removes the games with a non-zero status: jumpshot (1) and
        // cop01a (5 = status 2 + 3 for a clone).
        int32_t LauncherSettings::*off;
        std::vector<int> gone;
    } rows[] = {
        {nullptr, {}},
        {&LauncherSettings::show_imperfects, {jumpshot, cop01a}},
        {&LauncherSettings::show_originals, {pacman, jumpshot}},
        {&LauncherSettings::show_neo_geo, {mslug, kof98}},
        {&LauncherSettings::show_clones, {pacmanjp, cop01a, maglordh}},
    };
    open_main_dialog();
    for (const Row &r : rows) {
        // All switches are set again for each row, otherwise the filters turned off by earlier
        // rows would add up. The second value is 1 here for the games found on disk; the full list
        // below uses 0.
        launcher_settings = LauncherSettings{0, 1, 1, 1, 1, 1, 0, 1};
        if (r.off) launcher_settings.*r.off = 0;
        rebuild_game_list();
        std::map<int, int> want = all;
        for (int g : r.gone) want.erase(g);
        // Maps make this comparison independent of list order; the order is checked separately on
        // the full list.
        std::map<int, int> got;
        for (auto [index, image] : listed()) got[index] = image;
        EXPECT_EQ(got, want);
        EXPECT_EQ(text_of(GetParent(game_list_view()), CONTROL_LIST_HEADING), L"Games found in your rom directory");
    }
    // Every game, sorted by title, without the BIOS record.
    launcher_settings = LauncherSettings{0, 0, 1, 1, 1, 1, 0, 1};
    rebuild_game_list();
    std::vector<std::pair<int, int>> every = listed();
    ASSERT_EQ(every.size(), static_cast<size_t>(CATALOGUE_GAMES));
    // Neighbours are compared without regard to case, and equal titles are allowed.
    for (size_t i = 1; i < every.size(); i++)
        EXPECT_LE(wcscasecmp(catalogue[every[i - 1].first].title, catalogue[every[i].first].title), 0) << i;
    EXPECT_EQ(text_of(GetParent(game_list_view()), CONTROL_LIST_HEADING), L"Complete list of supported games");
}

TEST_F(GameList, RebuildShowsItsProgressToTheEnd) {
    open_main_dialog();
    // A rebuild draws the progress dialog without waiting: the screen holds it at its end.
    rebuild_game_list();
    // The picture goes into the temporary folder, but on a mismatch expect_golden copies it beside
    // the golden one before TearDown deletes the folder.
    std::string got = dir + "/progress.png";
    ASSERT_EQ(handheld_save_png(got.c_str()), 1);
    expect_golden(got, "progress");
}

TEST_F(GameList, SelectionFillsTheInformationPaneAndEnablesTheCommands) {
    open_main_dialog();
    HWND list = game_list_view(), info = information_pane();
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(game_menu_bar(), SHCMBM_GETMENU, 0, 0));
    // EnableMenuItem returns the item's previous state, so the state is read by greying the item
    // and then putting the old state back. For an enabled item was is MF_ENABLED, and the answer
    // is false.
    auto greyed = [&](int command) {
        DWORD was = EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, command, MF_BYCOMMAND | was);
        return was == MF_GRAYED;
    };
    EXPECT_TRUE(greyed(COMMAND_START_GAME));
    EXPECT_TRUE(greyed(COMMAND_CONFIGURE_GAME));
    EXPECT_EQ(text_of(info, CONTROL_ROM_NAME), L"Select a game from the list");
    int row = -1;
    std::vector<std::pair<int, int>> rows = listed();
    // The list is sorted by title, so a row number is not a catalogue index; the row is found
    // through the short name.
    for (size_t i = 0; i < rows.size(); i++)
        if (std::wstring(catalogue[rows[i].first].short_name) == L"pacmanjp") row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    LVITEMW item{};
    // stateMask says which bits to change and state gives their new values, so both need the
    // selected bit.
    item.stateMask = item.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(selected_index, find_catalogue_entry(L"pacmanjp"));
    EXPECT_EQ(text_of(info, CONTROL_ROM_NAME), L"Rom name 'pacmanjp'");
    EXPECT_EQ(text_of(info, CONTROL_CLONE_OF), L"Clone of 'PuckMan (Japan set 1)'");
    EXPECT_EQ(text_of(info, CONTROL_CPU_AND_CONTROL), L"Main CPU 'Z80', control 'Joy.4 ways'");
    EXPECT_FALSE(greyed(COMMAND_START_GAME));
    EXPECT_FALSE(greyed(COMMAND_CONFIGURE_GAME));
    // An original's line; a rebuild clears the selection again.
    SendMessageW(list, LVM_SETITEMSTATE, row - 1, reinterpret_cast<LPARAM>(&item));  // PuckMan (Japan set 1)
    EXPECT_EQ(text_of(info, CONTROL_CLONE_OF), L"Selection is the original dump");
    rebuild_game_list();
    EXPECT_EQ(selected_index, -1);
    EXPECT_EQ(text_of(info, CONTROL_ROM_NAME), L"Select a game from the list");
    EXPECT_TRUE(greyed(COMMAND_START_GAME));
}

TEST_F(GameList, MaxThenResGivesBackTheSizes) {
    for (const char *screen : {"240x320", "480x640"}) {
        SCOPED_TRACE(screen);
        // The fixture is already set up when the test body starts, so it is taken down and set up
        // again with HANDHELD_SCREEN in place. The last pass is cleaned up by the regular
        // TearDown.
        TearDown();
        ::setenv("HANDHELD_SCREEN", screen, 1);
        SetUp();
        ::unsetenv("HANDHELD_SCREEN");
        open_main_dialog();
        HWND list = game_list_view(), pane = GetParent(list);
        // Layout 2 has doubled distances: the list and its pane grow by 280 pixels there and by
        // 140 otherwise.
        int k = layout_number == 2 ? 2 : 1, max = layout_resource_id(CONTROL_MAX);
        RECT list_before, pane_before, list_after, pane_after;
        GetWindowRect(list, &list_before);
        GetWindowRect(pane, &pane_before);
        SendDlgItemMessageW(pane, max, BM_CLICK, 0, 0);
        GetWindowRect(list, &list_after);
        GetWindowRect(pane, &pane_after);
        EXPECT_EQ(list_after.bottom - list_before.bottom, 140 * k);
        EXPECT_EQ(pane_after.bottom - pane_before.bottom, 140 * k);
        EXPECT_EQ(list_after.top, list_before.top);
        EXPECT_EQ(text_of(pane, max), L"Res");
        // One button does both jobs: its label has changed to "Res", and a second click must
        // restore all four edges exactly.
        SendDlgItemMessageW(pane, max, BM_CLICK, 0, 0);
        GetWindowRect(list, &list_after);
        GetWindowRect(pane, &pane_after);
        EXPECT_TRUE(std::memcmp(&list_after, &list_before, sizeof(RECT)) == 0);
        EXPECT_TRUE(std::memcmp(&pane_after, &pane_before, sizeof(RECT)) == 0);
        EXPECT_EQ(text_of(pane, max), L"Max");
    }
}

// The BIOS record is never started; a path longer than the launcher's 260 characters
// is refused, not cut into another file's name.
TEST_F(GameList, LaunchStartsOnlyGamesAndOnlyByAWholePath) {
    // Puts a shell script in the program's place; it writes its first argument, the set name, to
    // out.
    auto put_program = [](const std::string &folder, const std::string &out) {
        std::string program = folder + "/torvel";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$1\" > " << out << "\n";
        ::chmod(program.c_str(), 0755);
    };
    // The program runs on its own, so its output is polled for up to about five seconds (500 tries
    // of 10 ms). An empty file counts as not ready, because the shell creates it before printf
    // writes.
    auto wait_for = [](const std::string &path) {
        std::string got;
        for (int i = 0; i < 500 && got.empty(); i++) {
            std::ifstream in(path);
            std::getline(in, got);
            if (got.empty()) ::usleep(10000);
        }
        return got;
    };
    std::string out = dir + "/started.txt";
    put_program(dir, out);
    fill_catalogue();
    launch_game(CATALOGUE_BIOS_INDEX);
    launch_game(-1);
    ::usleep(50000);
    // Both refusals are silent: no program runs and no message box appears.
    EXPECT_FALSE(std::ifstream(out).good());
    EXPECT_EQ(window_state.message_boxes, 0);
    launch_game(find_catalogue_entry(L"pacman"));
    EXPECT_EQ(wait_for(out), "pacman");
    EXPECT_EQ(window_state.message_boxes, 0);

    // A folder of 250 characters: "torvel.exe" no longer fits behind it.
    std::string deep = dir;
    while (deep.size() < 249) deep += "/" + std::string(std::min<size_t>(60, 249 - deep.size() - 1), 'd'), ::mkdir(deep.c_str(), 0755);
    deep.resize(249);
    ::mkdir(deep.c_str(), 0755);
    // A program does exist in the deep folder, so a launch that reached it would leave the ".deep"
    // file.
    put_program(deep, out + ".deep");
    std::wstring folder = widen((deep + "/").c_str());
    for (wchar_t &c : folder)
        if (c == L'/') c = L'\\';
    // 249 characters plus the closing separator make 250. The ten of "torvel.exe" bring that to
    // 260, with no room left for the terminating null.
    ASSERT_EQ(folder.size(), 250u);
    std::wcscpy(launcher_folder, folder.c_str());
    launch_game(find_catalogue_entry(L"pacman"));
    EXPECT_EQ(window_state.box_text, "Error launching Harrowmeadling.");
    EXPECT_EQ(window_state.box_caption, "Error");
    ::usleep(50000);
    EXPECT_FALSE(std::ifstream(out + ".deep").good());
}

// The path is cut in place just behind its last separator, and either slash counts. Without a
// separator, folder and file both hold the whole name.
TEST_F(GameList, FolderIsCutAtTheLastSeparatorAndALongPathIsRefused) {
    struct Row {
        const WCHAR *path, *folder, *file;
    } rows[] = {
        {L"\\Program Files\\H\\Harrowmeadling.exe", L"\\Program Files\\H\\", L"Harrowmeadling.exe"},
        {L"/a\\b/c", L"/a\\b/", L"c"},
        {L"name", L"name", L"name"},
    };
    for (const Row &r : rows) {
        WCHAR path[64];
        std::wcscpy(path, r.path);
        WCHAR file[64];
        split_launcher_path(path, file);
        EXPECT_EQ(std::wstring(path), r.folder);
        EXPECT_EQ(std::wstring(file), r.file);
    }
    // This path has 286 characters and need not exist. The failure must also empty
    // launcher_folder, which still holds the folder found in SetUp.
    set_module_file_name(("/" + std::string(270, 'x') + "/Harrowmeadling").c_str());
    EXPECT_EQ(find_launcher_folder(), 0);
    EXPECT_EQ(launcher_folder[0], 0);
}

}  // namespace
