// The window model inside the stand-in: what the window, dialog, control and menu files
// share. Programs use window.h, dialog.h and controls.h instead.
#pragma once
#include <string>
#include <vector>

#include "handheld/dialog.h"
#include "handheld/window.h"

// A class of windows the stand-in draws itself (controls, menus): its painter runs in
// place of the class background and WM_PAINT.
using PaintProc = void (*)(HWND window, HDC context);

struct HandheldWindow {
    bool alive;
    bool remote;  // a window of another process, known by its registry name
    std::wstring class_name;
    std::wstring text;
    DWORD style;
    DWORD ex_style;
    RECT rect;  // in the parent's coordinates; a top-level window's in the screen's
    WNDPROC proc;
    PaintProc paint;
    HBRUSH background;
    bool visible;
    bool enabled;
    HWND parent;  // a child window's; null for a top-level one
    HWND owner;   // a top-level window's owner
    int id;
    uint64_t z;  // stacking among siblings: higher lies above
    LONG_PTR user_data;
    // Dialogs
    DLGPROC dialog_proc;
    LONG_PTR message_result;
    bool modal;
    bool dialog_ended;
    INT_PTR dialog_result;
    // The state of a control the stand-in draws, freed with the window.
    void *control;
    void (*free_control)(void *);
    std::string registry_name;
    int listen_fd;  // accepts requests from other processes; -1 when another window holds the name
    std::vector<int> requests;  // connections whose request has not arrived yet

    ~HandheldWindow() {
        if (control && free_control) free_control(control);
    }
};

// A live window of this process, or null.
HandheldWindow *local_window(HWND window);
// The visible children of a window (or the top-level windows for null), lowest first.
std::vector<HWND> stacked_children(HWND parent);
// A window's rectangle on the screen.
RECT screen_rect(HWND window);
// Whether the window and every window it lies in are shown (and enabled).
bool shown(HWND window);
bool usable(HWND window);
// The screen needs painting again; it is painted before the program next waits.
void invalidate_screen();
// Paints every window now (and shows the screen when something changed).
void paint_screen();
// Draws one window and what lies in it at once (a control whose look changed while the
// program does not wait, a progress bar).
void paint_window_now(HWND window);

// Paints what changed and waits until input may have come (or ends the program when
// none can come).
void wait_for_input();

// Registers a class the stand-in draws itself.
void register_builtin_class(const WCHAR *name, WNDPROC proc, PaintProc paint);
// Sends WM_COMMAND with a notification code to a control's parent.
void notify_parent(HWND control, WORD code);
// Sends WM_NOTIFY to a control's parent; the header is filled in.
LRESULT notify_parent(HWND control, NMHDR *header, int code);

// The window that lies over others and closes on a tap outside it (a drop-down list, a
// menu); null when none.
extern HWND open_popup;
void close_popup();

// Whether the window is this one or lies in it.
bool lies_in(HWND window, HWND outer);
// The window that alone takes input while it is up (a message box; null: none): the
// stylus elsewhere reaches nothing, keys go to it, and a key that went down in it does
// not come up afterwards in the window behind. A stylus already down lifts into nothing.
// Returns the one before (boxes nest).
HWND take_all_input(HWND window);

// The scale of the screen's metrics: 2 on a screen 480 or more pixels wide, else 1.
int screen_scale();
