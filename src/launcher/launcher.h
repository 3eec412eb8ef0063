// The launcher program's start-up and the launch of a game, and what every launcher
// window shares: the layout, the launcher folder, the backdrop window and the
// launcher settings.
#pragma once
#include "handheld/wintypes.h"
#include "settings/settings.h"

// -1 until chosen; 0 the layout for screens narrower than 480 pixels, 2 for wider ones.
extern int layout_number;
extern int screen_width;
extern int screen_height;
// The launcher's folder with its trailing separator; every file it opens lies below.
extern WCHAR launcher_folder[MAX_PATH];
extern HINSTANCE launcher_instance;
// Owner of the main dialog and of the configuration, list options and About dialogs.
extern HWND backdrop_window;
extern LauncherSettings launcher_settings;

// The program entry: 0 when the start failed or another launcher runs, else 1.
int launcher_win_main(HINSTANCE instance, HINSTANCE previous, WCHAR *command_line, int show_command);
int launcher_init_instance(HINSTANCE instance, int show_command);
ATOM register_launcher_class(HINSTANCE instance, const WCHAR *class_name);
LRESULT launcher_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Fills launcher_folder; 0 when the program's path does not fit its 260 characters
// (the folder is then empty and nothing may be opened).
int find_launcher_folder();
// Cuts the path after its last '/', else after its last '\'; what followed the cut goes
// to file_part (MAX_PATH characters; the whole path when it has no separator and is
// taken as the folder).
void split_launcher_path(WCHAR *path, WCHAR *file_part);
// base + layout number x 5000; the first call chooses the layout (and ends the program
// on a landscape screen).
int layout_resource_id(int base);
void lift_dialog_full_screen(HWND dialog);
// A pixel size or position the launcher sets itself: doubled on the wide layout.
int layout_pixels(int pixels);
// Starts the emulator program for a catalogue index (steps 7 to 10 of the start-up):
// nothing for an index that is not a game; the message box when the start fails.
void launch_game(int index);
// Registers the launcher's dialogs, menu, icons and bitmaps (resources.cpp).
void register_launcher_resources();
