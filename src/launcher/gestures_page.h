// The configuration dialog's Gestures page: the gesture of each key function with its
// enabled flag, the overall gesture mode, and the editor of one gesture.
#pragma once
#include "settings/settings.h"

// The stroke letters, by list index: '-' none, then up, down, left, right.
inline constexpr char gesture_letters[] = "-UDLR";

// The position 0-4 of a letter in "-UDLR"; 0 for any other character.
int gesture_letter_index(char letter);

enum class GestureEdit { saved, consecutive, duplicated };

// What the editor's "Ok" does to slot `slot` of the record with the four lists' indices
// (0-4) and the "Enabled" box: refuses two equal strokes in a row, and a definition
// another slot already has (the slot then keeps the new letters); else stores it.
GestureEdit apply_gesture_edit(GameSettings *settings, int slot, const int selected[4], bool enabled);

#include "handheld/dialog.h"

INT_PTR gestures_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Refills the list from the record; no row is chosen afterwards.
void fill_gesture_list();
// Appends a row: the name, the icon of the enabled flag and the letters.
void add_gesture_row(const WCHAR *name, const char *letters, int enabled);
// The editor of the chosen gesture, run modally over the page.
INT_PTR gesture_editor_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
