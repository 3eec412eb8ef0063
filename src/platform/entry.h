// The emulator program's start-up, log and program folder.
#pragma once
#include <cstdint>
#include <cstdio>

#include "handheld/gx.h"
#include "handheld/wintypes.h"
#include "settings/program_folder.h"

struct GameSettings;

extern FILE *log_file;              // "log.txt", else stderr when it cannot be opened; null drops log output
extern char program_directory[];    // ends with its separator

extern HWND main_window;            // class and title "TORVEL"
extern HINSTANCE program_instance;
extern int32_t system_screen_width;   // the device's screen when the window was made
extern int32_t system_screen_height;
extern int64_t performance_frequency;  // counts per second of the performance counter
extern GXKeyList gapi_default_keys;
extern GameSettings game_settings;     // of the game being run

int emulator_win_main(HINSTANCE instance, HINSTANCE previous, WCHAR *command_line, int show_command);
// 1 when the main window was made and shown; 0 when an emulator window already exists
// (it is brought to the front) or the window could not be made.
int create_main_window(HINSTANCE instance, int show_command);
void find_program_folder();
// Brings up the handheld side for one run; always 0.
int platform_start();
