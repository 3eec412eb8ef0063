// The list view in report view: rows of an icon and texts in columns, one selected at a
// time, sorted by text when asked, scrolled with its bar, the stylus and the keys.
#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "handheld/controls.h"
#include "handheld/controls_internal.h"
#include "handheld/paint.h"
#include "handheld/script.h"

namespace {

struct Column {
    int width;
    std::wstring text;
};

struct Row {
    std::vector<std::wstring> texts;  // per column
    int image;
    LPARAM param;
    // Held per row, so several rows can be selected unless the changes go through choose.
    bool selected;
};

struct ListState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    HIMAGELIST small_images;
    DWORD ex_style;
    // Index of the first row shown. scroll_to clamps it, so code that removes rows or resizes the
    // window calls it again with the old value.
    int top;
    bool dragging_bar;
};

ListState *state(HWND w) { return control_state<ListState>(w); }

// The hit test, the painting and the page size all take the rows' start from here; it is 0 when
// the style hides the header or no column exists yet.
int header_height(HWND w) {
    if ((w->style & LVS_NOCOLUMNHEADER) || state(w)->columns.empty()) return 0;
    return text_height() + 4 * screen_scale();
}

int row_height(HWND w) {
    int image = 0;
    if (HIMAGELIST l = state(w)->small_images) ImageList_GetIconSize(l, nullptr, &image);
    // The 2 extra pixels leave one above and one below the taller of icon and text.
    return std::max(image + 2, text_height() + 2);
}

// Counts whole rows only, after taking off the frame's top and bottom pixel and the header: height
// 100, header 18 and row height 16 give 80 / 16 = 5. The minimum of 1 keeps paging moving in a
// tiny window.
int rows_per_page(HWND w) {
    RECT r = client_of(w);
    return std::max(1, static_cast<int>((r.bottom - 2 - header_height(w)) / row_height(w)));
}

// The bar takes up room only when the rows do not fit on a page. As a page is at least 1, a
// non-zero width also means at least 2 rows, which the thumb arithmetic relies on when it divides
// by the row count.
int bar_width(HWND w) {
    return static_cast<int>(state(w)->rows.size()) > rows_per_page(w) ? 11 * screen_scale() : 0;
}

int max_top(HWND w) { return std::max(0, static_cast<int>(state(w)->rows.size()) - rows_per_page(w)); }

void scroll_to(HWND w, int top) {
    int t = std::clamp(top, 0, max_top(w));
    if (t != state(w)->top) invalidate_screen();
    state(w)->top = t;
}

// Scrolls as little as possible: a row above the view becomes the first one, a row below it the
// last whole one. With 5 rows to a page, row 9 gives top 5.
void ensure_visible(HWND w, int row) {
    ListState *s = state(w);
    if (row < s->top) scroll_to(w, row);
    else if (row >= s->top + rows_per_page(w)) scroll_to(w, row - rows_per_page(w) + 1);
}

// The lowest selected index when there are several, or -1 when there is none.
int selected_row(HWND w) {
    const ListState *s = state(w);
    for (size_t i = 0; i < s->rows.size(); i++)
        if (s->rows[i].selected) return static_cast<int>(i);
    return -1;
}

// Sets a row's selection and tells the parent.
void set_selected(HWND w, int row, bool on) {
    Row &r = state(w)->rows[row];
    // The parent hears only of real changes, so choosing the selected row again sends nothing.
    if (r.selected == on) return;
    r.selected = on;
    invalidate_screen();
    NMLISTVIEW n{};
    n.iItem = row;
    n.iSubItem = 0;
    n.uNewState = on ? LVIS_SELECTED : 0;
    n.uOldState = on ? 0 : LVIS_SELECTED;
    n.uChanged = LVIF_STATE;
    // Everything needed from r is copied before the notification, because the parent's handler may
    // change the rows and invalidate the reference.
    n.lParam = r.param;
    notify_parent(w, &n.hdr, LVN_ITEMCHANGED);
}

// The user's choice of one row: the others lose their selection first.
void choose(HWND w, int row) {
    if (row < 0 || row >= static_cast<int>(state(w)->rows.size())) return;
    for (int i = 0; i < static_cast<int>(state(w)->rows.size()); i++)
        if (i != row && local_window(w) && i < static_cast<int>(state(w)->rows.size())) set_selected(w, i, false);
    // The notifications for the other rows may have closed the list or removed rows, so the window
    // and the index are checked again.
    if (!local_window(w) || row >= static_cast<int>(state(w)->rows.size())) return;
    // Scrolling comes before the selection because set_selected ends in the parent's handler,
    // after which the window need not exist.
    ensure_visible(w, row);
    set_selected(w, row, true);
}

// Compares without regard to case, letter by letter, so "apple" and "Apple" count as equal and a
// text sorts before a longer one that begins with it.
bool less_text(const std::wstring &a, const std::wstring &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
    });
}

// Cuts the text to fit and always leaves room for the terminating zero: "Blue" into a buffer of 3
// becomes "Bl". A null buffer or a size below 1 is left alone.
void copy_text(const std::wstring &text, WCHAR *out, int size) {
    if (!out || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
}

void set_text(Row &r, int column, const WCHAR *text) {
    // The row's texts grow to reach the column, so this limit also bounds the memory one message
    // can claim. Columns outside 0 to 64 are ignored without an error.
    if (column < 0 || column > 64) return;
    if (static_cast<int>(r.texts.size()) <= column) r.texts.resize(column + 1);
    r.texts[column] = text ? text : L"";
}

LRESULT insert_row(HWND w, const LVITEMW *item) {
    ListState *s = state(w);
    if (!item) return -1;
    // The row begins with one empty text, so texts[0] exists for the sort even when the caller
    // supplies no text.
    Row r{{L""}, (item->mask & LVIF_IMAGE) ? item->iImage : 0, (item->mask & LVIF_PARAM) ? item->lParam : 0, false};
    if (item->mask & LVIF_TEXT) set_text(r, 0, item->pszText);
    // Set directly, without a notification, unlike later changes of selection.
    if ((item->mask & LVIF_STATE) && (item->stateMask & LVIS_SELECTED)) r.selected = (item->state & LVIS_SELECTED) != 0;
    size_t at = std::min(static_cast<size_t>(std::max(item->iItem, 0)), s->rows.size());
    // A sorted list ignores the requested index. upper_bound puts a new row after its equals:
    // "banana" added to "Apple", "Banana" lands at 2. The search needs rows that are already in
    // order, and the caller must use the returned index.
    if (w->style & LVS_SORTASCENDING)
        at = std::upper_bound(s->rows.begin(), s->rows.end(), r.texts[0],
                              [](const std::wstring &t, const Row &row) { return less_text(t, row.texts[0]); }) -
             s->rows.begin();
    s->rows.insert(s->rows.begin() + static_cast<std::ptrdiff_t>(at), r);
    invalidate_screen();
    return static_cast<LRESULT>(at);
}

bool valid(HWND w, int row) { return row >= 0 && row < static_cast<int>(state(w)->rows.size()); }

LRESULT set_item(HWND w, const LVITEMW *item) {
    if (!item || !valid(w, item->iItem)) return FALSE;
    Row &r = state(w)->rows[item->iItem];
    if (item->mask & LVIF_TEXT) set_text(r, item->iSubItem, item->pszText);
    if (item->mask & LVIF_IMAGE) r.image = item->iImage;
    if (item->mask & LVIF_PARAM) r.param = item->lParam;
    invalidate_screen();
    // The state is handled last because its notification can run code that removes rows and leaves
    // r dangling.
    if ((item->mask & LVIF_STATE) && (item->stateMask & LVIS_SELECTED)) {
        bool on = (item->state & LVIS_SELECTED) != 0;
        if (on && (w->style & LVS_SINGLESEL)) choose(w, item->iItem);
        else set_selected(w, item->iItem, on);
    }
    return TRUE;
}

LRESULT get_item(HWND w, LVITEMW *item) {
    if (!item || !valid(w, item->iItem)) return FALSE;
    const Row &r = state(w)->rows[item->iItem];
    if (item->mask & LVIF_TEXT) {
        size_t c = static_cast<size_t>(std::max(item->iSubItem, 0));
        copy_text(c < r.texts.size() ? r.texts[c] : L"", item->pszText, item->cchTextMax);
    }
    if (item->mask & LVIF_IMAGE) item->iImage = r.image;
    if (item->mask & LVIF_PARAM) item->lParam = r.param;
    // Only the bits the caller named in stateMask are reported.
    if (item->mask & LVIF_STATE) item->state = (r.selected ? LVIS_SELECTED : 0) & item->stateMask;
    return TRUE;
}

// Scroll bar, header and rows are told apart with the same measures paint_list uses, so a change
// to the layout must be made in both.
void tap(HWND w, int x, int y) {
    SetFocus(w);
    RECT c = client_of(w);
    int bar = bar_width(w);
    if (bar && x >= c.right - 1 - bar) {
        int track = static_cast<int>(c.bottom) - 2 - header_height(w);
        int count = static_cast<int>(state(w)->rows.size()), page = rows_per_page(w);
        // The thumb covers the share of the track that the page covers of the rows. With track 80,
        // header 18, 20 rows, top 5 and page 5 it runs from 19 + 20 = 39 to 19 + 40 = 59; a tap
        // above or below it moves one page.
        int thumb_top = header_height(w) + 1 + track * state(w)->top / count;
        int thumb_bottom = header_height(w) + 1 + track * (state(w)->top + page) / count;
        if (y < thumb_top) scroll_to(w, state(w)->top - page);
        else if (y >= thumb_bottom) scroll_to(w, state(w)->top + page);
        else state(w)->dragging_bar = true;
        return;
    }
    if (y < header_height(w)) return;
    // The 1 is the gap paint_list leaves under the header. With header 18, row height 16 and y 60
    // this is 41 / 16 = 2, the third visible row.
    int row = state(w)->top + (y - 1 - header_height(w)) / row_height(w);
    if (valid(w, row)) choose(w, row);
}

void drag_bar(HWND w, int y) {
    RECT c = client_of(w);
    int track = static_cast<int>(c.bottom) - 2 - header_height(w);
    int count = static_cast<int>(state(w)->rows.size());
    if (track <= 0) return;
    // Puts the middle of the page under the stylus: at y 58, with header 18, 20 rows, track 80 and
    // page 5, it is 40 * 20 / 80 - 2 = 8. scroll_to clamps the ends.
    scroll_to(w, (y - header_height(w)) * count / track - rows_per_page(w) / 2);
}

LRESULT key(HWND w, UINT message, WPARAM vk, LPARAM lparam) {
    int count = static_cast<int>(state(w)->rows.size()), now = selected_row(w), page = rows_per_page(w);
    int next = -2;
    switch (vk) {
    // With nothing selected, the arrow and page keys start at the first row.
    case VK_DOWN: next = now < 0 ? 0 : now + 1; break;
    case VK_UP: next = now < 0 ? 0 : now - 1; break;
    case VK_NEXT: next = now < 0 ? 0 : now + page; break;
    case VK_PRIOR: next = now < 0 ? 0 : now - page; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    default: return DefWindowProcW(w, message, vk, lparam);
    }
    // The clamp stops movement at either end, so page up from row 3 with a page of 5 goes to row
    // 0. An empty list must be kept out, as its upper bound would be -1, below the lower one.
    if (count > 0) choose(w, std::clamp(next, 0, count - 1));
    return 0;
}

LRESULT list_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    ListState *s = state(w);
    switch (message) {
    case LVM_INSERTCOLUMNW: {
        const auto *c = reinterpret_cast<const LVCOLUMNW *>(lparam);
        if (!c) return -1;
        size_t at = std::min(static_cast<size_t>(wparam), s->columns.size());
        s->columns.insert(s->columns.begin() + static_cast<std::ptrdiff_t>(at),
                          Column{(c->mask & LVCF_WIDTH) ? c->cx : 50,
                                 (c->mask & LVCF_TEXT) && c->pszText ? c->pszText : L""});
        invalidate_screen();
        return static_cast<LRESULT>(at);
    }
    case LVM_INSERTITEMW: return insert_row(w, reinterpret_cast<const LVITEMW *>(lparam));
    case LVM_SETITEMW: return set_item(w, reinterpret_cast<const LVITEMW *>(lparam));
    case LVM_GETITEMW: return get_item(w, reinterpret_cast<LVITEMW *>(lparam));
    case LVM_SETITEMTEXTW: {
        auto *item = reinterpret_cast<const LVITEMW *>(lparam);
        if (!item || !valid(w, static_cast<int>(wparam))) return FALSE;
        set_text(s->rows[wparam], item->iSubItem, item->pszText);
        invalidate_screen();
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto *item = reinterpret_cast<LVITEMW *>(lparam);
        if (!item || !valid(w, static_cast<int>(wparam))) return 0;
        const Row &r = s->rows[wparam];
        size_t c = static_cast<size_t>(std::max(item->iSubItem, 0));
        copy_text(c < r.texts.size() ? r.texts[c] : L"", item->pszText, item->cchTextMax);
        // The length copied, without the terminator: 10 characters into a buffer of 5 return 4.
        return c < r.texts.size() ? static_cast<LRESULT>(std::min<size_t>(r.texts[c].size(), std::max(item->cchTextMax - 1, 0))) : 0;
    }
    case LVM_DELETEALLITEMS:
        s->rows.clear();
        s->top = 0;
        invalidate_screen();
        return TRUE;
    case LVM_DELETEITEM:
        if (!valid(w, static_cast<int>(wparam))) return FALSE;
        s->rows.erase(s->rows.begin() + static_cast<std::ptrdiff_t>(wparam));
        // With fewer rows the old top may lie past the new limit; scrolling to the same value
        // clamps it.
        scroll_to(w, s->top);
        invalidate_screen();
        return TRUE;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(s->rows.size());
    case LVM_GETNEXTITEM: {
        int start = static_cast<int>(static_cast<intptr_t>(wparam));
        // The search starts after the given row, so -1 begins at row 0. Without LVNI_SELECTED the
        // next row is returned whatever its state.
        for (int i = start + 1; i < static_cast<int>(s->rows.size()); i++)
            if (!(lparam & LVNI_SELECTED) || s->rows[i].selected) return i;
        return -1;
    }
    case LVM_SETITEMSTATE: {
        auto *item = reinterpret_cast<const LVITEMW *>(lparam);
        if (!item || !(item->stateMask & LVIS_SELECTED)) return item ? TRUE : FALSE;
        bool on = (item->state & LVIS_SELECTED) != 0;
        int row = static_cast<int>(static_cast<intptr_t>(wparam));
        // An index of -1 stands for every row.
        if (row == -1) {
            for (int i = 0; i < static_cast<int>(s->rows.size()) && local_window(w); i++) set_selected(w, i, on);
            return TRUE;
        }
        if (!valid(w, row)) return FALSE;
        if (on && (w->style & LVS_SINGLESEL)) choose(w, row);
        else set_selected(w, row, on);
        return TRUE;
    }
    case LVM_SETIMAGELIST: {
        if (wparam != LVSIL_SMALL) return 0;
        // The replaced image list is returned and not destroyed here, so it passes to the caller.
        HIMAGELIST old = s->small_images;
        s->small_images = reinterpret_cast<HIMAGELIST>(lparam);
        invalidate_screen();
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s->ex_style, mask = static_cast<DWORD>(wparam);
        // A mask limits which bits change: 0x21 with mask 0x20 and value 0 becomes 0x01. A mask of
        // 0 replaces the whole style.
        s->ex_style = mask ? (s->ex_style & ~mask) | (static_cast<DWORD>(lparam) & mask) : static_cast<DWORD>(lparam);
        invalidate_screen();
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->ex_style;
    case LVM_ENSUREVISIBLE:
        if (valid(w, static_cast<int>(wparam))) ensure_visible(w, static_cast<int>(wparam));
        return TRUE;
    case LVM_GETTOPINDEX: return s->top;
    case LVM_GETCOUNTPERPAGE: return rows_per_page(w);
    case WM_SIZE: scroll_to(w, s->top); return 0;
    case WM_LBUTTONDOWN: tap(w, message_x(lparam), message_y(lparam)); return 0;
    case WM_MOUSEMOVE:
        if (s->dragging_bar) drag_bar(w, message_y(lparam));
        return 0;
    case WM_LBUTTONUP: s->dragging_bar = false; return 0;
    case WM_KEYDOWN: return key(w, message, wparam, lparam);
    case WM_DESTROY:
        // The list owns its image list unless it shares it.
        if (!(w->style & LVS_SHAREIMAGELISTS) && s->small_images) ImageList_Destroy(s->small_images);
        s->small_images = nullptr;
        return 0;
    default: return DefWindowProcW(w, message, wparam, lparam);
    }
}

void paint_list(HWND w, HDC dc) {
    ListState *s = state(w);
    RECT c = client_of(w);
    fill_rect(dc, c, COLOUR_WINDOW);
    frame_rect(dc, c, COLOUR_SHADOW);
    int scale = screen_scale(), header = header_height(w), height = row_height(w), bar = bar_width(w);
    int right = static_cast<int>(c.right) - 1 - bar;
    if (header) {
        fill_rect(dc, {1, 1, right, header}, COLOUR_FACE);
        int x = 1;
        for (const Column &col : s->columns) {
            draw_text(dc, {x + 3 * scale, 1, std::min(right, x + col.width - 2), header}, col.text, TEXT_LEFT, COLOUR_TEXT);
            x += col.width;
            fill_rect(dc, {x - 1, 2, x, header - 1}, COLOUR_SHADOW);
        }
        fill_rect(dc, {1, header - 1, right, header}, COLOUR_SHADOW);
    }
    int image_w = 0, image_h = 0;
    if (s->small_images) ImageList_GetIconSize(s->small_images, &image_w, &image_h);
    bool full_row = (s->ex_style & LVS_EX_FULLROWSELECT) != 0;
    int page = rows_per_page(w);
    // Rows are drawn through a copy of the context whose clip leaves out the frame, header and
    // bar, so a partly visible row cannot paint over them. The clip is in target pixels and needs
    // the origin added; the rectangles passed to the drawing calls are relative to the window.
    HandheldDeviceContext rows = *dc;
    rows.clip = intersect(dc->clip, {dc->origin_x + 1, dc->origin_y + header, dc->origin_x + right, dc->origin_y + static_cast<int>(c.bottom) - 1});
    // Goes one row beyond the whole page to show the part of a row that fits at the bottom.
    for (int i = s->top; i < static_cast<int>(s->rows.size()) && i <= s->top + page; i++) {
        const Row &r = s->rows[i];
        int y = header + 1 + (i - s->top) * height;
        int x = 1 + 2 * scale;
        if (s->small_images) {
            ImageList_Draw(s->small_images, r.image, &rows, x, y + (height - image_h) / 2, ILD_NORMAL);
            x += image_w + 2 * scale;
        }
        int first_width = s->columns.empty() ? right : s->columns[0].width;
        int column_right = std::min(right, 1 + first_width);
        const std::wstring &label = r.texts.empty() ? std::wstring() : r.texts[0];
        uint16_t ink = COLOUR_TEXT;
        if (r.selected) {
            // Without full-row selection the highlight hugs the label, with 2 scaled pixels on
            // each side: x 3, a text 40 wide and scale 1 end at 47, or at the column's edge if
            // that comes first.
            int end = full_row ? right : std::min(column_right, x + text_width(label) + 4 * scale);
            fill_rect(&rows, {x, y, end, y + height}, COLOUR_HIGHLIGHT);
            ink = COLOUR_HIGHLIGHT_TEXT;
        }
        draw_text(&rows, {x + 2 * scale, y, column_right - 2 * scale, y + height}, label, TEXT_LEFT, ink);
        int cx = 1 + first_width;
        for (size_t col = 1; col < s->columns.size(); col++) {
            const std::wstring &t = col < r.texts.size() ? r.texts[col] : std::wstring();
            draw_text(&rows, {cx + 3 * scale, y, std::min(right, cx + s->columns[col].width - 2), y + height}, t,
                      TEXT_LEFT, r.selected && full_row ? COLOUR_HIGHLIGHT_TEXT : COLOUR_TEXT);
            cx += s->columns[col].width;
        }
    }
    if (bar) {
        int count = static_cast<int>(s->rows.size());
        int track = static_cast<int>(c.bottom) - 2 - header;
        RECT b = {right, header + 1, static_cast<int>(c.right) - 1, static_cast<int>(c.bottom) - 1};
        fill_rect(dc, b, COLOUR_FACE);
        fill_rect(dc, {b.left, b.top, b.left + 1, b.bottom}, COLOUR_SHADOW);
        int top = header + 1 + track * s->top / count, bottom = header + 1 + track * (s->top + page) / count;
        // In a long list the thumb's share rounds down to nothing, as 80 * 5 / 1000 = 0 does, so a
        // minimum height keeps it visible.
        RECT thumb = {b.left + 2, top, b.right - 1, std::max(bottom, top + 6 * scale)};
        fill_rect(dc, thumb, COLOUR_SHADOW);
    }
}

}  // namespace

void register_list_view() { register_builtin_class(WC_LISTVIEW, list_proc, paint_list); }

bool choose_list_row(HWND control, int row) {
    if (!local_window(control)) return false;
    if (control->class_name == WC_LISTVIEW) {
        if (!valid(control, row)) return false;
        // The row must be in view before its position is worked out, since the choice is made by a
        // tap on the screen.
        ensure_visible(control, row);
        RECT r = screen_rect(control);
        // Reverses the row arithmetic in tap and aims at the row's middle: header 18, row height
        // 16, top 5 and row 7 give 18 + 1 + 32 + 8 = 59 below the control's top, which tap turns
        // back into row 7.
        int y = r.top + header_height(control) + 1 + (row - state(control)->top) * row_height(control) +
                row_height(control) / 2;
        tap_at(r.left + 4 * screen_scale() + 2, y);
        return true;
    }
    return choose_combo_item(control, row);
}
