// The drop-down list: a box showing the chosen item; a tap opens the list of items
// under it (over it when there is no room below), a tap on an item chooses it.
#include <algorithm>
#include <string>
#include <vector>

#include "handheld/controls.h"
#include "handheld/controls_internal.h"
#include "handheld/device.h"
#include "handheld/paint.h"

namespace {

// The open list is a popup window of its own class, apart from the box. It keeps only the box's
// handle and its scroll row and reads the items from the box's state each time, so the box has to
// be checked with local_window before they are used.
const WCHAR drop_class[] = L"ComboLBox";

struct Item {
    std::wstring text;
    LPARAM data;
};

// selected stays between -1 (nothing chosen) and the last index: select refuses anything else, an
// insertion shifts it and a reset puts it back to -1.
struct ComboState {
    std::vector<Item> items;
    int selected = -1;
    int drop_height;  // the height the template gave, list included
};

struct DropState {
    HWND combo;
    // Index of the item drawn in the first row.
    int top;
};

ComboState *state(HWND w) { return control_state<ComboState>(w); }

int item_height() { return text_height() + 2 * screen_scale(); }

// An item of -1 clears the choice; any other index outside the list is ignored. The parent hears
// CBN_SELCHANGE only when notify is set and the choice really moved: taps and arrow keys set it,
// CB_SETCURSEL does not.
void select(HWND combo, int item, bool notify) {
    ComboState *s = state(combo);
    if (item < -1 || item >= static_cast<int>(s->items.size())) return;
    bool changed = s->selected != item;
    s->selected = item;
    invalidate_screen();
    if (notify && changed) notify_parent(combo, CBN_SELCHANGE);
}

// Whole rows between the one-pixel frame lines: a list 82 high with rows of 16 shows 80 / 16 = 5.
// It is at least 1, so paging always moves.
int rows_shown(HWND drop) {
    RECT r = client_of(drop);
    return std::max(1, static_cast<int>(r.bottom - 2) / item_height());
}

bool needs_bar(HWND drop) {
    HWND combo = control_state<DropState>(drop)->combo;
    return local_window(combo) && static_cast<int>(state(combo)->items.size()) > rows_shown(drop);
}

LRESULT drop_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    DropState *d = control_state<DropState>(w);
    if (message != WM_LBUTTONDOWN) return DefWindowProcW(w, message, wparam, lparam);
    HWND combo = d->combo;
    if (!local_window(combo)) return 0;
    RECT c = client_of(w);
    int y = message_y(lparam), x = message_x(lparam), page = rows_shown(w);
    int count = static_cast<int>(state(combo)->items.size());
    if (needs_bar(w) && x >= c.right - 11 * screen_scale()) {
        // A tap in the strip's upper half goes back a page, one in the lower half goes on a page.
        // With 20 items and 5 rows top stays within 0 to 15, so the last page is full.
        d->top = std::clamp(d->top + (y < c.bottom / 2 ? -page : page), 0, std::max(0, count - page));
        invalidate_screen();
        return 0;
    }
    // The row is worked out before close_popup, since d belongs to the popup; afterwards only
    // locals are used. A tap below the last item closes the list and chooses nothing.
    int item = d->top + (y - 1) / item_height();
    close_popup();
    if (item >= 0 && item < count) select(combo, item, true);
    return 0;
}

void paint_drop(HWND w, HDC dc) {
    DropState *d = control_state<DropState>(w);
    RECT c = client_of(w);
    fill_rect(dc, c, COLOUR_WINDOW);
    frame_rect(dc, c, COLOUR_FRAME);
    if (!local_window(d->combo)) return;
    const ComboState *s = state(d->combo);
    int h = item_height(), s2 = screen_scale(), bar = needs_bar(w) ? 11 * s2 : 0;
    // Only rows that fit whole above the bottom frame line are drawn.
    for (int i = d->top, y = 1; i < static_cast<int>(s->items.size()) && y + h <= c.bottom - 1; i++, y += h) {
        bool on = i == s->selected;
        if (on) fill_rect(dc, {1, y, c.right - 1 - bar, y + h}, COLOUR_HIGHLIGHT);
        draw_text(dc, {3 * s2, y, c.right - 2 - bar, y + h}, s->items[i].text, TEXT_LEFT,
                  on ? COLOUR_HIGHLIGHT_TEXT : COLOUR_TEXT);
    }
    if (bar) {
        int count = static_cast<int>(s->items.size()), track = c.bottom - 2, page = rows_shown(w);
        fill_rect(dc, {c.right - 1 - bar, 1, c.right - 1, c.bottom - 1}, COLOUR_FACE);
        // The thumb covers the shown share of the track: with 20 items, 5 rows, top 10 and a track
        // of 80 it runs from 41 to 61. A bar means there are more items than rows, so count is not
        // zero here.
        fill_rect(dc, {c.right - bar + 1, 1 + track * d->top / count, c.right - 2, 1 + track * (d->top + page) / count},
                  COLOUR_SHADOW);
    }
}

void open_drop(HWND combo) {
    close_popup();
    ComboState *s = state(combo);
    if (s->items.empty()) return;
    RECT r = screen_rect(combo);
    int h = item_height();
    int wanted = static_cast<int>(s->items.size()) * h + 2;
    int below = handheld_screen.height - r.bottom, above = r.top;
    // The roomier side, rounded down to whole rows, limits the height: with rows of 16, 100 pixels
    // below, 60 above and 10 items, 162 are wanted and 6 * 16 + 2 = 98 are given.
    int height = std::min(wanted, std::max(below, above) / h * h + 2);
    // One row is shown even where neither side has room for it.
    height = std::max(height, h + 2);
    int y = wanted <= below || below >= above ? r.bottom : r.top - height;
    HWND top = combo;
    while (top->parent) top = top->parent;
    HWND drop = CreateWindowExW(0, drop_class, L"", WS_POPUP | WS_VISIBLE, r.left, y, r.right - r.left, height, top,
                                nullptr, nullptr, nullptr);
    if (!drop) return;
    DropState *d = control_state<DropState>(drop);
    d->combo = combo;
    // Puts the chosen item near the middle: item 12 of 20 with 5 rows gives top 10, item 19 gives
    // 15, and no choice gives 0. The window has to exist first, as rows_shown measures it.
    d->top = std::clamp(s->selected - rows_shown(drop) / 2, 0,
                        std::max(0, static_cast<int>(s->items.size()) - rows_shown(drop)));
    open_popup = drop;
}

// The caller's buffer must hold the text and its closing zero, one more than CB_GETLBTEXTLEN
// returns. With a null buffer nothing is copied.
void copy_text(const std::wstring &text, WCHAR *out) {
    if (!out) return;
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
}

LRESULT combo_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    ComboState *s = state(w);
    int count = static_cast<int>(s->items.size());
    switch (message) {
    case WM_CREATE: {
        // The template's height holds the dropped list; the box itself is one line.
        s->drop_height = w->rect.bottom - w->rect.top;
        w->rect.bottom = w->rect.top + std::min<LONG>(s->drop_height, item_height() + 4 * screen_scale());
        return 0;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const WCHAR *text = reinterpret_cast<const WCHAR *>(lparam);
        // A negative index appends, and one past the end is brought back to the end.
        int at = message == CB_ADDSTRING || static_cast<intptr_t>(wparam) < 0 ? count
                                                                              : std::min(static_cast<int>(wparam), count);
        s->items.insert(s->items.begin() + at, Item{text ? text : L"", 0});
        // Keeps the same item chosen: with item 3 chosen, an insertion at 1 makes it item 4.
        if (s->selected >= at) s->selected++;
        invalidate_screen();
        return at;
    }
    case CB_RESETCONTENT:
        s->items.clear();
        s->selected = -1;
        invalidate_screen();
        return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return s->selected;
    case CB_SETCURSEL: {
        int item = static_cast<int>(static_cast<intptr_t>(wparam));
        if (item < 0 || item >= count) {
            // select would ignore a bad index, so the choice is cleared with an explicit -1.
            // Asking for -1 therefore clears it too, and also returns CB_ERR.
            select(w, -1, false);
            return CB_ERR;
        }
        select(w, item, false);
        return item;
    }
    case CB_GETLBTEXT:
        if (static_cast<int>(wparam) >= count) return CB_ERR;
        copy_text(s->items[wparam].text, reinterpret_cast<WCHAR *>(lparam));
        return static_cast<LRESULT>(s->items[wparam].text.size());
    case CB_GETLBTEXTLEN:
        return static_cast<int>(wparam) < count ? static_cast<LRESULT>(s->items[wparam].text.size()) : CB_ERR;
    case CB_SETITEMDATA:
        if (static_cast<int>(wparam) >= count) return CB_ERR;
        s->items[wparam].data = lparam;
        return TRUE;
    case CB_GETITEMDATA: return static_cast<int>(wparam) < count ? s->items[wparam].data : CB_ERR;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        open_drop(w);
        return 0;
    case WM_KEYDOWN:
        // The arrows move the choice without opening the list; from no choice either one lands on
        // item 0, and at the ends nothing changes, so the parent is not told. An empty list must
        // not get here, as std::clamp needs its upper bound no lower than 0.
        if ((wparam == VK_DOWN || wparam == VK_UP) && count > 0) {
            select(w, std::clamp(s->selected + (wparam == VK_DOWN ? 1 : -1), 0, count - 1), true);
            return 0;
        }
        return DefWindowProcW(w, message, wparam, lparam);
    default: return DefWindowProcW(w, message, wparam, lparam);
    }
}

void paint_combo(HWND w, HDC dc) {
    const ComboState *s = state(w);
    RECT c = client_of(w);
    bool on = usable(w);
    // The arrow button is a square as wide as the box is high.
    int scale = screen_scale(), arrow = c.bottom;
    fill_rect(dc, c, COLOUR_WINDOW);
    frame_rect(dc, c, on ? COLOUR_FRAME : COLOUR_GREY_TEXT);
    if (GetFocus() == w) fill_rect(dc, {1, 1, c.right - arrow, c.bottom - 1}, COLOUR_FACE);
    if (s->selected >= 0)
        draw_text(dc, {3 * scale, 0, c.right - arrow, c.bottom}, s->items[s->selected].text, TEXT_LEFT,
                  on ? COLOUR_TEXT : COLOUR_GREY_TEXT);
    // The arrow button.
    RECT b = {c.right - arrow, 0, c.right, c.bottom};
    fill_rect(dc, {b.left, 1, b.right - 1, b.bottom - 1}, COLOUR_FACE);
    fill_rect(dc, {b.left, 0, b.left + 1, b.bottom}, on ? COLOUR_FRAME : COLOUR_GREY_TEXT);
    int cx = (b.left + b.right) / 2, cy = c.bottom / 2 - scale;
    // Rows one pixel high, each a pixel shorter at both ends, make a triangle pointing down: 6, 4
    // and 2 wide at scale 1.
    for (int i = 0; i < 3 * scale; i++)
        fill_rect(dc, {cx - 3 * scale + i, cy + i, cx + 3 * scale - i, cy + i + 1}, on ? COLOUR_TEXT : COLOUR_GREY_TEXT);
}

}  // namespace

void register_combo_box() {
    register_builtin_class(WC_COMBOBOX, combo_proc, paint_combo);
    register_builtin_class(drop_class, drop_proc, paint_drop);
}

// Chooses as a tap on the item would, parent notified, but without opening the list. The class is
// checked before state() reads the window's data as a ComboState. Choosing the item already chosen
// returns true and sends no notification.
bool choose_combo_item(HWND combo, int item) {
    if (!local_window(combo) || combo->class_name != WC_COMBOBOX) return false;
    if (item < 0 || item >= static_cast<int>(state(combo)->items.size())) return false;
    select(combo, item, true);
    return true;
}
