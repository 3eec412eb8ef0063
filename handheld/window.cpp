#include "handheld/window.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <vector>

#include "handheld/aygshell.h"
#include "handheld/device.h"
#include "handheld/files.h"

WindowState window_state;

struct HandheldGdiObject {
    uint16_t colour;
};
static HandheldGdiObject white_brush{0xffff}, black_brush{0x0000};

HGDIOBJ GetStockObject(int object) {
    switch (object) {
    case WHITE_BRUSH: return &white_brush;
    case BLACK_BRUSH: return &black_brush;
    default: return nullptr;
    }
}

uint16_t brush_colour(HBRUSH brush) { return brush ? brush->colour : 0; }

struct HandheldWindow {
    bool alive;
    bool remote;  // a window of another process, known by its registry name
    std::wstring class_name;
    std::wstring title;
    DWORD style;
    RECT rect;
    WNDPROC proc;
    HBRUSH background;
    bool visible;
    std::string registry_name;
    int listen_fd;  // accepts requests from other processes; -1 when another window holds the name
    std::vector<int> requests;  // connections whose request has not arrived yet
};

struct WindowClass {
    std::wstring name;
    WNDCLASSW data;
};

static std::vector<WindowClass> classes;
static std::vector<std::unique_ptr<HandheldWindow>> windows;
static std::deque<MSG> queue;

// ---- the registry of windows shared between processes: one abstract unix socket per
// class and title, which the system removes when its process ends.

static std::string registry_name(const std::wstring &class_name, const std::wstring &title) {
    const char *ns = std::getenv("HANDHELD_WINDOWS");
    std::string key = ns && *ns ? ns : "uid" + std::to_string(::getuid());
    key += '\x1f' + narrow(class_name.c_str()) + '\x1f' + narrow(title.c_str());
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
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

static int listen_on(const std::string &name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr;
    socklen_t len = socket_address(name, &addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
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

static void bring_to_front(HandheldWindow *w) {
    window_state.foreground = w;
    window_state.foreground_requests++;
    handheld_raise();
}

// Requests that other processes sent to this one's windows. A request may still be on
// its way when its connection is taken, so connections wait until they have spoken.
static void serve_registry() {
    for (auto &w : windows) {
        if (!w->alive || w->listen_fd < 0) continue;
        for (int fd; (fd = ::accept4(w->listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            w->requests.push_back(fd);
        for (auto it = w->requests.begin(); it != w->requests.end();) {
            char request = 0;
            ssize_t n = ::read(*it, &request, 1);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                ++it;
                continue;
            }
            if (n == 1 && request == 'F') bring_to_front(w.get());
            ::close(*it);
            it = w->requests.erase(it);
        }
    }
}

static void close_registry(HandheldWindow *w) {
    if (w->listen_fd >= 0) ::close(w->listen_fd);
    w->listen_fd = -1;
    for (int fd : w->requests) ::close(fd);
    w->requests.clear();
}

// ---- windows

static HandheldWindow *live_window(HWND window) {
    for (auto &w : windows)
        if (w.get() == window && w->alive) return w.get();
    return nullptr;
}

static const WindowClass *find_class(const WCHAR *name) {
    if (!name) return nullptr;
    for (const WindowClass &c : classes)
        if (c.name == name) return &c;
    return nullptr;
}

ATOM RegisterClassW(const WNDCLASSW *window_class) {
    if (!window_class || !window_class->lpszClassName || !window_class->lpfnWndProc) return 0;
    if (find_class(window_class->lpszClassName)) return 0;  // already registered
    classes.push_back({window_class->lpszClassName, *window_class});
    return static_cast<ATOM>(0xC000 + classes.size());
}

HWND CreateWindowExW(DWORD, const WCHAR *class_name, const WCHAR *title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void *) {
    const WindowClass *c = find_class(class_name);
    if (!c) return nullptr;
    handheld_start();
    auto w = std::make_unique<HandheldWindow>();
    w->alive = true;
    w->remote = false;
    w->class_name = class_name;
    w->title = title ? title : L"";
    w->style = style;
    w->rect = {x, y, x + width, y + height};
    w->proc = c->data.lpfnWndProc;
    w->background = c->data.hbrBackground;
    w->visible = (style & WS_VISIBLE) != 0;
    w->registry_name = registry_name(w->class_name, w->title);
    w->listen_fd = listen_on(w->registry_name);
    HWND handle = w.get();
    windows.push_back(std::move(w));
    handle->proc(handle, WM_CREATE, 0, 0);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    HandheldWindow *w = live_window(window);
    if (!w || w->remote) return FALSE;
    w->proc(w, WM_DESTROY, 0, 0);
    w->alive = false;
    close_registry(w);
    for (auto it = queue.begin(); it != queue.end();) it = it->hwnd == w ? queue.erase(it) : it + 1;
    if (window_state.foreground == w) window_state.foreground = nullptr;
    return TRUE;
}

HWND FindWindowW(const WCHAR *class_name, const WCHAR *title) {
    for (auto &w : windows) {
        if (!w->alive || w->remote) continue;
        if (class_name && w->class_name != class_name) continue;
        if (title && w->title != title) continue;
        return w.get();
    }
    if (!class_name || !title) return nullptr;
    std::string name = registry_name(class_name, title);
    int fd = connect_to(name);
    if (fd < 0) return nullptr;
    ::close(fd);
    for (auto &w : windows)
        if (w->alive && w->remote && w->registry_name == name) return w.get();
    auto w = std::make_unique<HandheldWindow>();
    w->alive = true;
    w->remote = true;
    w->class_name = class_name;
    w->title = title;
    w->registry_name = name;
    w->listen_fd = -1;
    HWND handle = w.get();
    windows.push_back(std::move(w));
    return handle;
}

BOOL SetForegroundWindow(HWND window) {
    // The lowest bit asks for the owned windows too; the stand-in brings them all.
    HandheldWindow *w = live_window(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) & ~uintptr_t{1}));
    if (!w) return FALSE;
    if (!w->remote) {
        bring_to_front(w);
        return TRUE;
    }
    int fd = connect_to(w->registry_name);
    if (fd < 0) return FALSE;
    bool sent = ::write(fd, "F", 1) == 1;
    ::close(fd);
    return sent ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int show_command) {
    HandheldWindow *w = live_window(window);
    if (!w || w->remote) return FALSE;
    BOOL was_visible = w->visible ? TRUE : FALSE;
    w->visible = show_command != SW_HIDE;
    return was_visible;
}

BOOL UpdateWindow(HWND window) {
    HandheldWindow *w = live_window(window);
    if (!w || w->remote) return FALSE;
    if (!w->visible) return TRUE;
    // The class background, then the window's own painting.
    HandheldScreen &s = handheld_screen;
    uint16_t colour = brush_colour(w->background);
    int left = w->rect.left < 0 ? 0 : w->rect.left, top = w->rect.top < 0 ? 0 : w->rect.top;
    int right = w->rect.right > s.width ? s.width : w->rect.right;
    int bottom = w->rect.bottom > s.height ? s.height : w->rect.bottom;
    if (w->background)
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) s.pixels[static_cast<size_t>(y) * s.pitch + x] = colour;
    w->proc(w, WM_PAINT, 0, 0);
    handheld_present();
    return TRUE;
}

// ---- the message queue

// The window that takes the device's keys and stylus: the one last brought to the front,
// else the last visible window made.
static HWND input_window() {
    if (live_window(window_state.foreground)) return window_state.foreground;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->alive && !(*it)->remote && (*it)->visible) return it->get();
    return nullptr;
}

static void post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = static_cast<DWORD>(handheld_clock_peek() / 1000);
    queue.push_back(m);
}

static LPARAM point_param(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xffff) << 16) | static_cast<uint32_t>(x & 0xffff));
}

// The program's main window: its first window still there. The shell's close goes to it.
static HWND main_window_of_program() {
    for (auto &w : windows)
        if (w->alive && !w->remote) return w.get();
    return nullptr;
}

static bool close_pending;

// Moves what the device and other processes delivered into the queue.
static void pump() {
    serve_registry();
    DeviceEvent e;
    while (handheld_next_event(&e)) {
        if (e.kind == DeviceEvent::CLOSE) {
            close_pending = true;
            continue;
        }
        HWND target = input_window();
        if (!target) continue;
        switch (e.kind) {
        case DeviceEvent::KEY_DOWN: post(target, WM_KEYDOWN, static_cast<WPARAM>(e.key), 1); break;
        case DeviceEvent::KEY_UP: post(target, WM_KEYUP, static_cast<WPARAM>(e.key), 0xC0000001); break;
        case DeviceEvent::STYLUS_DOWN: post(target, WM_LBUTTONDOWN, MK_LBUTTON, point_param(e.x, e.y)); break;
        case DeviceEvent::STYLUS_MOVE: post(target, WM_MOUSEMOVE, MK_LBUTTON, point_param(e.x, e.y)); break;
        case DeviceEvent::STYLUS_UP: post(target, WM_LBUTTONUP, 0, point_param(e.x, e.y)); break;
        default: break;
        }
    }
    // Until the program has a window, the request waits.
    if (HWND main = close_pending ? main_window_of_program() : nullptr) {
        post(main, WM_CLOSE, 0, 0);
        close_pending = false;
    }
}

static bool matches(const MSG &m, HWND window, UINT first, UINT last) {
    if (window && m.hwnd != window) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

BOOL PeekMessageW(MSG *msg, HWND window, UINT first, UINT last, UINT remove) {
    pump();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!matches(*it, window, first, last)) continue;
        if (msg) *msg = *it;
        if (remove & PM_REMOVE) queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageW(MSG *msg, HWND window, UINT first, UINT last) {
    MSG taken;
    if (!msg) msg = &taken;
    while (!PeekMessageW(msg, window, first, last, PM_REMOVE)) {
        if (!handheld_wait_for_event()) {
            std::fprintf(stderr, "no more input: the program waits for a person\n");
            std::exit(HANDHELD_EXIT_NO_INPUT);
        }
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

LRESULT DispatchMessageW(const MSG *msg) {
    if (!msg) return 0;
    HandheldWindow *w = live_window(msg->hwnd);
    if (!w || w->remote) return 0;
    return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window) {
        HandheldWindow *w = live_window(window);
        if (!w || w->remote) return FALSE;
    }
    post(window, message, wparam, lparam);
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HandheldWindow *w = live_window(window);
    if (!w || w->remote) return 0;
    return w->proc(w, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) { post(nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0); }

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// ---- system metrics, the shell, message boxes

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
    window_state.fullscreen_flags = state;
    return TRUE;
}

int MessageBoxW(HWND, const WCHAR *text, const WCHAR *caption, UINT type) {
    window_state.message_boxes++;
    window_state.box_text = narrow(text);
    window_state.box_caption = narrow(caption);
    window_state.box_type = type;
    int chosen = handheld_message_box(window_state.box_text.c_str(), window_state.box_caption.c_str(), type);
    if (chosen) return chosen;
    if (window_state.box_answer) return window_state.box_answer;
    return (type & 0x0f) == MB_YESNO ? IDYES : IDOK;
}

void reset_windows() {
    for (auto &w : windows) close_registry(w.get());
    windows.clear();
    classes.clear();
    queue.clear();
    close_pending = false;
    window_state = WindowState{};
}
