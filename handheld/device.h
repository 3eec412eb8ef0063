// The simulated handheld: its screen, the back end that shows it (an SDL window or
// nothing), the clock and, when headless, the scripted key and stylus events.
#pragma once
#include <cstdint>
#include <string>

#include "handheld/wintypes.h"

// The portrait screen: RGB565, 240 x 320 unless HANDHELD_SCREEN=<w>x<h> asks for another size.
struct HandheldScreen {
    int width;
    int height;
    int pitch;          // pixels from one row to the next
    uint16_t *pixels;
    int changed;        // set by drawing, cleared when shown
    int live;           // written directly (raw frame buffer): shown at every event poll
};
extern HandheldScreen handheld_screen;

// Exit statuses of the stand-in itself; a program's own results are its entry's.
constexpr int HANDHELD_EXIT_SETTINGS = 2;  // a setting of the stand-in is wrong: the program did not start
constexpr int HANDHELD_EXIT_NO_INPUT = 3;  // headless, the program waits for input that cannot come

// What is wrong with the stand-in's settings (the HANDHELD_* variables), naming the
// variable or the script line and why; empty when nothing is.
std::string handheld_settings_error();

// Picks the back end and makes the screen; later calls do nothing. Headless when
// HANDHELD_HEADLESS=1, or when neither DISPLAY nor WAYLAND_DISPLAY is set. Wrong settings,
// and a display named where no window can be opened, end the process with their error on
// stderr (HANDHELD_EXIT_SETTINGS).
void handheld_start();
// Closes the back end and frees the screen (also run at process exit).
void handheld_shutdown();
bool handheld_headless();

// Shows the screen now (headless: nothing).
void handheld_present();
// Writes the screen as a PNG file; 1 when written.
int handheld_save_png(const char *host_path);

// One input event of the device, as the back end delivers it.
struct DeviceEvent {
    enum Kind : int {
        KEY_DOWN, KEY_UP, STYLUS_DOWN, STYLUS_MOVE, STYLUS_UP, CLOSE, SCREENSHOT,
        // Script events that name what they act on (script.cpp)
        TAP, SELECT, TAB, MENU, KEY, PAUSE
    } kind;
    int key;  // device virtual-key code; TAP, SELECT, TAB: the control's id; MENU: the command
    int x, y;  // screen coordinates; SELECT, TAB: the row or tab; PAUSE: milliseconds
    std::string path;  // SCREENSHOT: where the PNG goes
    int line;  // of the script
};
// The next due input event, if any. CLOSE: the device's shell asks the program to close
// (the window was closed, a script's close, SIGINT or SIGTERM).
bool handheld_next_event(DeviceEvent *event);
// Waits a moment for input. Headless the clock moves on to the next scripted event;
// false when no event can come any more (handheld_input_may_come).
bool handheld_wait_for_event();
// Whether an event can still come: always with a window; headless while the script has
// events left, a close signal waits to be given, or the program that started this one
// still runs (HANDHELD_PARENT: once it has ended, the shell closes this one).
bool handheld_input_may_come();
// SIGINT and SIGTERM ask the program to close, as the shell does; a second one ends it.
void handheld_catch_close_signals();
// Brings the device window to the front.
void handheld_raise();
// Headless, takes the screenshots that come next in the script and are due now, so that
// a message box that answers at once is on them.
void handheld_take_due_screenshots();

// Headless script: one event per line, "<ms> <command> <args>", '#' starts a comment.
//   keydown <vk>  keyup <vk>  down <x> <y>  move <x> <y>  up <x> <y>  screenshot <file.png>
//   close
// and, naming what a user would touch in the topmost window that takes input:
//   tap <id>            a tap on the middle of the control with that id
//   select <id> <row>   a row of a list view (or an item of a drop-down list) chosen
//   tab <id> <index>    a tab of a tab control chosen
//   menu <command>      a command of the menu bar chosen (a grey one is refused)
//   key <vk>            a key pressed and released
//   pause <ms>          waits up to that long in real time until another program has
//                       brought this one to the front
// An event that cannot be done (no such control) ends the program with a message naming
// its line (HANDHELD_EXIT_SETTINGS).
// An event is due once the clock has reached its time. HANDHELD_SCRIPT=<file> loads one
// at start. Returns 0 and adds nothing when a line cannot be read; *error then says
// which line and why.
int handheld_script(const char *text, std::string *error = nullptr);
void handheld_script_clear();

// The clock in microseconds. Headless it is virtual: each read returns the time and moves
// it on by the step (1 ms by default), so loops that wait on it end at once.
uint64_t handheld_clock_read();
uint64_t handheld_clock_peek();  // without moving it on
void handheld_clock_advance(uint64_t us);
void handheld_clock_set_step(uint64_t us);
