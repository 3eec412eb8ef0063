// Window classes, windows, the message queue, message boxes and system metrics of the
// handheld. Windows draw into the simulated screen (device.h): whatever was invalidated
// is painted again, lowest window first, before the program next waits for input. A
// window's class and title can be found from another process (FindWindowW), so a
// program can keep to a single instance; the windows of one namespace
// (HANDHELD_WINDOWS, default per user) see each other.
//
// A child window (WS_CHILD) lies in its parent and moves with it; its rectangle is in
// the parent's coordinates. A top-level window may have an owner, and lies above it.
// The stylus goes to the topmost usable window under it, keys to the window that has
// the focus. The device's shell asks a program to close (its window closed, a script's
// close, SIGINT, SIGTERM) with WM_CLOSE to the program's first window.
#pragma once
#include <string>

#include "handheld/wintypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM MK_LBUTTON = 0x0001;

// Virtual keys the host keyboard can give; the device's own buttons are in gx.h.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;

// PeekMessageW
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Class styles
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// Window styles
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;

// ShowWindow
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// GetWindowLongW / SetWindowLongW
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;
constexpr int GWL_USERDATA = -21;
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_USER = 8;

// A notification's header (WM_NOTIFY's lParam).
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    int code;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// GetSystemMetrics
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// GetStockObject
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;

// MessageBoxW types and results
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const WCHAR *lpszMenuName;
    const WCHAR *lpszClassName;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

HGDIOBJ GetStockObject(int object);
// The colour (RGB565) of a brush.
uint16_t brush_colour(HBRUSH brush);

ATOM RegisterClassW(const WNDCLASSW *window_class);
HWND CreateWindowExW(DWORD ex_style, const WCHAR *class_name, const WCHAR *title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void *param);
BOOL DestroyWindow(HWND window);
// A window of this process or of another one with this class and title (null matches any
// within this process; another process's window is found by both).
HWND FindWindowW(const WCHAR *class_name, const WCHAR *title);
// The handle may carry its lowest bit set (the window and its owned windows).
BOOL SetForegroundWindow(HWND window);
BOOL ShowWindow(HWND window, int show_command);
BOOL UpdateWindow(HWND window);

BOOL PeekMessageW(MSG *msg, HWND window, UINT first, UINT last, UINT remove);
LRESULT DispatchMessageW(const MSG *msg);
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The window model
HWND GetParent(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
// The previous enabled state; a disabled window and what lies in it take no stylus or keys.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL SetWindowTextW(HWND window, const WCHAR *text);
int GetWindowTextW(HWND window, WCHAR *buffer, int size);
int GetWindowTextLengthW(HWND window);
LONG_PTR GetWindowLongW(HWND window, int index);
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value);
int GetDlgCtrlID(HWND window);
// The child (or deeper descendant) with this id.
HWND GetDlgItem(HWND window, int id);
BOOL SetDlgItemTextW(HWND window, int id, const WCHAR *text);
int GetDlgItemTextW(HWND window, int id, WCHAR *buffer, int size);
LRESULT SendDlgItemMessageW(HWND window, int id, UINT message, WPARAM wparam, LPARAM lparam);
// Screen coordinates.
BOOL GetWindowRect(HWND window, RECT *rect);
BOOL GetClientRect(HWND window, RECT *rect);
// A child window's position is in its parent's coordinates.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND window);
BOOL ScreenToClient(HWND window, POINT *point);
BOOL ClientToScreen(HWND window, POINT *point);
BOOL InvalidateRect(HWND window, const RECT *rect, BOOL erase);
HDC BeginPaint(HWND window, PAINTSTRUCT *paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT *paint);
HWND SetFocus(HWND window);
HWND GetFocus();
// Waits for a message; FALSE for WM_QUIT. What was invalidated is painted first. Headless,
// when no message can come any more (the queue holds none that matches and the script is
// spent), it says so on stderr and ends the process (HANDHELD_EXIT_NO_INPUT): nobody is
// there to give the input it waits for.
BOOL GetMessageW(MSG *msg, HWND window, UINT first, UINT last);
// A program that polls for messages (PeekMessageW) in a loop of its own says after each
// poll whether only input can move it on (idle: a notice, a pause). Headless, one that has
// stayed idle for a second of the clock with no message left and none to come waits for
// a person, and ends as GetMessageW does then.
void report_idle_poll(bool idle);
BOOL TranslateMessage(const MSG *msg);
// 0x8000 while the key is held, | 1 when it was pressed since the last question.
int16_t GetAsyncKeyState(int key);

int GetSystemMetrics(int index);
// A box drawn centred in the screen: the caption in its title bar, the icon its type
// asks for beside the text, the text wrapped to the screen's width (cut at the last
// line that fits), its buttons in a row at the bottom. It takes all input while it is
// up (its own message loop; what is meant for other windows is dropped) and answers
// with the button tapped, Return for the first button, Escape for Cancel or No (OK
// when it has only OK). Headless it says "[caption] text" on stderr and answers at
// once with `box_answer` or its first button, after the script's screenshots due now
// (which show it); unless `box_waits`.
int MessageBoxW(HWND owner, const WCHAR *text, const WCHAR *caption, UINT type);

// What the windows did, for tests.
struct WindowState {
    int message_boxes;
    std::string box_text;     // of the last message box, UTF-8
    std::string box_caption;
    UINT box_type;
    int box_answer;           // what message boxes answer headless; 0: their first button
    bool box_waits;           // headless, message boxes wait for the script's input as for a person's
    HWND foreground;          // the window of this process last brought to the front
    int foreground_requests;  // bring-to-front requests from this process or others
    DWORD fullscreen_flags;   // of the last SHFullScreen
};
extern WindowState window_state;

// Destroys every window, forgets the classes and empties the queue (tests start afresh).
void reset_windows();
// The window that takes the stylus at a point of the screen, null when none does.
HWND window_at(int x, int y);
