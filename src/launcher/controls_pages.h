// The configuration dialog's Controls page: the analog and autofire settings, and its
// two sub-pages, the device buttons (a key captured for each key function) and the
// on-screen buttons (their layout and the key function of each).
#pragma once
#include "handheld/wintypes.h"
#include "settings/key_functions.h"

// The names of the key functions in the lists, in key-function order; a null entry
// ends the table.
extern const WCHAR *const key_function_names[CODED_KEY_FUNCTIONS + 1];

// The key function whose ControlCode is `code`; -1 when none has it.
int key_function_of_code(int code);
