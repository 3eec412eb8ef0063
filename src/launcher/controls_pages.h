// The configuration dialog's Controls page: the analog and autofire settings, and its
// two sub-pages, the device buttons (a key captured for each key function) and the
// on-screen buttons (their layout and the key function of each).
#pragma once
#include "handheld/dialog.h"
#include "settings/key_functions.h"

// The names of the key functions in the lists, in key-function order; a null entry
// ends the table.
extern const WCHAR *const key_function_names[CODED_KEY_FUNCTIONS + 1];

// The key function whose ControlCode is `code`; -1 when none has it.
int key_function_of_code(int code);

INT_PTR controls_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR device_buttons_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR onscreen_buttons_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The modal dialog that takes the next key for the key function being captured.
INT_PTR key_capture_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Shows the sub-page of the Controls page's selected tab.
void show_controls_subpage();
// Copies the Controls page's and the on-screen buttons page's controls into the record.
void collect_controls_pages();
