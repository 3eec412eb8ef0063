/*
 * Holds the windows of one process, the messages queued for them and the state that joins them to
 * the screen and the input. The program's GetMessageW loop drives it: PeekMessageW pumps device
 * events into the queue, DispatchMessageW hands each message to its window's procedure, and
 * wait_for_input paints before it waits. Changes to windows only mark the screen dirty;
 * paint_screen then redraws the whole stack from the bottom up. Handles are plain pointers,
 * checked against the set of live windows before use. Programs find and raise each other's windows
 * through sockets named after class and title.
 */
#include "handheld/window.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "handheld/aygshell.h"
#include "handheld/controls.h"
#include "handheld/controls_internal.h"
#include "handheld/device.h"
#include "handheld/files.h"
#include "handheld/paint.h"
#include "handheld/resource.h"
#include "handheld/script.h"
#include "handheld/winmodel.h"

WindowState window_state;

HGDIOBJ GetStockObject(int object) {
    switch (object) {
    case WHITE_BRUSH: return stock_brush(0xffff);
    case BLACK_BRUSH: return stock_brush(0x0000);
    default: return nullptr;
    }
}

// The builtin flag has two effects: windows of such a class are not offered to other processes,
// and they get stylus points in unscaled screen pixels.
struct WindowClass {
    std::wstring name;
    WNDCLASSW data;
    PaintProc paint;
    bool builtin;  // the stand-in's own: dialogs, controls, menus
};

static std::vector<WindowClass> classes;
static std::vector<WindowClass> builtin_classes;
// The live windows in the order made (also in `live`); destroyed ones rest in
// `destroyed`, so that an old handle never names another window.
static std::vector<std::unique_ptr<HandheldWindow>> windows;
static std::vector<std::unique_ptr<HandheldWindow>> destroyed;
// Lets a handle be checked without reading through it, so a stale or made-up one does no harm.
static std::unordered_set<const HandheldWindow *> live;
static std::deque<MSG> queue;
static uint64_t next_z;
static bool screen_dirty;
static HWND focus;
static HWND capture;
HWND open_popup;
// While set, stylus and keys reach only this window and what lies in it.
static HWND input_taker;  // a message box while it is up

// ---- the registry of windows shared between processes: one abstract unix socket per
// class and title, which the system removes when its process ends.

static std::string registry_name(const std::wstring &class_name, const std::wstring &title) {
    // HANDHELD_WINDOWS sets a group of processes apart; without it, processes of the same user
    // share one space.
    const char *ns = std::getenv("HANDHELD_WINDOWS");
    std::string key = ns && *ns ? ns : "uid" + std::to_string(::getuid());
    // The separators keep class "ab" with title "c" apart from class "a" with title "bc".
    key += '\x1f' + narrow(class_name.c_str()) + '\x1f' + narrow(title.c_str());
    // An FNV-1a hash turns the key into 16 hex digits, so a title of any length fits in a socket
    // address. Both processes must build the key in the same way, or they will not meet.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : key) h = (h ^ c) * 0x100000001b3ull;
    char text[40];
    std::snprintf(text, sizeof text, "handheld-window-%016llx", static_cast<unsigned long long>(h));
    return text;
}

static socklen_t socket_address(const std::string &name, sockaddr_un *addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path + 1, name.data(), name.size());  // leading 0: the abstract namespace
    // The length counts just the bytes of the name. In the abstract namespace trailing zeros would
    // be part of the name, so binding and connecting must both use this length.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

static int listen_on(const std::string &name) {
    // Non-blocking, so that serve_registry can look for callers without stopping the program.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr;
    socklen_t len = socket_address(name, &addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        // Also the outcome when the name is already taken: a second window of the same class and
        // title lives on without a socket, and requests go to the first.
        return -1;
    }
    return fd;
}

// Connects to the window of that name; -1 when no process holds it.
static int connect_to(const std::string &name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr;
    socklen_t len = socket_address(name, &addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

static void raise_window(HandheldWindow *w);
static int requests_from_others;

static void bring_to_front(HandheldWindow *w) {
    // The foreground window is also the one key_window falls back to when there is no usable
    // focus.
    window_state.foreground = w;
    window_state.foreground_requests++;
    raise_window(w);
    handheld_raise();
}

// Requests that other processes sent to this one's windows. A request may still be on
// its way when its connection is taken, so connections wait until they have spoken.
static void serve_registry() {
    for (size_t i = 0; i < windows.size(); i++) {
        HandheldWindow *w = windows[i].get();
        if (!w->alive || w->listen_fd < 0) continue;
        // Takes every connection that is waiting; the loop ends when accept4 would have to wait.
        for (int fd; (fd = ::accept4(w->listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            w->requests.push_back(fd);
        for (auto it = w->requests.begin(); it != w->requests.end();) {
            char request = 0;
            ssize_t n = ::read(*it, &request, 1);
            // Nothing has been said yet, so the connection is kept for the next round. An end of
            // stream is different: FindWindowW connects only to see whether someone answers, and
            // such a connection is closed below without effect.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                ++it;
                continue;
            }
            // The single byte that SetForegroundWindow writes for a window of another process.
            if (n == 1 && request == 'F') {
                bring_to_front(w);
                requests_from_others++;
                // Told headless, so that a test sees another program's request arrive.
                if (handheld_headless()) std::fprintf(stderr, "handheld: brought to the front by another program\n");
            }
            ::close(*it);
            it = w->requests.erase(it);
        }
    }
}

// Can be called more than once: the socket is marked as gone and the list of connections emptied.
static void close_registry(HandheldWindow *w) {
    if (w->listen_fd >= 0) ::close(w->listen_fd);
    w->listen_fd = -1;
    for (int fd : w->requests) ::close(fd);
    w->requests.clear();
}

// ---- windows

static HandheldWindow *live_window(HWND window) {
    return live.count(window) ? window : nullptr;
}

// The gate for nearly every call here: null for a handle that is not live and for a window of
// another process, which has no procedure, size or state in this one.
HandheldWindow *local_window(HWND window) {
    HandheldWindow *w = live_window(window);
    return w && !w->remote ? w : nullptr;
}

static const WindowClass *find_class(const WCHAR *name) {
    if (!name) return nullptr;
    // The program's classes come before the built-in ones. The result points into a vector, so it
    // must not be kept across the registration of another class.
    for (const WindowClass &c : classes)
        if (c.name == name) return &c;
    for (const WindowClass &c : builtin_classes)
        if (c.name == name) return &c;
    return nullptr;
}

void register_builtin_class(const WCHAR *name, WNDPROC proc, PaintProc paint) {
    // A repeated registration is ignored, so the controls can be registered again at each window
    // creation.
    for (const WindowClass &c : builtin_classes)
        if (c.name == name) return;
    WindowClass c{name, {}, paint, true};
    c.data.lpfnWndProc = proc;
    c.data.lpszClassName = nullptr;
    builtin_classes.push_back(c);
}

ATOM RegisterClassW(const WNDCLASSW *window_class) {
    if (!window_class || !window_class->lpszClassName || !window_class->lpfnWndProc) return 0;
    if (find_class(window_class->lpszClassName)) return 0;  // already registered
    // The name is copied, and lookups use the copy rather than the pointer in the program's
    // structure.
    classes.push_back({window_class->lpszClassName, *window_class, nullptr, false});
    // The size already counts the new class, so the first gives 0xC001 and the second 0xC002; 0 is
    // left to mean failure.
    return static_cast<ATOM>(0xC000 + classes.size());
}

void invalidate_screen() { screen_dirty = true; }

HWND CreateWindowExW(DWORD ex_style, const WCHAR *class_name, const WCHAR *title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, void *param) {
    register_controls();
    const WindowClass *c = find_class(class_name);
    if (!c) return nullptr;
    // A child needs a live parent in this process; for other windows the parent is optional and
    // becomes the owner.
    if ((style & WS_CHILD) && !local_window(parent)) return nullptr;
    handheld_start();
    auto w = std::make_unique<HandheldWindow>();
    w->alive = true;
    w->remote = false;
    w->class_name = class_name;
    w->text = title ? title : L"";
    w->style = style;
    w->ex_style = ex_style;
    w->rect = {x, y, x + width, y + height};
    w->proc = c->data.lpfnWndProc;
    w->paint = c->paint;
    w->background = c->data.hbrBackground;
    w->visible = (style & WS_VISIBLE) != 0;
    w->enabled = (style & WS_DISABLED) == 0;
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the menu argument carries the control's id, which GetDlgItem and WM_COMMAND
        // use.
        w->id = static_cast<int>(reinterpret_cast<uintptr_t>(menu));
    } else {
        w->owner = local_window(parent);
    }
    // The counter only grows, so a new window starts above its siblings and no two share a place.
    w->z = ++next_z;
    w->listen_fd = -1;
    // Only top-level windows of the program's own classes can be found by other processes.
    if (!(style & WS_CHILD) && !c->builtin) {
        w->registry_name = registry_name(w->class_name, w->text);
        w->listen_fd = listen_on(w->registry_name);
    }
    HWND handle = w.get();
    // The window is entered in both lists before WM_CREATE, so its handler can already use the
    // handle and create children. Those make the list grow, but the window itself stays where it
    // is in memory.
    live.insert(handle);
    windows.push_back(std::move(w));
    invalidate_screen();
    handle->proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(param));
    return handle;
}

static void forget_window(HandheldWindow *w) {
    w->alive = false;
    live.erase(w);
    close_registry(w);
    // The control's state is freed once, by the function that came with it, and the pointer is
    // cleared so that reset_windows cannot free it again.
    if (w->control && w->free_control) w->free_control(w->control);
    w->control = nullptr;
    // Messages still waiting for the window are dropped, and below every global that names it is
    // cleared, so that nothing is delivered to it afterwards.
    for (auto it = queue.begin(); it != queue.end();) it = it->hwnd == w ? queue.erase(it) : it + 1;
    if (window_state.foreground == w) window_state.foreground = nullptr;
    if (focus == w) focus = nullptr;
    if (capture == w) capture = nullptr;
    if (open_popup == w) open_popup = nullptr;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->get() != w) continue;
        // The object is moved, not freed. Its address stays taken until reset_windows, so a new
        // window cannot get the value of an old handle.
        destroyed.push_back(std::move(*it));
        windows.erase(it);
        break;
    }
}

BOOL DestroyWindow(HWND window) {
    HandheldWindow *w = local_window(window);
    if (!w) return FALSE;
    // Owned windows and children go first.
    std::vector<HWND> dependents;
    // Gathered first and destroyed after, because each destruction removes entries from the list
    // walked here.
    for (auto &o : windows)
        if (o->alive && (o->parent == w || o->owner == w)) dependents.push_back(o.get());
    for (HWND d : dependents) DestroyWindow(d);
    // A handler run for one of the dependents may already have destroyed this window; it must not
    // get WM_DESTROY twice.
    if (!live_window(w)) return TRUE;
    // Sent while the window is still live, so the handler can read its text and data. Its children
    // and owned windows are gone by then.
    w->proc(w, WM_DESTROY, 0, 0);
    forget_window(w);
    invalidate_screen();
    return TRUE;
}

HWND FindWindowW(const WCHAR *class_name, const WCHAR *title) {
    for (auto &w : windows) {
        if (!w->alive || w->remote || w->parent) continue;
        // Within the process a null class or title matches anything, and the first window made
        // wins.
        if (class_name && w->class_name != class_name) continue;
        if (title && w->text != title) continue;
        return w.get();
    }
    // The registry's name is a hash of both texts, so another process can be asked only when both
    // are given.
    if (!class_name || !title) return nullptr;
    std::string name = registry_name(class_name, title);
    // The connection only tests whether some process holds the name; it is closed without a byte
    // being sent.
    int fd = connect_to(name);
    if (fd < 0) return nullptr;
    ::close(fd);
    for (auto &w : windows)
        if (w->alive && w->remote && w->registry_name == name) return w.get();
    // Stands for the other process's window. It has no procedure and local_window refuses it, so
    // it serves chiefly as a target for SetForegroundWindow. Later searches return the same
    // handle.
    auto w = std::make_unique<HandheldWindow>();
    w->alive = true;
    w->remote = true;
    w->class_name = class_name;
    w->text = title;
    w->registry_name = name;
    w->listen_fd = -1;
    HWND handle = w.get();
    live.insert(handle);
    windows.push_back(std::move(w));
    return handle;
}

// Lifts a window above its siblings, with the windows it owns above it.
static void raise_window(HandheldWindow *w) {
    // Owned windows are raised after their owner and so end above it: if the counter stands at 20,
    // the owner gets 21 and its dialog 22.
    w->z = ++next_z;
    if (!w->parent)
        for (size_t i = 0; i < windows.size(); i++)
            if (windows[i]->alive && windows[i]->owner == w) raise_window(windows[i].get());
    invalidate_screen();
}

BOOL SetForegroundWindow(HWND window) {
    // The lowest bit asks for the owned windows too; the stand-in brings them always.
    HandheldWindow *w = live_window(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) & ~uintptr_t{1}));
    if (!w) return FALSE;
    // A child cannot come to the front alone, so its top-level window is raised.
    if (!w->remote) {
        while (w->parent) w = w->parent;
        bring_to_front(w);
        return TRUE;
    }
    int fd = connect_to(w->registry_name);
    if (fd < 0) return FALSE;
    // TRUE says that the request was sent. The window comes forward when its own process next
    // serves the registry.
    bool sent = ::write(fd, "F", 1) == 1;
    ::close(fd);
    return sent ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND window) {
    HandheldWindow *w = local_window(window);
    if (!w) return FALSE;
    raise_window(w);
    return TRUE;
}

BOOL ShowWindow(HWND window, int show_command) {
    HandheldWindow *w = local_window(window);
    if (!w) return FALSE;
    BOOL was_visible = w->visible ? TRUE : FALSE;
    bool visible = show_command != SW_HIDE;
    if (visible != w->visible) {
        w->visible = visible;
        invalidate_screen();
        // Hiding a window also hides what lies in it, so a focus anywhere inside is dropped.
        if (!visible && focus && !shown(focus)) focus = nullptr;
    }
    return was_visible;
}

BOOL UpdateWindow(HWND window) {
    if (!local_window(window)) return FALSE;
    // Painted whether or not something was invalidated: the window asks for its picture.
    invalidate_screen();
    paint_screen();
    return TRUE;
}

HWND GetParent(HWND window) {
    HandheldWindow *w = local_window(window);
    if (!w) return nullptr;
    // A child answers its parent, a top-level window its owner, which may be null.
    return w->parent ? w->parent : w->owner;
}

BOOL IsWindow(HWND window) { return live_window(window) ? TRUE : FALSE; }

bool shown(HWND window) {
    for (HandheldWindow *w = local_window(window); w; w = w->parent)
        if (!w->visible) return false;
    // The loop also ends at once for a handle that is no window of this process; this check tells
    // that from a chain of visible windows.
    return local_window(window) != nullptr;
}

bool usable(HWND window) {
    // Stricter than shown: one disabled or hidden ancestor is enough to keep a window from taking
    // input.
    for (HandheldWindow *w = local_window(window); w; w = w->parent)
        if (!w->visible || !w->enabled) return false;
    return local_window(window) != nullptr;
}

BOOL IsWindowVisible(HWND window) { return shown(window) ? TRUE : FALSE; }

BOOL IsWindowEnabled(HWND window) {
    HandheldWindow *w = local_window(window);
    return w && w->enabled ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    HandheldWindow *w = local_window(window);
    if (!w) return FALSE;
    // The result tells whether the window was disabled before, not whether the call succeeded.
    BOOL was_disabled = w->enabled ? FALSE : TRUE;
    if (w->enabled != (enable != 0)) {
        w->enabled = enable != 0;
        invalidate_screen();
        if (!enable && focus && !usable(focus)) focus = nullptr;
    }
    return was_disabled;
}

BOOL SetWindowTextW(HWND window, const WCHAR *text) {
    HandheldWindow *w = local_window(window);
    if (!w) return FALSE;
    // Goes through the window's procedure, so a control can act on its new text; DefWindowProcW
    // stores it for the others.
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L""));
    return TRUE;
}

int GetWindowTextW(HWND window, WCHAR *buffer, int size) {
    HandheldWindow *w = local_window(window);
    if (!buffer || size <= 0) return 0;
    // The buffer is emptied even when the window does not exist, so the caller can read it in any
    // case.
    buffer[0] = 0;
    if (!w) return 0;
    // One place is kept for the terminator: "handheld" read into a buffer of 5 gives "hand" and
    // returns 4.
    int n = static_cast<int>(std::min<size_t>(w->text.size(), static_cast<size_t>(size - 1)));
    std::wmemcpy(buffer, w->text.c_str(), n);
    buffer[n] = 0;
    return n;
}

int GetWindowTextLengthW(HWND window) {
    HandheldWindow *w = local_window(window);
    return w ? static_cast<int>(w->text.size()) : 0;
}

LONG_PTR GetWindowLongW(HWND window, int index) {
    HandheldWindow *w = local_window(window);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return w->style;
    case GWL_EXSTYLE: return w->ex_style;
    case GWL_ID: return w->id;
    case GWL_USERDATA: return w->user_data;
    case DWL_MSGRESULT: return w->message_result;
    default: return 0;
    }
}

LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value) {
    HandheldWindow *w = local_window(window);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongW(window, index);
    switch (index) {
    // Only the style affects the picture here. Visibility and the enabled state are taken from it
    // at creation and then kept in fields of their own.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); invalidate_screen(); break;
    case GWL_EXSTYLE: w->ex_style = static_cast<DWORD>(value); break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    case GWL_USERDATA: w->user_data = value; break;
    case DWL_MSGRESULT: w->message_result = value; break;
    default: return 0;
    }
    return old;
}

int GetDlgCtrlID(HWND window) {
    HandheldWindow *w = local_window(window);
    return w ? w->id : 0;
}

HWND find_shown_control(HWND window, int id) {
    // Searches from the top of the stack down, each window before its children, and leaves out
    // hidden branches. A null window starts at the top-level windows, whose own ids are not
    // compared.
    std::vector<HWND> children = stacked_children(window);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->visible) continue;
        if ((*it)->id == id && window) return *it;
        if (HWND found = find_shown_control(*it, id)) return found;
    }
    return nullptr;
}

HWND GetDlgItem(HWND window, int id) {
    if (!local_window(window)) return nullptr;
    // Looks at direct children only, hidden ones included; of two with the same id the first made
    // is found.
    for (auto &w : windows)
        if (w->parent == window && w->id == id) return w.get();
    return nullptr;
}

BOOL SetDlgItemTextW(HWND window, int id, const WCHAR *text) { return SetWindowTextW(GetDlgItem(window, id), text); }

int GetDlgItemTextW(HWND window, int id, WCHAR *buffer, int size) {
    return GetWindowTextW(GetDlgItem(window, id), buffer, size);
}

LRESULT SendDlgItemMessageW(HWND window, int id, UINT message, WPARAM wparam, LPARAM lparam) {
    return SendMessageW(GetDlgItem(window, id), message, wparam, lparam);
}

RECT screen_rect(HWND window) {
    HandheldWindow *w = local_window(window);
    if (!w) return RECT{};
    // A window's place is stored relative to its parent, so the origins of all ancestors are
    // added: {10, 20, 60, 40} in a dialog at (5, 30) becomes {15, 50, 65, 70}.
    RECT r = w->rect;
    for (HandheldWindow *p = w->parent; p; p = p->parent) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    return r;
}

BOOL GetWindowRect(HWND window, RECT *rect) {
    if (!local_window(window) || !rect) return FALSE;
    *rect = screen_rect(window);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT *rect) {
    // The client area is the whole window, borders included: it starts at 0, 0 and has the
    // window's size.
    HandheldWindow *w = local_window(window);
    if (!w || !rect) return FALSE;
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    HandheldWindow *w = local_window(window);
    if (!w) return FALSE;
    // A negative width or height is stored as zero, so the right and bottom edges never lie before
    // the left and top.
    w->rect = {x, y, x + (width < 0 ? 0 : width), y + (height < 0 ? 0 : height)};
    invalidate_screen();
    // Called directly, not queued, so the window has laid out its contents when MoveWindow
    // returns.
    w->proc(w, WM_SIZE, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height))));
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT *point) {
    if (!local_window(window) || !point) return FALSE;
    RECT r = screen_rect(window);
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT *point) {
    if (!local_window(window) || !point) return FALSE;
    RECT r = screen_rect(window);
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT *, BOOL) {
    if (window && !local_window(window)) return FALSE;
    // The rectangle is ignored, because a repaint always covers the whole screen.
    invalidate_screen();
    return TRUE;
}

HWND SetFocus(HWND window) {
    HWND previous = focus;
    // Null clears the focus, and a handle that is not a live local window leaves it as it is. The
    // windows concerned get no message about the change.
    if (!window || local_window(window)) focus = window;
    if (previous != focus) invalidate_screen();
    return previous;
}

HWND GetFocus() { return focus; }

std::vector<HWND> stacked_children(HWND parent) {
    std::vector<HWND> out;
    for (auto &w : windows)
        if (w->alive && !w->remote && w->parent == parent) out.push_back(w.get());
    // Lowest first, which is the order for painting; hit tests walk the list backwards. The list
    // is a copy, so windows may be made or destroyed while it is walked.
    std::sort(out.begin(), out.end(), [](HWND a, HWND b) { return a->z < b->z; });
    return out;
}

int screen_scale() {
    handheld_start();
    // A screen 240 pixels wide has scale 1, one of 480 or more has scale 2.
    return handheld_screen.width >= 480 ? 2 : 1;
}

// ---- painting

static HWND painting;  // the window whose WM_PAINT runs inside a repaint
// Valid only while that WM_PAINT runs; BeginPaint hands it out.
static HDC painting_context;

static void paint_tree(HWND window, const RECT &clip) {
    HandheldWindow *w = local_window(window);
    if (!w || !w->visible) return;
    RECT r = screen_rect(window);
    // Cut to what the ancestors show, so a child cannot paint outside its parent. The children in
    // turn get this smaller area as their limit.
    RECT visible = intersect(r, clip);
    if (visible.right <= visible.left || visible.bottom <= visible.top) return;
    HandheldDeviceContext dc = window_context(r.left, r.top, visible);
    if (w->paint) {
        w->paint(window, &dc);
    } else {
        if (w->background) fill_rect(&dc, {0, 0, r.right - r.left, r.bottom - r.top}, brush_colour(w->background));
        // Saved and put back, because a WM_PAINT handler can start another repaint, for instance
        // through UpdateWindow.
        HWND outer_window = painting;
        HDC outer_context = painting_context;
        painting = window;
        painting_context = &dc;
        w->proc(window, WM_PAINT, 0, 0);
        painting = outer_window;
        painting_context = outer_context;
        if (!w->parent && (w->style & (WS_BORDER | DS_MODALFRAME)))
            frame_rect(&dc, {0, 0, r.right - r.left, r.bottom - r.top}, COLOUR_FRAME);
    }
    // Children come after their parent and so lie over it.
    for (HWND child : stacked_children(window)) paint_tree(child, visible);
}

void paint_screen() {
    if (!screen_dirty) return;
    // Cleared before painting, so that a change made by a WM_PAINT handler leads to another
    // repaint instead of being lost.
    screen_dirty = false;
    handheld_start();
    if (!handheld_screen.pixels) return;
    RECT all = {0, 0, handheld_screen.width, handheld_screen.height};
    for (HWND top : stacked_children(nullptr)) paint_tree(top, all);
    handheld_screen.changed = 1;
    handheld_present();
}

void paint_window_now(HWND window) {
    if (!shown(window)) return;
    HandheldWindow *w = local_window(window);
    RECT clip = {0, 0, handheld_screen.width, handheld_screen.height};
    // The clip shrinks to the area all ancestors leave open, as it would on the way down in a full
    // repaint.
    for (HandheldWindow *p = w->parent; p; p = p->parent) clip = intersect(clip, screen_rect(p));
    paint_tree(window, clip);
    handheld_screen.changed = 1;
    present_now_and_then();
}

HDC BeginPaint(HWND window, PAINTSTRUCT *paint) {
    HandheldWindow *w = local_window(window);
    if (!w) return nullptr;
    // During a repaint the window gets the context already clipped for it; a call at any other
    // time takes one of its own.
    HDC dc = painting == window ? painting_context : GetDC(window);
    if (paint) {
        paint->hdc = dc;
        paint->fErase = FALSE;
        paint->rcPaint = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    }
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT *paint) {
    if (!paint || !paint->hdc) return FALSE;
    // Only a context that BeginPaint took from GetDC is released; the repaint's own belongs to
    // paint_tree.
    if (paint->hdc != painting_context) ReleaseDC(window, paint->hdc);
    return TRUE;
}

// ---- the message queue and the device's input

static void post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    // The clock counts microseconds, a message's time milliseconds.
    m.time = static_cast<DWORD>(handheld_clock_peek() / 1000);
    queue.push_back(m);
}

static LPARAM point_param(int x, int y) {
    // x goes into the low 16 bits and y into the high ones: (5, 3) gives 0x00030005. The masks
    // keep a negative x from spilling into y.
    return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xffff) << 16) | static_cast<uint32_t>(x & 0xffff));
}

// A static text or a group box lets the stylus through to what lies below.
static bool lets_stylus_through(const HandheldWindow *w) {
    if (w->class_name == WC_STATIC) return !(w->style & SS_NOTIFY);
    if (w->class_name == WC_BUTTON) return (w->style & 0x0f) == BS_GROUPBOX;
    return false;
}

static HWND deepest_at(HWND parent, int x, int y) {
    std::vector<HWND> children = stacked_children(parent);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        HandheldWindow *w = *it;
        if (!w->visible) continue;
        RECT r = screen_rect(w);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        // The innermost window wins. If it lets the stylus through, the search goes on with the
        // siblings below it and ends at the parent.
        if (HWND inner = deepest_at(w, x, y)) return inner;
        if (parent && lets_stylus_through(w)) continue;
        return w;
    }
    return nullptr;
}

bool lies_in(HWND window, HWND outer) {
    for (HandheldWindow *w = local_window(window); w; w = w->parent)
        if (w == outer) return true;
    return false;
}

HWND window_at(int x, int y) {
    HWND w = deepest_at(nullptr, x, y);
    if (input_taker && !lies_in(w, input_taker)) return nullptr;
    // A disabled window still covers what is under it: the tap is lost and does not fall through.
    return w && usable(w) ? w : nullptr;
}

HWND take_all_input(HWND window) {
    // The former taker is returned so that nested message boxes can each put back what they found.
    HWND before = input_taker;
    input_taker = window;
    capture = nullptr;  // a stylus already down lifts into nothing
    return before;
}

// The window that takes the keys: the focus, else the window last brought to the
// front, else the topmost usable one; while a window takes all input, it or its focus.
static HWND key_window() {
    // If the focus lies outside the window that takes all input, the keys go to that window
    // itself.
    if (input_taker) return focus && usable(focus) && lies_in(focus, input_taker) ? focus : input_taker;
    if (focus && usable(focus)) return focus;
    if (HandheldWindow *f = local_window(window_state.foreground); f && usable(f)) return f;
    std::vector<HWND> tops = stacked_children(nullptr);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (usable(*it)) return *it;
    return nullptr;
}

static uint8_t key_held[256];
// Set when a key goes down and cleared when GetAsyncKeyState reports it, so a short press between
// two polls is still seen.
static uint8_t key_pressed[256];
static uint8_t key_down_taken[256];  // went down while a window took all input

int16_t GetAsyncKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    // A key newly pressed and still held gives 0x8001; the next call gives 0x8000, since reading
    // uses up the low bit.
    int16_t state = static_cast<int16_t>((key_held[key] ? 0x8000 : 0) | (key_pressed[key] ? 1 : 0));
    key_pressed[key] = 0;
    return state;
}

// A program that does not declare itself high-resolution aware (resource "HI_RES_AWARE" of
// type "CEUX", value 1) sees the screen at the size of the smaller screens: its stylus
// points are the screen's divided by its scale. The stand-in's own windows (dialogs,
// controls, menus) lie in the screen's pixels and take them as they are.
static int program_point_scale(HWND target) {
    const WindowClass *c = find_class(target->class_name.c_str());
    if (!c || c->builtin) return 1;
    HRSRC declared = FindResourceW(nullptr, L"HI_RES_AWARE", L"CEUX");
    const void *value = declared ? LockResource(LoadResource(nullptr, declared)) : nullptr;
    // Stays 0 when the program has no such resource, and its points are then scaled: on a screen
    // 480 wide, 101 pixels from the left edge arrive as 50.
    uint16_t aware = 0;
    if (value) std::memcpy(&aware, value, sizeof aware);
    return aware == 1 ? 1 : screen_scale();
}

void stylus_event(DeviceEvent::Kind kind, int x, int y) {
    if (kind == DeviceEvent::STYLUS_DOWN) {
        if (open_popup && local_window(open_popup)) {
            RECT r = screen_rect(open_popup);
            if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
                close_popup();  // a tap outside closes it, and goes no further
                return;
            }
        }
        // The window under the first touch gets the moves and the lift as well, even when the
        // stylus has left it. If the touch hits nothing usable, the whole stroke is dropped.
        capture = window_at(x, y);
    }
    HWND target = capture;
    if (kind == DeviceEvent::STYLUS_UP) capture = nullptr;
    if (!local_window(target)) return;
    RECT r = screen_rect(target);
    const int scale = program_point_scale(target);
    // Measured from the target's corner, so a captured stylus left of it or above it gives
    // negative values.
    LPARAM at = point_param((x - r.left) / scale, (y - r.top) / scale);
    switch (kind) {
    case DeviceEvent::STYLUS_DOWN: post(target, WM_LBUTTONDOWN, MK_LBUTTON, at); break;
    case DeviceEvent::STYLUS_MOVE: post(target, WM_MOUSEMOVE, MK_LBUTTON, at); break;
    default: post(target, WM_LBUTTONUP, 0, at); break;
    }
}

void key_event(bool down, int key) {
    if (key >= 0 && key < 256) {
        // Only the change from up to down counts as a press; a repeated down does not.
        if (down && !key_held[key]) key_pressed[key] = 1;
        key_held[key] = down ? 1 : 0;
        // A key that went down in a message box comes up there too, not in the window behind it.
        const bool taken = key_down_taken[key];
        key_down_taken[key] = down && input_taker;
        // The key's state is already updated here, so GetAsyncKeyState stays right even though the
        // message is dropped.
        if (!down && taken && !input_taker) return;
    }
    HWND target = key_window();
    if (!target) return;
    if (down) post(target, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    else post(target, WM_KEYUP, static_cast<WPARAM>(key), 0xC0000001);
}

// The program's main window: its first window still there. The shell's close goes to it.
static HWND main_window_of_program() {
    for (auto &w : windows)
        if (w->alive && !w->remote) return w.get();
    return nullptr;
}

static bool close_pending;

// Moves what the device delivered into the queue, one event at a time: the program
// handles an event's messages before the next event comes (so a scripted tap finds the
// dialog that an earlier tap opened).
static void pump() {
    serve_registry();
    DeviceEvent e;
    // Stops at the first event that queues a message. Events that queue none, such as a tap that
    // only closes a popup, are followed by the next one at once.
    while (queue.empty() && handheld_next_event(&e)) {
        switch (e.kind) {
        case DeviceEvent::CLOSE: close_pending = true; break;
        case DeviceEvent::KEY_DOWN: key_event(true, e.key); break;
        case DeviceEvent::KEY_UP: key_event(false, e.key); break;
        case DeviceEvent::STYLUS_DOWN:
        case DeviceEvent::STYLUS_MOVE:
        case DeviceEvent::STYLUS_UP:
            // A stylus that touches nothing but a closed device window still reaches the
            // program's one window, as before windows were stacked.
            stylus_event(e.kind, e.x, e.y);
            break;
        default: run_script_event(e); break;
        }
    }
    // Until the program has a window, the request waits.
    if (HWND main = close_pending ? main_window_of_program() : nullptr) {
        post(main, WM_CLOSE, 0, 0);
        close_pending = false;
    }
}

// Serves other processes' requests for a while (a script's pause), until one has brought
// a window of this process to the front (at once when one has already).
void serve_other_processes(uint64_t real_ms) {
    // Looks every 2 ms, so a pause of 10 makes at most five rounds.
    for (uint64_t waited = 0; waited < real_ms && requests_from_others == 0; waited += 2) {
        serve_registry();
        ::usleep(2000);
    }
}

static bool matches(const MSG &m, HWND window, UINT first, UINT last) {
    // A message without a window, such as WM_QUIT, passes only when no window is asked for.
    if (window && m.hwnd != window) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

BOOL PeekMessageW(MSG *msg, HWND window, UINT first, UINT last, UINT remove) {
    pump();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        // Messages that do not match stay queued in their order.
        if (!matches(*it, window, first, last)) continue;
        if (msg) *msg = *it;
        if (remove & PM_REMOVE) queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

// Nobody is there to give the input the program waits for.
[[noreturn]] static void end_waiting_for_person() {
    std::fprintf(stderr, "no more input: the program waits for a person\n");
    std::exit(HANDHELD_EXIT_NO_INPUT);
}

void report_idle_poll(bool idle) {
    static bool idling;
    static uint64_t idle_since;
    // A close waiting for the program's window is input still to come.
    if (!idle || !queue.empty() || close_pending || handheld_input_may_come()) {
        idling = false;
        return;
    }
    // A program leaving a wait polls a few frames more without moving on: those are no wait.
    const uint64_t now = handheld_clock_peek();
    // The time counts from the first idle poll of an unbroken run: idle since 5,000,000
    // microseconds, the program ends at the first such poll from 6,000,000 on. Any poll that is
    // not idle starts the count afresh.
    if (!idling) {
        idling = true;
        idle_since = now;
    } else if (now - idle_since >= 1000000) {
        end_waiting_for_person();
    }
}

void wait_for_input() {
    // What changed is painted before the program waits; headless, at most every 50 ms of
    // the clock, as a display refreshes (a screenshot paints at once).
    static uint64_t painted_at;
    static bool painted;
    uint64_t now = handheld_clock_peek();
    // A skipped paint is not lost, since the screen stays dirty until a later call. The last
    // condition covers a clock that has gone back, which would otherwise hold painting up.
    if (!handheld_headless() || !painted || now - painted_at >= 50000 || now < painted_at) {
        paint_screen();
        painted_at = now;
        painted = true;
    }
    // Painting runs the program's own code, which may have posted messages; they come before any
    // waiting.
    if (!queue.empty()) return;
    if (!handheld_wait_for_event()) end_waiting_for_person();
}

BOOL GetMessageW(MSG *msg, HWND window, UINT first, UINT last) {
    // Gives a caller that passes null somewhere to receive the message, as its kind is needed for
    // the result.
    MSG taken;
    if (!msg) msg = &taken;
    while (!PeekMessageW(msg, window, first, last, PM_REMOVE)) wait_for_input();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG *) { return FALSE; }

LRESULT DispatchMessageW(const MSG *msg) {
    if (!msg) return 0;
    // The window may have been destroyed since the message was taken from the queue; such a
    // message is dropped, as is one without a window.
    HandheldWindow *w = local_window(msg->hwnd);
    if (!w) return 0;
    return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window && !local_window(window)) return FALSE;
    post(window, message, wparam, lparam);
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HandheldWindow *w = local_window(window);
    if (!w) return 0;
    // Runs the procedure at once and returns its answer, ahead of whatever is queued.
    return w->proc(w, message, wparam, lparam);
}

// Joins the end of the queue, so messages posted earlier are still handled before the loop ends.
void PostQuitMessage(int exit_code) { post(nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0); }

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HandheldWindow *w = local_window(window);
    if (!w) return 0;
    switch (message) {
    // Unless a window handles WM_CLOSE itself, for instance to ask first, closing destroys it.
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETTEXT:
        w->text = lparam ? reinterpret_cast<const WCHAR *>(lparam) : L"";
        invalidate_screen();
        return TRUE;
    case WM_GETTEXT: return GetWindowTextW(window, reinterpret_cast<WCHAR *>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Keys a control does not use go on to the dialog it lies in.
        if (w->parent) return SendMessageW(w->parent, message, wparam, lparam);
        return 0;
    default: return 0;
    }
}

void notify_parent(HWND control, WORD code) {
    HandheldWindow *w = local_window(control);
    if (!w || !w->parent) return;
    // The low word is the control's id and the high word the code; the control's handle goes along
    // as lparam.
    SendMessageW(w->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

LRESULT notify_parent(HWND control, NMHDR *header, int code) {
    HandheldWindow *w = local_window(control);
    if (!w || !w->parent) return 0;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(w->id);
    header->code = code;
    // Sent, not posted, so the header may live on the caller's stack, and the parent's answer
    // comes back: the tab control reads it as a refusal.
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(header));
}

void close_popup() {
    if (open_popup) DestroyWindow(open_popup);
    // DestroyWindow already clears this for a live popup; here it is cleared for a handle that was
    // no longer valid too.
    open_popup = nullptr;
}

// ---- system metrics, the shell

int GetSystemMetrics(int index) {
    handheld_start();
    switch (index) {
    case SM_CXSCREEN: return handheld_screen.width;
    case SM_CYSCREEN: return handheld_screen.height;
    default: return 0;
    }
}

BOOL SHFullScreen(HWND window, DWORD state) {
    if (!live_window(window)) return FALSE;
    // Only recorded for others to read; no window moves or changes size here.
    window_state.fullscreen_flags = state;
    return TRUE;
}

// Drops everything without sending WM_DESTROY. Sockets and control states are released first,
// because that needs the window objects. Handles from before become invalid, and the memory of
// destroyed windows is freed here. Built-in classes stay registered, while the program's own are
// forgotten.
void reset_windows() {
    for (auto &w : windows) {
        close_registry(w.get());
        if (w->control && w->free_control) w->free_control(w->control);
        w->control = nullptr;
    }
    windows.clear();
    destroyed.clear();
    live.clear();
    classes.clear();
    queue.clear();
    focus = capture = open_popup = input_taker = nullptr;
    std::memset(key_down_taken, 0, sizeof key_down_taken);
    screen_dirty = false;
    close_pending = false;
    window_state = WindowState{};
    reset_menus();
}
