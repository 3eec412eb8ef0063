// Static texts and pictures, buttons and the progress bar; the class table of every
// control the handheld draws.
#include "handheld/controls.h"

#include <algorithm>

#include "handheld/controls_internal.h"
#include "handheld/paint.h"
#include "handheld/resource.h"
#include "handheld/winmodel.h"

// Gives static pictures and texts, buttons and the progress bar their behaviour, each as a message
// procedure that changes state and a paint function that draws from it. Both reach the same
// per-window state through control_state, which creates it zeroed on first use, whichever asks
// first. The static and button procedures only mark the screen for repainting, while the progress
// bar paints at once when its filled width changes. Clicks reach the parent through notify_parent.
// register_controls ties procedures and painters to their class names, and repeated calls do
// nothing.
RECT client_of(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return r;
}

// ---- static texts and pictures

struct StaticState {
    HBITMAP image;
    bool owns_image;  // loaded from the template: it goes with the control
    // Runs when the control's state is freed. An image set by message is not owned, so it stays
    // with whoever set it.
    ~StaticState() {
        if (owns_image) DeleteObject(image);
    }
};

// Call this after the image is set, because STM_SETIMAGE and STM_SETICON clear the flag again. The
// class check matters: control_state casts without checking, so another class's state would be
// read as a StaticState.
void static_owns_image(HWND control) {
    if (local_window(control) && control->class_name == WC_STATIC) control_state<StaticState>(control)->owns_image = true;
}

static LRESULT static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto *s = control_state<StaticState>(window);
    switch (message) {
    case STM_SETIMAGE:
    case STM_SETICON: {
        HBITMAP old = s->image;
        // An owned bitmap dies here, so the sender gets null instead of a handle to a deleted
        // object. An image that was not owned is handed back for the sender to deal with.
        if (s->owns_image) DeleteObject(old), old = nullptr;
        s->owns_image = false;
        s->image = message == STM_SETICON ? icon_picture(reinterpret_cast<HICON>(lparam))
                                          : reinterpret_cast<HBITMAP>(lparam);
        invalidate_screen();
        (void)wparam;
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case WM_LBUTTONUP:
        if (window->style & SS_NOTIFY) notify_parent(window, STN_CLICKED);
        return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

static void paint_static(HWND window, HDC dc) {
    auto *s = control_state<StaticState>(window);
    RECT r = client_of(window);
    // The kind sits in the low five bits, below flags such as SS_NOTIFY and SS_CENTERIMAGE: 0x030E
    // & 0x1f gives 0x0E, SS_BITMAP.
    DWORD kind = window->style & 0x1f;
    if (kind == SS_BITMAP || kind == SS_ICON) {
        if (!s->image) return;
        int x = 0, y = 0;
        // A 32 pixel wide picture in a 100 pixel wide control starts at x = 34. One larger than
        // the control gets a negative offset, so it stays centred.
        if (window->style & SS_CENTERIMAGE) {
            x = (r.right - s->image->width) / 2;
            y = (r.bottom - s->image->height) / 2;
        }
        draw_picture(dc, x, y, s->image);
        return;
    }
    TextAlign align = kind == SS_CENTER ? TEXT_CENTER : kind == SS_RIGHT ? TEXT_RIGHT : TEXT_LEFT;
    draw_wrapped_text(dc, r, window->text, align, usable(window) ? COLOUR_TEXT : COLOUR_GREY_TEXT);
}

// ---- buttons

struct ButtonState {
    bool checked;
    bool pressed;
};

static DWORD button_kind(HWND window) { return window->style & 0x0f; }

// The auto radio buttons of one group: from a WS_GROUP control to the next.
static void clear_other_radios(HWND window) {
    std::vector<HWND> siblings = stacked_children(window->parent);
    int group = 0, mine = -1;
    // Radios are collected with their group number first, since the clicked button's own group is
    // known only once the loop has reached it. For a label, R1 with WS_GROUP, R2, a box with
    // WS_GROUP and R3, the groups are 0, 1, 1, 2, 2, so a click on R2 clears R1 and leaves R3.
    std::vector<std::pair<int, HWND>> radios;
    for (HWND s : siblings) {
        if (s != siblings.front() && (s->style & WS_GROUP)) group++;
        if (s == window) mine = group;
        if (s->class_name == WC_BUTTON && button_kind(s) == BS_AUTORADIOBUTTON) radios.push_back({group, s});
    }
    for (auto &[g, radio] : radios)
        if (g == mine && radio != window) control_state<ButtonState>(radio)->checked = false;
}

static void click(HWND window) {
    auto *b = control_state<ButtonState>(window);
    DWORD kind = button_kind(window);
    // Only the auto kinds change their own mark; for BS_CHECKBOX and BS_RADIOBUTTON that is left
    // to the parent.
    if (kind == BS_AUTOCHECKBOX) b->checked = !b->checked;
    if (kind == BS_AUTORADIOBUTTON) {
        clear_other_radios(window);
        b->checked = true;
    }
    invalidate_screen();
    // Comes last so that a handler asking for BM_GETCHECK sees the new mark, and so that the
    // button's state is not touched after the handler has run.
    notify_parent(window, BN_CLICKED);
}

static bool inside(HWND window, LPARAM at) {
    RECT r = client_of(window);
    // The halves are signed: a stylus dragged left of the control can give 0xFFFB, which must read
    // as -5 and not 65531.
    int x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(at)));
    int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(at)));
    return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

static LRESULT button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto *b = control_state<ButtonState>(window);
    switch (message) {
    case BM_GETCHECK: return b->checked ? BST_CHECKED : BST_UNCHECKED;
    // Sets this button alone: no other radio is cleared and the parent is not told, unlike in
    // click.
    case BM_SETCHECK:
        b->checked = wparam == BST_CHECKED;
        invalidate_screen();
        return 0;
    case BM_CLICK: click(window); return 0;
    case WM_LBUTTONDOWN:
        // A group box never becomes pressed, so the release that follows cannot click it either.
        if (button_kind(window) == BS_GROUPBOX) return 0;
        b->pressed = true;
        SetFocus(window);
        invalidate_screen();
        return 0;
    case WM_MOUSEMOVE:
        if (b->pressed != inside(window, lparam)) invalidate_screen();
        return 0;
    case WM_LBUTTONUP: {
        bool was_pressed = b->pressed;
        // Cleared before click, whose parent handler may run other code. A release outside the
        // button ends the press without a click.
        b->pressed = false;
        invalidate_screen();
        if (was_pressed && inside(window, lparam)) click(window);
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_SPACE || wparam == VK_RETURN) {
            click(window);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

static void paint_button(HWND window, HDC dc) {
    auto *b = control_state<ButtonState>(window);
    RECT r = client_of(window);
    bool on = usable(window);
    uint16_t ink = on ? COLOUR_TEXT : COLOUR_GREY_TEXT;
    int s = screen_scale();
    switch (button_kind(window)) {
    case BS_GROUPBOX: {
        int h = text_height();
        // The frame starts at half the text height, so its top edge runs through the middle of the
        // title; the strip filled next cuts a gap in it. At scale 1, a 40 pixel title in a 100
        // pixel box gets a strip from x = 4 to 48, with its text starting at 6.
        frame_rect(dc, {0, h / 2, r.right, r.bottom}, COLOUR_SHADOW);
        int w = std::min(text_width(window->text) + 4 * s, static_cast<int>(r.right) - 8 * s);
        fill_rect(dc, {4 * s, 0, 4 * s + w, h}, COLOUR_WINDOW);
        draw_text(dc, {6 * s, 0, 4 * s + w, h}, window->text, TEXT_LEFT, ink);
        return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        bool radio = button_kind(window) == BS_RADIOBUTTON || button_kind(window) == BS_AUTORADIOBUTTON;
        int box = 11 * s, top = (r.bottom - box) / 2;
        RECT square = {0, top, box, top + box};
        if (radio) {
            // A circle of single pixels, filled in the middle when chosen.
            int c = box / 2;
            for (int y = 0; y < box; y++)
                for (int x = 0; x < box; x++) {
                    // Distances from the centre are doubled, so they compare with squared
                    // diameters. At scale 1 box is 11 and c is 5: in the middle row x = 0 gives d
                    // = 100, between 81 and 121, so it is on the ring, and x = 3 to 7 give at most
                    // 16, within the dot's limit of 25.
                    int dx = 2 * x - 2 * c, dy = 2 * y - 2 * c, d = dx * dx + dy * dy;
                    int outer = box * box, inner = (box - 2 * s) * (box - 2 * s);
                    if (d <= outer && d >= inner) fill_rect(dc, {x, top + y, x + 1, top + y + 1}, ink);
                    if (b->checked && d <= (box - 6 * s) * (box - 6 * s))
                        fill_rect(dc, {x, top + y, x + 1, top + y + 1}, ink);
                }
        } else {
            frame_rect(dc, square, ink);
            if (b->pressed) fill_rect(dc, {s, top + s, box - s, top + box - s}, COLOUR_FACE);
            if (b->checked)
                for (int t = 0; t < 2 * s; t++) {
                    // The tick is two strokes, repeated one pixel lower each time to make it 2 * s
                    // thick.
                    draw_line(dc, 2 * s, top + 5 * s + t, 4 * s, top + 7 * s + t, ink);
                    draw_line(dc, 4 * s, top + 7 * s + t, 8 * s, top + 3 * s + t, ink);
                }
        }
        RECT label = {box + 4 * s, 0, r.right, r.bottom};
        draw_text(dc, label, window->text, TEXT_LEFT, ink);
        // The focus line runs under the label and stops at the control's edge when the text is
        // wider.
        if (GetFocus() == window) fill_rect(dc, {label.left, r.bottom - 1, std::min<LONG>(r.right, label.left + text_width(window->text)), r.bottom}, COLOUR_SHADOW);
        return;
    }
    default: {
        uint16_t face = b->pressed ? COLOUR_HIGHLIGHT : COLOUR_WINDOW;
        fill_rect(dc, r, face);
        frame_rect(dc, r, on ? COLOUR_FRAME : COLOUR_GREY_TEXT);
        if (GetFocus() == window) frame_rect(dc, {1, 1, r.right - 1, r.bottom - 1}, on ? COLOUR_FRAME : COLOUR_GREY_TEXT);
        draw_text(dc, {2, 0, r.right - 2, r.bottom}, window->text, TEXT_CENTER, b->pressed ? COLOUR_HIGHLIGHT_TEXT : ink);
        return;
    }
    }
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND b = GetDlgItem(dialog, id);
    if (!b) return FALSE;
    SendMessageW(b, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Numbers in the range without a control are passed over, as CheckDlgButton just returns FALSE
    // for them.
    for (int id = first; id <= last; id++) CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// ---- the progress bar

struct ProgressState {
    int low, high, position, step;
};

static int filled_width(HWND window, const ProgressState *p) {
    RECT r = client_of(window);
    int inner = static_cast<int>(r.right) - 4;
    // An empty or reversed range shows no bar, and this also keeps the division below from
    // dividing by zero.
    if (p->high <= p->low || inner <= 0) return 0;
    // Position is stored as given and limited only here, so PBM_GETPOS can return a value outside
    // the range.
    int at = std::clamp(p->position, p->low, p->high) - p->low;
    // The product is taken in 64 bits because a wide range could overflow an int. With 100 pixels
    // inside and a range of 0 to 200, position 50 fills 25.
    return static_cast<int>(static_cast<int64_t>(inner) * at / (p->high - p->low));
}

static LRESULT progress_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto *p = control_state<ProgressState>(window);
    // Both are taken before the message changes anything: the width decides whether a repaint is
    // needed, and the old position is the answer to messages that end in break.
    int before = filled_width(window, p), old = p->position;
    switch (message) {
    // The other fields start at zero, so a new bar runs from 0 to 100 in steps of 10.
    case WM_CREATE: p->high = 100; p->step = 10; return 0;
    case PBM_SETRANGE:
        p->low = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lparam)));
        p->high = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lparam)));
        break;
    case PBM_SETRANGE32: p->low = static_cast<int>(wparam); p->high = static_cast<int>(lparam); break;
    case PBM_SETPOS: p->position = static_cast<int>(wparam); break;
    case PBM_DELTAPOS: p->position += static_cast<int>(wparam); break;
    case PBM_SETSTEP: {
        int previous = p->step;
        p->step = static_cast<int>(wparam);
        return previous;
    }
    case PBM_STEPIT:
        // With a range of 0 to 100 and a step of 10, 95 becomes 105 and wraps to 5, while 90
        // becomes 100 and stays there as a full bar.
        p->position += p->step;
        // Stepping past the end starts again, as the device's bar does.
        if (p->position > p->high) p->position = p->low + (p->position - p->high);
        break;
    case PBM_GETPOS: return p->position;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
    // The bar draws itself at once: a long task does not wait for messages.
    if (filled_width(window, p) != before) paint_window_now(window);
    return old;
}

static void paint_progress(HWND window, HDC dc) {
    auto *p = control_state<ProgressState>(window);
    RECT r = client_of(window);
    fill_rect(dc, r, COLOUR_WINDOW);
    frame_rect(dc, r, COLOUR_FRAME);
    // The inset of 2 on each side matches the 4 pixels filled_width takes off, so a full bar ends
    // 2 pixels before the right edge.
    fill_rect(dc, {2, 2, 2 + filled_width(window, p), r.bottom - 2}, COLOUR_HIGHLIGHT);
}

// ---- the class table

void register_controls() {
    static bool done;
    if (done) return;
    // Set before the registrations, so a call made during them would return at once.
    done = true;
    register_builtin_class(WC_STATIC, static_proc, paint_static);
    register_builtin_class(WC_BUTTON, button_proc, paint_button);
    register_builtin_class(PROGRESS_CLASS, progress_proc, paint_progress);
    register_combo_box();
    register_list_view();
    register_tab_control();
    register_menu_classes();
}

// The argument is not read: every class is registered whatever it asks for.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *) {
    register_controls();
    return TRUE;
}
