// The tab control: a row of tabs along its top; a tap on another tab chooses it and
// tells the parent (TCN_SELCHANGING, then TCN_SELCHANGE).
#include <algorithm>
#include <string>
#include <vector>

#include "handheld/controls.h"
#include "handheld/controls_internal.h"
#include "handheld/paint.h"
#include "handheld/script.h"

namespace {

// While there are no tabs, selected is -1; otherwise it is the index of a tab. Insertion, clearing
// and TCM_SETCURSEL all keep this rule.
struct TabState {
    std::vector<std::wstring> tabs;
    int selected = -1;
};

TabState *state(HWND w) { return control_state<TabState>(w); }

int tab_height() { return text_height() + 6 * screen_scale(); }

// Where each tab lies, left to right. Tabs that would run past the control give up
// some of their padding.
std::vector<RECT> tab_rects(HWND w) {
    std::vector<RECT> out;
    const std::vector<std::wstring> &tabs = state(w)->tabs;
    int x = 0, pad = 6 * screen_scale(), texts = 0;
    for (const std::wstring &t : tabs) texts += text_width(t);
    // What the texts leave over is shared as padding, two strips for each tab.
    const int count = static_cast<int>(tabs.size()), room = w->rect.right - w->rect.left - texts;
    // With a wanted padding of 6, three tabs and 30 pixels left, 36 are needed, so the padding
    // becomes 30 / 6 = 5. It stays at least 1, even if the tabs then run past the edge.
    if (count && room < 2 * pad * count) pad = std::max(1, room / (2 * count));
    for (const std::wstring &t : tabs) {
        int width = text_width(t) + 2 * pad;
        out.push_back({x, 0, x + width, tab_height()});
        x += width;
    }
    return out;
}

// The path for a choice made by stylus or key. An index out of range or the tab already chosen
// does nothing, so the parent hears only of real changes.
void choose(HWND w, int index) {
    TabState *s = state(w);
    if (index < 0 || index >= static_cast<int>(s->tabs.size()) || index == s->selected) return;
    NMHDR h{};
    if (notify_parent(w, &h, TCN_SELCHANGING)) return;  // the parent keeps the tab
    // The parent's handler may have destroyed the control, and its state with it, so s must not be
    // touched before this check.
    if (!local_window(w)) return;
    s->selected = index;
    invalidate_screen();
    NMHDR changed{};
    notify_parent(w, &changed, TCN_SELCHANGE);
}

LRESULT tab_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    TabState *s = state(w);
    int count = static_cast<int>(s->tabs.size());
    switch (message) {
    case TCM_INSERTITEMW: {
        const auto *item = reinterpret_cast<const TCITEMW *>(lparam);
        if (!item) return -1;
        // A position past the end appends, and a negative one inserts at the front.
        int at = std::clamp(static_cast<int>(wparam), 0, count);
        s->tabs.insert(s->tabs.begin() + at, (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : L"");
        // The first tab becomes the chosen one. Later insertions at or before the chosen tab move
        // the index along, so the same tab stays chosen: with 1 chosen, inserting at 0 makes it 2.
        if (s->selected < 0) s->selected = 0;
        else if (s->selected >= at && count > 0) s->selected++;
        invalidate_screen();
        return at;
    }
    case TCM_DELETEALLITEMS:
        s->tabs.clear();
        s->selected = -1;
        invalidate_screen();
        return TRUE;
    case TCM_GETITEMCOUNT: return count;
    case TCM_GETCURSEL: return s->selected;
    // Answers the former index, or -1 for a bad one. Unlike choose, it does not notify the parent.
    case TCM_SETCURSEL: {
        int old = s->selected, index = static_cast<int>(wparam);
        if (index < 0 || index >= count) return -1;
        s->selected = index;
        invalidate_screen();
        return old;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(w);
        // The same rectangles serve painting and hit testing, so a tap matches what is drawn.
        // Right and bottom edges are exclusive, so neighbouring tabs cannot both match.
        std::vector<RECT> rects = tab_rects(w);
        int x = message_x(lparam), y = message_y(lparam);
        for (size_t i = 0; i < rects.size(); i++)
            if (x >= rects[i].left && x < rects[i].right && y >= rects[i].top && y < rects[i].bottom)
                choose(w, static_cast<int>(i));
        return 0;
    }
    case WM_KEYDOWN:
        if ((wparam == VK_LEFT || wparam == VK_RIGHT) && count > 0) {
            // Clamped at both ends: the arrow keys do not wrap round, and at an end choose sees
            // the same index and does nothing.
            choose(w, std::clamp(s->selected + (wparam == VK_RIGHT ? 1 : -1), 0, count - 1));
            return 0;
        }
        return DefWindowProcW(w, message, wparam, lparam);
    default: return DefWindowProcW(w, message, wparam, lparam);
    }
}

void paint_tabs(HWND w, HDC dc) {
    const TabState *s = state(w);
    RECT c = client_of(w);
    int h = tab_height();
    // The line under the row is drawn first, so that the tabs can be painted over it.
    fill_rect(dc, {0, h - 1, c.right, h}, COLOUR_FRAME);
    std::vector<RECT> rects = tab_rects(w);
    for (size_t i = 0; i < rects.size(); i++) {
        RECT r = rects[i];
        bool on = static_cast<int>(i) == s->selected;
        // Tabs that are not chosen start a little lower, which makes the chosen one stand out.
        RECT face = {r.left, r.top + (on ? 0 : 2 * screen_scale()), r.right, r.bottom};
        fill_rect(dc, face, on ? COLOUR_WINDOW : COLOUR_FACE);
        frame_rect(dc, {face.left, face.top, face.right, face.bottom + 1}, COLOUR_FRAME);
        // Wipes the line under the chosen tab between its side edges, so it looks joined to the
        // page below.
        if (on) fill_rect(dc, {face.left + 1, face.bottom - 1, face.right - 1, face.bottom}, COLOUR_WINDOW);
        draw_text(dc, face, s->tabs[i], TEXT_CENTER, COLOUR_TEXT);
    }
}

}  // namespace

void register_tab_control() { register_builtin_class(WC_TABCONTROL, tab_proc, paint_tabs); }

// Taps the middle of the tab on the screen, so the choice takes the same way as a user's. True
// means that the tap was made; the parent may still refuse the change.
bool choose_tab(HWND control, int index) {
    if (!local_window(control) || control->class_name != WC_TABCONTROL) return false;
    std::vector<RECT> rects = tab_rects(control);
    if (index < 0 || index >= static_cast<int>(rects.size())) return false;
    RECT r = screen_rect(control);
    tap_at(r.left + (rects[index].left + rects[index].right) / 2, r.top + (rects[index].top + rects[index].bottom) / 2);
    return true;
}
