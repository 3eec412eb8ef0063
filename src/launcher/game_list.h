// The game list window: the main dialog with its menu bar, the list pane (the games of
// the catalogue under the list filters), the information pane and the screenshot pane
// below it, and the progress dialog of a rebuild.
#pragma once
#include "handheld/wintypes.h"

// The catalogue index of the selected game, -1 when none.
extern int selected_index;

INT_PTR main_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR game_list_pane_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR info_pane_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR progress_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Lists again every game that passes the filters; the selection is cleared.
void rebuild_game_list();
// Lists one catalogue entry when the filters let it through, with its state icon.
void add_game_to_list(int index);
// 1 when "<folder>roms\<name>" is a folder, 2 when "<folder>roms\<name>.zip" is a file,
// else 0.
int rom_set_present(const WCHAR *short_name);
// The first catalogue index 0..2048 with exactly this short name; -1 when none.
int find_catalogue_entry(const WCHAR *short_name);
// Brings the panes and the menu up to the selected index.
void refresh_game_info();
// 1 shows the screenshot pane, 0 the information pane.
void show_detail_pane(int which);
// "Start game" and "Configure selected game" enabled or grey.
void enable_game_commands(bool on);

// The list view, the detail panes and the menu bar, while the main dialog lives.
HWND game_list_view();
HWND information_pane();
HWND screenshot_pane();
HWND game_menu_bar();

// Of the screenshot pane and the configuration dialog (their own files).
INT_PTR screenshot_pane_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void load_screenshot();
INT_PTR config_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR list_options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR about_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
