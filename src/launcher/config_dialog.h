// The game configuration dialog: one GameSettings record, of the selected game or the
// defaults, edited on five tab pages (Video, Sound, Controls, Emulator, Gestures) and
// written by "Save".
#pragma once
#include "handheld/dialog.h"
#include "settings/settings.h"

// The record being edited; the controls and gestures pages write into it directly.
extern GameSettings config_settings;
// The name it is loaded and saved under: "default" or the game's short name.
extern WCHAR config_name[32];

// Procedure of dialog 207; ends with 0.
INT_PTR config_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Shows the page of the selected tab and hides the others.
void show_config_page();
INT_PTR video_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR sound_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR emulator_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Copies every page's controls into the record.
void collect_config_pages();

// Moves a page to (x, y) of its parent, twice that on the 480-wide layout, keeping its size.
void place_page(HWND page, int x, int y);
// The selected index of a drop-down list, or `current` when it has none.
int list_selection(HWND page, int id, int current);
// Appends a tab with that text to a tab control.
void add_tab(HWND tabs, int index, const WCHAR *text);
// Whether a WM_NOTIFY tells that tab control `id` changed its tab.
bool is_tab_change(LPARAM notify, int id);
// Fills a drop-down list with texts (up to a null one) and selects `selected`.
void fill_list(HWND page, int id, const WCHAR *const *items, int count, int selected);
