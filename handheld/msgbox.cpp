// Message boxes, drawn by the stand-in into the screen as the device shows them.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "handheld/controls.h"
#include "handheld/controls_internal.h"
#include "handheld/device.h"
#include "handheld/files.h"
#include "handheld/paint.h"
#include "handheld/window.h"
#include "handheld/winmodel.h"

// Shows a modal message box and returns the id of the button chosen. MessageBoxW works out
// buttons, icon and layout, saves the pixels the box will cover, creates the box with its text and
// button windows, then lets run_box pump messages until box_proc stores an answer in the BoxState
// they share. That state lives on MessageBoxW's stack and is reached through the window's user
// data, so the box must be gone before the function returns. Headless, the answer comes from
// window_state without a loop, unless the box is told to wait. Afterwards input, pixels and focus
// are put back.
static const WCHAR box_class[] = L"message box";
constexpr int TEXT_ID = 0xffff;

struct BoxButtons {
    int count;
    int ids[2];  // left to right; the first is the default (Return)
    int escape;
};

// The low four bits pick the buttons; an unlisted kind falls back to OK alone, where Escape
// answers IDOK too.
static BoxButtons buttons_of(UINT type) {
    switch (type & 0x0f) {
    case MB_OKCANCEL: return {2, {IDOK, IDCANCEL}, IDCANCEL};
    case MB_YESNO: return {2, {IDYES, IDNO}, IDNO};
    default: return {1, {IDOK, 0}, IDOK};
    }
}

static const WCHAR *label_of(int id) {
    switch (id) {
    case IDCANCEL: return L"Cancel";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    default: return L"OK";
    }
}

static int title_height() { return text_height() + 6 * screen_scale(); }

// The icon the type asks for, drawn left of the text.
enum class BoxIcon { NONE, ERROR, QUESTION, WARNING, INFORMATION };

static BoxIcon icon_of(UINT type) {
    switch (type & 0xf0) {
    case MB_ICONERROR: return BoxIcon::ERROR;
    case MB_ICONQUESTION: return BoxIcon::QUESTION;
    case MB_ICONWARNING: return BoxIcon::WARNING;
    case MB_ICONINFORMATION: return BoxIcon::INFORMATION;
    default: return BoxIcon::NONE;
    }
}

static int icon_size() { return 22 * screen_scale(); }

// A disc (error, question, information) or a triangle (warning) with its sign.
static void draw_icon(HDC dc, int x, int y, BoxIcon icon) {
    if (icon == BoxIcon::NONE) return;
    const int n = icon_size();
    const uint16_t fill = icon == BoxIcon::ERROR     ? rgb565(208, 32, 32)
                          : icon == BoxIcon::WARNING ? rgb565(248, 200, 0)
                                                     : rgb565(32, 88, 200);
    for (int row = 0; row < n; row++) {
        int half;  // of the row's width, about the middle
        if (icon == BoxIcon::WARNING) {
            // Half the width grows with the row, rounded: with n = 22 the top row gives 11 / 22 =
            // 0, an empty tip, and row 21 gives (231 + 11) / 22 = 11, the full width.
            half = (row * n / 2 + n / 2) / n;
        } else {
            // Works in half pixels, since the centre of an even-sized disc lies between two
            // pixels. For n = 22, row 0 has dy = -21 and leaves 484 - 441 = 43; 36 fits and 64
            // does not, so half is 3 and the row is 6 wide.
            const int dy = 2 * row + 1 - n;
            half = 0;
            while ((2 * half + 2) * (2 * half + 2) + dy * dy <= n * n) half++;
        }
        fill_rect(dc, {x + n / 2 - half, y + row, x + (n + 1) / 2 + half, y + row + 1}, fill);
    }
    const WCHAR *sign = icon == BoxIcon::ERROR ? L"X" : icon == BoxIcon::WARNING ? L"!" : icon == BoxIcon::QUESTION ? L"?" : L"i";
    const int lift = icon == BoxIcon::WARNING ? 0 : n / 12;
    draw_text(dc, {x, y + n / 6 - lift, x + n, y + n - lift}, sign, TEXT_CENTER,
              icon == BoxIcon::WARNING ? COLOUR_TEXT : COLOUR_HIGHLIGHT_TEXT, true);
}

// Where the parts lie: the box in the screen, the rest in the box.
struct BoxLayout {
    RECT box;
    RECT icon;
    RECT text;
    RECT buttons[2];
};

static BoxLayout lay_out(const std::wstring &text, const std::wstring &caption, const BoxButtons &b, BoxIcon icon) {
    const int s = screen_scale(), screen_w = handheld_screen.width, screen_h = handheld_screen.height;
    const int margin = 4 * s, pad = 6 * s, gap = 6 * s, line = text_height();
    const int title_h = title_height(), button_h = line + 8 * s;
    const int icon_w = icon == BoxIcon::NONE ? 0 : icon_size() + pad;
    int widths[2] = {}, row_w = 0;
    for (int i = 0; i < b.count; i++) {
        widths[i] = std::max(50 * s, text_width(label_of(b.ids[i])) + 12 * s);
        row_w += widths[i] + (i ? gap : 0);
    }
    // As wide as its longest line, caption or buttons need, within the screen.
    int natural = 0;
    // The bound includes text.size() so that an empty text gets one pass. CR and LF each end a
    // line, so a pair of them adds an empty line of width 0, which does not change the maximum.
    for (size_t at = 0; at <= text.size();) {
        size_t stop = std::min(text.find_first_of(L"\r\n", at), text.size());
        natural = std::max(natural, text_width(text.substr(at, stop - at)));
        at = stop + 1;
    }
    natural = std::max({natural + icon_w, text_width(caption, true), row_w});
    // On a screen 240 wide at scale 1 the box is 120 to 232 wide. A text of 100 with an icon needs
    // 100 + 28 + 12 = 140, which leaves the text its 100 in `room`.
    const int box_w = std::clamp(natural + 2 * pad, screen_w / 2, screen_w - 2 * margin);
    const int room = box_w - 2 * pad - icon_w;
    // A text too long for the screen is cut at its last whole line that fits: the buttons stay.
    const int most = std::max(0, (screen_h - 2 * margin - title_h - button_h - 3 * pad) / line * line);
    // With a line height of 12 on a screen 320 high at scale 1, 320 - 8 - 18 - 20 - 18 = 256 is
    // free, so `most` is 21 lines or 252.
    const int text_h = std::min(draw_wrapped_text(nullptr, {0, 0, room, 0}, text, TEXT_LEFT, 0), most);
    const int body_h = std::max(text_h, icon_w ? icon_size() : 0);
    const int box_h = title_h + pad + body_h + pad + button_h + pad;
    BoxLayout l{};
    const int x = (screen_w - box_w) / 2, y = std::max(0, (screen_h - box_h) / 2);
    l.box = {x, y, x + box_w, y + box_h};
    if (icon_w) l.icon = {pad, title_h + pad, pad + icon_size(), title_h + pad + icon_size()};
    l.text = {pad + icon_w, title_h + pad, pad + icon_w + room, title_h + pad + text_h};
    int bx = (box_w - row_w) / 2, by = box_h - pad - button_h;
    for (int i = 0; i < b.count; i++) {
        l.buttons[i] = {bx, by, bx + widths[i], by + button_h};
        bx += widths[i] + gap;
    }
    return l;
}

// `first` and `escape` are button ids, the answers for Return and Escape. box_proc writes
// `answer`, and run_box ends once it is not 0.
struct BoxState {
    int first, escape;
    BoxIcon icon;
    RECT icon_at;
    int answer;  // 0 until a button is chosen
};

static LRESULT box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until MessageBoxW has set the user data, as for messages sent while the window is being
    // created.
    auto *state = reinterpret_cast<BoxState *>(GetWindowLongW(window, GWL_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (state && HIWORD(wparam) == BN_CLICKED) state->answer = LOWORD(wparam);
        return 0;
    case WM_KEYDOWN:
        // A button with the focus takes Return itself.
        if (state && wparam == VK_ESCAPE) state->answer = state->escape;
        if (state && wparam == VK_RETURN) state->answer = state->first;
        return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Draws only title, icon and frame; text and buttons are child windows. The frame comes last so
// that the title bar does not cover it.
static void paint_box(HWND window, HDC dc) {
    RECT r = client_of(window);
    const int s = screen_scale(), title_h = title_height();
    fill_rect(dc, r, COLOUR_WINDOW);
    fill_rect(dc, {0, 0, r.right, title_h}, COLOUR_HIGHLIGHT);
    draw_text(dc, {6 * s, 0, r.right - 6 * s, title_h}, window->text, TEXT_LEFT, COLOUR_HIGHLIGHT_TEXT, true);
    if (auto *state = reinterpret_cast<BoxState *>(GetWindowLongW(window, GWL_USERDATA)))
        draw_icon(dc, state->icon_at.left, state->icon_at.top, state->icon);
    frame_rect(dc, r, COLOUR_FRAME);
}

static bool is_input(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN ||
           message == WM_LBUTTONUP;
}

// What the screen showed under the box, put back when it goes.
struct Beneath {
    RECT r;
    std::vector<uint16_t> pixels;
    void save(const RECT &box) {
        // Clipped to the screen, so that the copying stays inside the pixel buffer. Rows are
        // stored back to back without the rest of the pitch, and restore must step by the same
        // clipped width.
        r = intersect(box, {0, 0, handheld_screen.width, handheld_screen.height});
        if (!handheld_screen.pixels) return;
        for (int y = r.top; y < r.bottom; y++)
            pixels.insert(pixels.end(), handheld_screen.pixels + y * handheld_screen.pitch + r.left,
                          handheld_screen.pixels + y * handheld_screen.pitch + r.right);
    }
    void restore() const {
        if (!handheld_screen.pixels || pixels.empty()) return;
        const uint16_t *from = pixels.data();
        for (int y = r.top; y < r.bottom; y++, from += r.right - r.left)
            std::copy(from, from + (r.right - r.left), handheld_screen.pixels + y * handheld_screen.pitch + r.left);
        handheld_screen.changed = 1;
    }
};

// The box's own loop: until a button is chosen (or the box is gone with its owner).
static void run_box(HWND box, const BoxState &state) {
    MSG m;
    // The box can vanish while a message is handled, so it is looked up again on each round;
    // `answer` then stays 0.
    while (local_window(box) && !state.answer) {
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            wait_for_input();
            continue;
        }
        if (m.message == WM_QUIT) {
            // Taking WM_QUIT off the queue would hide it from the caller's loop, so it is posted
            // again with its code. The answer stays 0.
            PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
            return;
        }
        if (is_input(m.message) && !lies_in(m.hwnd, box)) continue;  // made before the box, for a window behind it
        DispatchMessageW(&m);
    }
}

int MessageBoxW(HWND owner, const WCHAR *text, const WCHAR *caption, UINT type) {
    window_state.message_boxes++;
    window_state.box_text = narrow(text);
    window_state.box_caption = narrow(caption);
    window_state.box_type = type;
    handheld_start();
    register_controls();
    register_builtin_class(box_class, box_proc, paint_box);
    const bool headless = handheld_headless();
    if (headless) {
        std::string shown = window_state.box_text;
        for (char &c : shown)
            if (c == '\r') c = ' ';
        std::fprintf(stderr, "[%s] %s\n", window_state.box_caption.c_str(), shown.c_str());
    }
    // Brings the screen up to date before the save, or old pixels would come back when the box
    // goes.
    paint_screen();
    const BoxButtons b = buttons_of(type);
    const std::wstring body = text ? text : L"", title = caption ? caption : L"";
    const BoxIcon icon = icon_of(type);
    const BoxLayout l = lay_out(body, title, b, icon);
    Beneath beneath;
    beneath.save(l.box);
    // Owned by the owner's top-level window, so that it stays above it.
    HandheldWindow *top = local_window(owner);
    while (top && top->parent) top = top->parent;
    HWND box = CreateWindowExW(0, box_class, title.c_str(), WS_POPUP | WS_VISIBLE, l.box.left, l.box.top,
                               l.box.right - l.box.left, l.box.bottom - l.box.top, top, nullptr, nullptr, nullptr);
    BoxState state{b.ids[0], b.escape, icon, l.icon, 0};
    SetWindowLongW(box, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    CreateWindowExW(0, WC_STATIC, body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, l.text.left, l.text.top,
                    l.text.right - l.text.left, l.text.bottom - l.text.top, box,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(TEXT_ID)), nullptr, nullptr);
    for (int i = 0; i < b.count; i++)
        CreateWindowExW(0, WC_BUTTON, label_of(b.ids[i]), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                        l.buttons[i].left, l.buttons[i].top, l.buttons[i].right - l.buttons[i].left,
                        l.buttons[i].bottom - l.buttons[i].top, box,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(b.ids[i])), nullptr, nullptr);
    close_popup();
    // With the focus on the first button, Return presses the default one. The old focus and the
    // old input taker are both kept, so a box opened from within another can hand input back to
    // it.
    HWND focus_before = SetFocus(GetDlgItem(box, b.ids[0]));
    HWND taker_before = take_all_input(box);
    int answer;
    // Headless, the box is painted once for screenshots that are due, and the answer is box_answer
    // or, when that is 0, the first button. With box_waits set, the loop runs as usual.
    if (headless && !window_state.box_waits) {
        paint_screen();
        handheld_take_due_screenshots();
        answer = window_state.box_answer ? window_state.box_answer : b.ids[0];
    } else {
        run_box(box, state);
        answer = state.answer;
    }
    // The box may already have gone with its owner. Input is given back before the focus moves,
    // and the focus returns only to a window that is still usable.
    if (local_window(box)) DestroyWindow(box);
    take_all_input(taker_before);
    beneath.restore();
    invalidate_screen();
    if (focus_before && usable(focus_before)) SetFocus(focus_before);
    return answer;
}
