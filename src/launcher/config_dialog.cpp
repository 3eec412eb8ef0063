// The configuration dialog, its Video, Sound and Emulator pages, and the collection of
// every page's values on "Save".
#include "launcher/config_dialog.h"

#include <cwchar>

#include "handheld/aygshell.h"
#include "handheld/controls.h"
#include "launcher/catalogue.h"
#include "launcher/config_resources.h"
#include "launcher/controls_pages.h"
#include "launcher/game_list.h"
#include "launcher/gestures_page.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"

GameSettings config_settings;
WCHAR config_name[32];

namespace {

// The order is shared: a value here indexes pages, page_names and the table in init_config_dialog,
// and it is also the tab's index. A new page goes before PAGES, which is the count.
enum Page { VIDEO, SOUND, CONTROLS, EMULATOR, GESTURES, PAGES };

// Null while no dialog is open; show_config_page relies on that to do nothing then.
HWND config_window;
HWND pages[PAGES];

const WCHAR *const page_names[PAGES] = {L"Video", L"Sound", L"Controls", L"Emulator", L"Gestures"};

// The orientation items carry U+00BA after the "90", as the device's font shows it.
const WCHAR *const orientation_items[] = {L"Auto, landscape 90\u00BA CW", L"Auto, landscape 90\u00BA CCW", L"Portrait",
                                          L"Landscape 90\u00BA CW", L"Landscape 90\u00BA CCW"};
// In these tables an item's position is the number kept in the settings, so reordering the texts
// changes what a stored value means.
const WCHAR *const scaling_items[] = {L"Auto", L"No scaling", L"Full screen"};
const WCHAR *const fx_items[] = {L"No Fx", L"Scanlines (disabled)", L"Steplines (faster)"};
const WCHAR *const force_video_items[] = {L"Auto", L"Intel 2700G", L"GAPI"};
const WCHAR *const frame_skip_items[] = {L"None", L"Auto"};
const WCHAR *const frequency_items[] = {L"11025Hz", L"22050Hz", L"44100Hz"};
const WCHAR *const bits_items[] = {L"8", L"16"};

constexpr int STEREO = 256;  // what the launcher writes for stereo

// Ties a drop-down list to the settings member that holds its selected index. The member pointer
// lets one row serve both for filling the list and for reading it back.
struct ListField {
    int id;
    const WCHAR *const *items;
    int count;
    int32_t GameSettings::*field;
};

// Walked by video_page_proc to fill the page and by collect_config_pages to read it, so a row
// added here is both shown and saved. Each count must match its items table.
const ListField video_lists[] = {
    {CONTROL_ORIENTATION, orientation_items, 5, &GameSettings::orientation},
    {CONTROL_SCALING, scaling_items, 3, &GameSettings::scaling},
    {CONTROL_FX, fx_items, 3, &GameSettings::fx},
    {CONTROL_FORCE_VIDEO, force_video_items, 3, &GameSettings::force_video},
    {CONTROL_FRAME_SKIP, frame_skip_items, 2, &GameSettings::frame_skip},
};

void end_config_dialog() {
    EndDialog(config_window, 0);
    config_window = nullptr;
}

// The controls are read into the record first, since the pages do not write these values as the
// user changes them. The dialog ends whether or not the file could be written.
void save_config() {
    collect_config_pages();
    const bool is_default = std::wcscmp(config_name, L"default") == 0;
    if (save_game_settings(config_name, launcher_folder, &config_settings))
        MessageBoxW(config_window,
                    is_default ? L"Default configuration saved. Games will use this configuration by default if "
                                 L"even not configured."
                               : L"Configuration saved",
                    L"Confirmation", MB_ICONINFORMATION);
    else
        MessageBoxW(config_window, L"Error creating 'config' directory.", L"ERROR", MB_ICONWARNING);
    end_config_dialog();
}

void load_default_config() {
    if (MessageBoxW(config_window, L"The configuration for this game will be overwritten. Do you want to continue?",
                    L"Confirmation", MB_ICONWARNING | MB_OKCANCEL) != IDOK)
        return;
    // Only the record changes: config_name still holds the game's short name, so the save below
    // writes the defaults under the game's own name.
    load_game_settings(L"default", launcher_folder, &config_settings);
    MessageBoxW(config_window, L"Default configuration loaded. This dialog will be closed.", L"Ok", MB_ICONINFORMATION);
    // The message above said the defaults are the game's now; a save that failed must say so.
    if (!save_game_settings(config_name, launcher_folder, &config_settings))
        MessageBoxW(config_window, L"Error creating 'config' directory.", L"ERROR", MB_ICONWARNING);
    // The pages still show the earlier values, so the dialog closes without collecting them;
    // collecting would put those values back over the defaults.
    end_config_dialog();
}

void init_config_dialog(HWND dialog) {
    // Set before anything else because show_config_page, called at the end, returns at once while
    // this is null.
    config_window = dialog;
    SHINITDLGINFO info = {SHIDIM_FLAGS, dialog,
                          SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR};
    SHInitDialog(&info);
    lift_dialog_full_screen(dialog);

    WCHAR heading[128];
    // No selection (negative) and the BIOS record at 2048 both fall to the default configuration;
    // only 0 to 2047 name a game.
    if (selected_index < 0 || selected_index >= CATALOGUE_GAMES) {
        std::swprintf(heading, 128, L" > Change default configuration");
        std::swprintf(config_name, 32, L"default");
        // The defaults are what is being edited here, so there is nothing to load them over.
        EnableWindow(GetDlgItem(dialog, CONTROL_LOAD_DEFAULT), FALSE);
    } else {
        const CatalogueEntry &e = catalogue[selected_index];
        // The longest title, 87 characters, gives 102 with the surrounding text, which fits the
        // 128 with its terminator.
        std::swprintf(heading, 128, L" > Configure '%ls'", e.title);
        std::swprintf(config_name, 32, L"%ls", e.short_name);
    }
    SetDlgItemTextW(dialog, CONTROL_CONFIG_HEADING, heading);
    // Must come before the pages are created: their WM_INITDIALOG handlers read config_settings to
    // set the controls.
    load_game_settings(config_name, launcher_folder, &config_settings);

    const struct {
        int dialog;
        DLGPROC proc;
    } made[PAGES] = {{DIALOG_VIDEO_PAGE, video_page_proc},
                     {DIALOG_SOUND_PAGE, sound_page_proc},
                     {DIALOG_CONTROLS_PAGE, controls_page_proc},
                     {DIALOG_EMULATOR_PAGE, emulator_page_proc},
                     {DIALOG_GESTURES_PAGE, gestures_page_proc}};
    for (int i = 0; i < PAGES; i++)
        pages[i] = CreateDialogParamW(launcher_instance, MAKEINTRESOURCE(made[i].dialog), dialog, made[i].proc, 0);

    HWND tabs = GetDlgItem(dialog, CONTROL_CONFIG_TABS);
    // Tabs are inserted in Page order, so the selected tab's index can be used directly on pages.
    for (int i = 0; i < PAGES; i++) add_tab(tabs, i, page_names[i]);
    show_config_page();
}

}  // namespace

void place_page(HWND page, int x, int y) {
    RECT r;
    GetWindowRect(page, &r);
    // GetWindowRect gives screen coordinates, so only the differences, the width and height, are
    // used. The position alone goes through layout_pixels.
    MoveWindow(page, layout_pixels(x), layout_pixels(y), r.right - r.left, r.bottom - r.top, TRUE);
}

void add_tab(HWND tabs, int index, const WCHAR *text) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    // The structure's text pointer is not const because it also serves for reading a tab's text;
    // inserting does not write through it.
    item.pszText = const_cast<WCHAR *>(text);
    item.iImage = -1;
    SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

bool is_tab_change(LPARAM notify, int id) {
    const NMHDR *n = reinterpret_cast<const NMHDR *>(notify);
    return n && n->idFrom == static_cast<UINT_PTR>(id) && n->code == TCN_SELCHANGE;
}

int list_selection(HWND page, int id, int current) {
    LRESULT selected = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
    // Keeps a stored value that matches no item: a frequency of 7 selects nothing in a list of
    // three and is saved again as 7, not as -1.
    return selected == CB_ERR ? current : static_cast<int>(selected);
}

void fill_list(HWND page, int id, const WCHAR *const *items, int count, int selected) {
    for (int i = 0; i < count && items[i]; i++)
        SendDlgItemMessageW(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
    // An index outside the list leaves it with no selection, the case list_selection answers with
    // the current value.
    SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void show_config_page() {
    if (!config_window) return;
    LRESULT chosen = SendDlgItemMessageW(config_window, CONTROL_CONFIG_TABS, TCM_GETCURSEL, 0, 0);
    for (int i = 0; i < PAGES; i++) {
        if (i == chosen) continue;
        ShowWindow(pages[i], SW_HIDE);
    }
    // With no tab selected the index is -1, and all pages stay hidden.
    if (chosen >= 0 && chosen < PAGES) {
        ShowWindow(pages[chosen], SW_SHOW);
        BringWindowToTop(pages[chosen]);
    }
}

INT_PTR config_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            init_config_dialog(dialog);
            return TRUE;
        case WM_NOTIFY:
            // Notifications from other controls, or of other kinds, are left unhandled.
            if (!is_tab_change(lparam, CONTROL_CONFIG_TABS)) return FALSE;
            show_config_page();
            return TRUE;
        case WM_COMMAND:
            // The title bar's OK (IDOK) is left alone: only the three buttons end the dialog.
            switch (LOWORD(wparam)) {
                case CONTROL_SAVE:
                    save_config();
                    return TRUE;
                case CONTROL_CANCEL:
                    end_config_dialog();
                    return TRUE;
                case CONTROL_LOAD_DEFAULT:
                    load_default_config();
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// Only sets the controls up; their values stay in the controls until collect_config_pages reads
// them.
INT_PTR video_page_proc(HWND page, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    place_page(page, 6, 66);
    for (const ListField &l : video_lists) fill_list(page, l.id, l.items, l.count, config_settings.*l.field);
    return TRUE;
}

INT_PTR sound_page_proc(HWND page, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    place_page(page, 6, 66);
    CheckDlgButton(page, CONTROL_SOUND_ENABLED, config_settings.sound_enabled == 1 ? BST_CHECKED : BST_UNCHECKED);
    fill_list(page, CONTROL_FREQUENCY, frequency_items, 3, config_settings.frequency);
    fill_list(page, CONTROL_BITS, bits_items, 2, config_settings.bits);
    // Only 256 counts as stereo; any other stored value shows the box clear and is written as 0 on
    // the next save.
    CheckDlgButton(page, CONTROL_STEREO, config_settings.stereo == STEREO ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// The page holds a fixed text only, so there is nothing to fill or collect.
INT_PTR emulator_page_proc(HWND page, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    place_page(page, 6, 66);
    return TRUE;
}

// Reads the live controls, so it has to run before the dialog and its pages are closed. Lists
// without a selection leave their field as it was, while the check boxes always write theirs.
void collect_config_pages() {
    GameSettings &s = config_settings;
    for (const ListField &l : video_lists) s.*l.field = list_selection(pages[VIDEO], l.id, s.*l.field);
    HWND sound = pages[SOUND];
    s.sound_enabled = IsDlgButtonChecked(sound, CONTROL_SOUND_ENABLED) == BST_CHECKED ? 1 : 0;
    s.frequency = list_selection(sound, CONTROL_FREQUENCY, s.frequency);
    s.bits = list_selection(sound, CONTROL_BITS, s.bits);
    s.stereo = IsDlgButtonChecked(sound, CONTROL_STEREO) == BST_CHECKED ? STEREO : 0;
    collect_controls_pages();
    s.gestures_enabled = list_selection(pages[GESTURES], CONTROL_GESTURE_MODE, s.gestures_enabled);
}
