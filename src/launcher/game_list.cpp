// The main dialog and its panes: the list of games under the filters, the information
// about the selected game, the switch between the two detail panes, the menu commands.
#include "launcher/game_list.h"

#include <cwchar>

#include "handheld/aygshell.h"
#include "handheld/controls.h"
#include "handheld/dialog.h"
#include "handheld/files.h"
#include "handheld/resource.h"
#include "handheld/window.h"
#include "launcher/catalogue.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"

// Runs the main dialog: a filtered list of catalogue games and one of two detail panes.
// main_dialog_proc creates the menu bar, the list pane and then the detail panes, and the list
// pane fills the catalogue and builds its rows during its own creation. Selecting a row puts its
// catalogue index in selected_index, and refresh_game_info carries that to the labels, the
// screenshot and the menu, skipping an index it has already shown. The dialog ends with
// selected_index as its result to start a game, or with -1 to quit.
int selected_index = -1;

namespace {

constexpr int none_shown = -2;  // no index: the first refresh always runs
// Starts at -2 and not -1 because -1 is a state to be shown too: no selection, with its own label
// texts and grey menu items.
int last_shown_index = none_shown;
bool list_maximised;
// The sizes for both "Max" and "Res" are worked out from these rectangles and not from the current
// window, so repeated presses can't add up.
RECT list_view_rect, list_pane_rect;  // as the list pane was made (screen coordinates)
HIMAGELIST state_icons;
HWND main_dialog, menu_bar, list_pane, list_view, info_pane, screenshot_pane_window;

// The state icons in image-list order: plain originals, clones, Neo-Geo originals, each
// as status 0, 1, 2.
constexpr int state_icon_order[9] = {ICON_ORIGINAL, ICON_ORIGINAL_CROSS, ICON_ORIGINAL_WARNING,
                                     ICON_CLONE,    ICON_CLONE_CROSS,    ICON_CLONE_WARNING,
                                     ICON_NEOGEO,   ICON_NEOGEO_CROSS,   ICON_NEOGEO_WARNING};

// The panes' control numbers depend on the layout, so they go through this both when a control is
// addressed and when a WM_COMMAND is matched.
int control_id(int base) { return layout_resource_id(base); }

// The test matters during start-up: the list pane refreshes the labels while it is being created,
// before the information pane exists.
void set_info_label(int base, const WCHAR *text) {
    if (info_pane) SetDlgItemTextW(info_pane, control_id(base), text);
}

// A pane of the main dialog, placed at its point of the layout without a change of size.
void place_pane(HWND pane, int x, int y) {
    RECT r;
    GetWindowRect(pane, &r);
    MoveWindow(pane, layout_pixels(x), layout_pixels(y), r.right - r.left, r.bottom - r.top, TRUE);
}

// Gives a window the size of its kept rectangle, plus `taller` pixels.
void resize_from(HWND window, const RECT &kept, int taller) {
    // The kept rectangle is in screen coordinates, but MoveWindow places a child in its parent's
    // client coordinates. A kept height of 100 with `taller` 140 gives 240 at the same top left
    // corner; `taller` 0 restores the 100.
    POINT at = {kept.left, kept.top};
    HWND parent = GetParent(window);
    if (parent) ScreenToClient(parent, &at);
    MoveWindow(window, at.x, at.y, kept.right - kept.left, kept.bottom - kept.top + taller, TRUE);
}

}  // namespace

HWND game_list_view() { return list_view; }
HWND screenshot_pane() { return screenshot_pane_window; }
HWND information_pane() { return info_pane; }
HWND game_menu_bar() { return menu_bar; }

int find_catalogue_entry(const WCHAR *short_name) {
    if (!short_name) return -1;
    // Compares case-sensitively over CATALOGUE_SIZE entries, not the CATALOGUE_GAMES that the list
    // is built from. Entries without a short name are passed over.
    for (int i = 0; i < CATALOGUE_SIZE; i++)
        if (catalogue[i].short_name && std::wcscmp(catalogue[i].short_name, short_name) == 0) return i;
    return -1;
}

// Looks for the folder first, so a set present in both forms gives 1. A path that doesn't fit
// MAX_PATH makes swprintf return a negative number, and that form then counts as absent.
int rom_set_present(const WCHAR *short_name) {
    WCHAR path[MAX_PATH];
    WIN32_FIND_DATAW found;
    if (std::swprintf(path, MAX_PATH, L"%lsroms\\%ls", launcher_folder, short_name) >= 0) {
        HANDLE search = FindFirstFileW(path, &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            // A plain file with the bare set name is not enough; the search goes on to the .zip
            // name.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 1;
        }
    }
    if (std::swprintf(path, MAX_PATH, L"%lsroms\\%ls.zip", launcher_folder, short_name) >= 0) {
        HANDLE search = FindFirstFileW(path, &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return 2;
        }
    }
    return 0;
}

// The group picks both the filter and the icon row: clones add 3 to the status, Neo-Geo originals
// 6, plain originals nothing. A clone with status 2 gets image 5, ICON_CLONE_WARNING. A parent
// name is tested first, so a Neo-Geo clone counts as a clone. An entry that is no clone but has a
// ROM parent other than "neogeo" is not listed.
void add_game_to_list(int index) {
    const CatalogueEntry &e = catalogue[index];
    const LauncherSettings &s = launcher_settings;
    int image;
    if (!s.show_imperfects && e.status != 0) return;
    if (e.parent_name) {
        if (!s.show_clones) return;
        image = e.status + 3;
    } else if (!e.rom_parent_name) {
        if (!s.show_originals) return;
        image = e.status;
    } else if (std::wcscmp(e.rom_parent_name, L"neogeo") == 0) {
        if (!s.show_neo_geo) return;
        image = e.status + 6;
    } else {
        return;
    }
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // Inserted at row 0, so the row number says nothing about the game. lParam carries the
    // catalogue index, which the selection handler reads back.
    item.iItem = 0;
    item.pszText = const_cast<WCHAR *>(e.title);
    item.iImage = image;
    item.lParam = index;
    SendMessageW(list_view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Works without its progress dialog too: if that can't be created, `bar` stays null and the
// messages to it have no effect.
void rebuild_game_list() {
    HWND progress = CreateDialogParamW(launcher_instance, MAKEINTRESOURCE(DIALOG_PROGRESS), backdrop_window,
                                       progress_dialog_proc, 0);
    HWND bar = progress ? GetDlgItem(progress, CONTROL_PROGRESS) : nullptr;
    if (progress) {
        ShowWindow(progress, SW_SHOW);
        SendMessageW(bar, PBM_SETPOS, 0, 0);
        BringWindowToTop(progress);
        // Paints the dialog at once, because the loop below handles no queued messages and a
        // normal repaint would wait until it ends.
        UpdateWindow(progress);
    }
    SendMessageW(list_view, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < CATALOGUE_GAMES; i++) {
        // The disk is searched only when the filter asks for it, since rom_set_present makes up to
        // two file searches for a game.
        if (!launcher_settings.show_only_available || rom_set_present(catalogue[i].short_name)) add_game_to_list(i);
        SendMessageW(bar, PBM_STEPIT, 0, 0);
    }
    if (progress) DestroyWindow(progress);
    // The old rows are gone, so the choice is dropped before the refresh, which then shows the "no
    // selection" texts and greys the game commands.
    selected_index = -1;
    refresh_game_info();
    SetDlgItemTextW(list_pane, control_id(CONTROL_LIST_HEADING),
                    launcher_settings.show_only_available ? L"Games found in your rom directory"
                                                          : L"Complete list of supported games");
}

void enable_game_commands(bool on) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_bar, SHCMBM_GETMENU, 0, 0));
    UINT state = MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(menu, COMMAND_START_GAME, state);
    EnableMenuItem(menu, COMMAND_CONFIGURE_GAME, state);
}

// The early return means a change that leaves the index the same updates nothing. Code that needs
// a full refresh has to reset last_shown_index, as main_dialog_proc does.
void refresh_game_info() {
    if (selected_index == last_shown_index) return;
    load_screenshot();
    if (selected_index == -1) {
        set_info_label(CONTROL_ROM_NAME, L"Select a game from the list");
        set_info_label(CONTROL_CLONE_OF, L"");
        set_info_label(CONTROL_CPU_AND_CONTROL, L"");
        enable_game_commands(false);
    } else {
        const CatalogueEntry &e = catalogue[selected_index];
        WCHAR text[160];
        std::swprintf(text, 160, L"Rom name '%ls'", e.short_name);
        set_info_label(CONTROL_ROM_NAME, text);
        // A parent name that is not found in the catalogue gives -1, as having no parent does, and
        // leads to the "original dump" text.
        int parent = e.parent_name ? find_catalogue_entry(e.parent_name) : -1;
        if (parent >= 0) std::swprintf(text, 160, L"Clone of '%ls'", catalogue[parent].title);
        else std::swprintf(text, 160, L"Selection is the original dump");
        set_info_label(CONTROL_CLONE_OF, text);
        std::swprintf(text, 160, L"Main CPU '%ls', control '%ls'", catalogue_cpu_names[e.cpu],
                      catalogue_control_names[e.control]);
        set_info_label(CONTROL_CPU_AND_CONTROL, text);
        enable_game_commands(true);
    }
    last_shown_index = selected_index;
}

// Also records the choice in launcher_settings.start, which main_dialog_proc reads to pick the
// first pane. The list pane is raised last so that it lies above the detail pane when "Max" makes
// it taller.
void show_detail_pane(int which) {
    if (screenshot_pane_window) ShowWindow(screenshot_pane_window, which ? SW_SHOW : SW_HIDE);
    if (info_pane) ShowWindow(info_pane, which ? SW_HIDE : SW_SHOW);
    launcher_settings.start = which;
    ShowWindow(list_pane, SW_SHOW);
    BringWindowToTop(list_pane);
}

INT_PTR progress_dialog_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    // With a range of 0 to CATALOGUE_GAMES and a step of 1, the one step per game in
    // rebuild_game_list fills the bar exactly at the end.
    SendDlgItemMessageW(dialog, CONTROL_PROGRESS, PBM_SETRANGE, 0, static_cast<LPARAM>(MAKELONG(0, CATALOGUE_GAMES)));
    SendDlgItemMessageW(dialog, CONTROL_PROGRESS, PBM_SETSTEP, 1, 0);
    return TRUE;
}

INT_PTR game_list_pane_proc(HWND pane, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        list_pane = pane;
        list_view = GetDlgItem(pane, control_id(CONTROL_GAME_LIST));
        place_pane(pane, 0, 0);
        // The catalogue must be filled before rebuild_game_list reads it at the end of this case.
        fill_catalogue();
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = layout_pixels(210);
        SendMessageW(list_view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        int size = layout_pixels(16);
        if (state_icons) ImageList_Destroy(state_icons);
        state_icons = ImageList_Create(size, size, ILC_COLORDDB | ILC_MASK, 1, 1);
        // The icons are added in table order, so an icon's place in state_icon_order is the image
        // number that add_game_to_list works out. ImageList_AddIcon copies the picture, so the
        // icon can be destroyed straight away.
        for (int icon : state_icon_order) {
            HICON picture = static_cast<HICON>(
                LoadImageW(launcher_instance, MAKEINTRESOURCE(layout_resource_id(icon)), IMAGE_ICON, size, size, 0));
            ImageList_AddIcon(state_icons, picture);
            DestroyIcon(picture);
        }
        SendMessageW(list_view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(state_icons));
        SendMessageW(list_view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 0x20000000);
        // Measured after place_pane has moved the pane; taken earlier, the screen coordinates
        // would be those of its old place.
        GetWindowRect(list_view, &list_view_rect);
        GetWindowRect(pane, &list_pane_rect);
        list_maximised = false;
        rebuild_game_list();
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto *header = reinterpret_cast<const NMHDR *>(lparam);
        if (header->code != LVN_ITEMCHANGED || header->hwndFrom != list_view) return FALSE;
        // The notification comes for rows losing the selection as well as for those gaining it, so
        // the list is asked which row is selected now. With none, the earlier selected_index
        // stays.
        int row = static_cast<int>(SendMessageW(list_view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (row < 0) return FALSE;
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageW(list_view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        selected_index = static_cast<int>(item.lParam);
        refresh_game_info();
        // A dialog procedure passes a notification's result through DWL_MSGRESULT; its own return
        // value only says that the message was handled.
        SetWindowLongW(pane, DWL_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) != control_id(CONTROL_MAX)) return FALSE;
        if (!list_maximised) {
            resize_from(list_view, list_view_rect, layout_pixels(140));
            resize_from(pane, list_pane_rect, layout_pixels(140));
            SetDlgItemTextW(pane, control_id(CONTROL_MAX), L"Res");
        } else {
            resize_from(list_view, list_view_rect, 0);
            resize_from(pane, list_pane_rect, 0);
            SetDlgItemTextW(pane, control_id(CONTROL_MAX), L"Max");
        }
        list_maximised = !list_maximised;
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR info_pane_proc(HWND pane, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        info_pane = pane;
        place_pane(pane, 4, 148);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == control_id(CONTROL_TO_SCREENSHOT) && HIWORD(wparam) == STN_CLICKED) {
            show_detail_pane(1);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

static void run_modal(int dialog, DLGPROC proc) {
    // The dialogs are the backdrop's, which takes no input meanwhile; the main dialog
    // takes none either, or its menu would open them again inside each other.
    EnableWindow(main_dialog, FALSE);
    DialogBoxParamW(launcher_instance, MAKEINTRESOURCE(dialog), backdrop_window, proc, 0);
    EnableWindow(main_dialog, TRUE);
    // Comes after the dialog is enabled again, because a disabled window can't take the input. The
    // taskbar is then hidden once more for the full-screen dialog.
    SetForegroundWindow(main_dialog);
    SHFullScreen(main_dialog, SHFS_HIDETASKBAR);
    UpdateWindow(main_dialog);
}

INT_PTR main_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        main_dialog = dialog;
        // The state outlives the dialog, so it is reset here for a further run: no selection,
        // nothing shown yet and no handles of destroyed panes.
        selected_index = -1;
        last_shown_index = none_shown;
        list_pane = list_view = info_pane = screenshot_pane_window = nullptr;
        SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU};
        SHInitDialog(&init);
        lift_dialog_full_screen(dialog);
        SHMENUBARINFO bar{};
        bar.cbSize = sizeof bar;
        bar.hwndParent = dialog;
        bar.dwFlags = SHCMBF_HMENU;
        bar.nToolBarId = MENU_BAR;
        bar.hInstRes = launcher_instance;
        SHCreateMenuBar(&bar);
        menu_bar = bar.hwndMB;
        // The menu bar has to exist by now: creating the list pane below refreshes the game
        // information, which sends to the menu bar as well.
        enable_game_commands(false);
        CreateDialogParamW(launcher_instance, MAKEINTRESOURCE(layout_resource_id(DIALOG_LIST_PANE)), dialog,
                           game_list_pane_proc, 0);
        CreateDialogParamW(launcher_instance, MAKEINTRESOURCE(layout_resource_id(DIALOG_INFO_PANE)), dialog,
                           info_pane_proc, 0);
        screenshot_pane_window = CreateDialogParamW(
            launcher_instance, MAKEINTRESOURCE(layout_resource_id(DIALOG_SCREENSHOT_PANE)), dialog, screenshot_pane_proc, 0);
        // Comes after both detail panes are created, because show_detail_pane skips a pane whose
        // handle is null. The value is brought to 0 or 1 as it is stored back.
        show_detail_pane(launcher_settings.start ? 1 : 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        // The index is the dialog's result. The command is grey while nothing is selected, which
        // keeps this result apart from the -1 of quitting.
        case COMMAND_START_GAME: EndDialog(dialog, selected_index); return TRUE;
        case COMMAND_QUIT: EndDialog(dialog, -1); return TRUE;
        case COMMAND_DEFAULT_CONFIGURATION:
            // Cleared before the dialog opens, so the default configuration is edited with no game
            // selected. The refresh afterwards brings the labels and the menu into line.
            selected_index = -1;
            run_modal(DIALOG_CONFIGURATION, config_dialog_proc);
            refresh_game_info();
            return TRUE;
        case COMMAND_CONFIGURE_GAME: run_modal(DIALOG_CONFIGURATION, config_dialog_proc); return TRUE;
        case COMMAND_LIST_OPTIONS: run_modal(DIALOG_LIST_OPTIONS, list_options_proc); return TRUE;
        case COMMAND_ABOUT: run_modal(DIALOG_ABOUT, about_dialog_proc); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
