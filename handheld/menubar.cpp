// Menus and the shell's menu bar: top-level items along the bottom of the screen, a
// popup opening above its item.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "handheld/aygshell.h"
#include "handheld/controls.h"
#include "handheld/controls_internal.h"
#include "handheld/device.h"
#include "handheld/paint.h"
#include "handheld/resource.h"

// Builds menus from resource templates, shows them as a bar at the bottom edge with one popup at a
// time, and turns taps into WM_COMMAND messages for the bar's parent. `menus` owns the menus;
// windows and callers hold raw pointers that last until reset_menus. SHCreateMenuBar makes the
// bar; a tap there goes through bar_proc to open_menu or send_command, and a tap in the popup
// reaches send_command through popup_proc. choose_menu_command takes the same last step for a
// command given by number. The window classes must be registered before a bar or popup is created.
struct MenuItem {
    int id;
    std::wstring text;  // empty: a separator
    bool grey;
    HMENU popup;
};

struct HandheldMenu {
    std::vector<MenuItem> items;
};

static std::vector<std::unique_ptr<HandheldMenu>> menus;

// Frees the menus at once: an HMENU kept in a BarState or PopupState dangles afterwards, so no bar
// or popup may still be in use.
void reset_menus() { menus.clear(); }

// Submenus are built by recursion, each one a further entry in `menus`. Nesting stops at depth 8,
// where a menu comes out empty; this also ends a template that refers to itself.
static HMENU build_menu(const MENUITEMTEMPLATE *items, int count, int depth) {
    menus.push_back(std::make_unique<HandheldMenu>());
    // The raw pointer stays good while the recursion below grows `menus`: the vector moves its
    // unique_ptrs, not the menus they own.
    HMENU m = menus.back().get();
    for (int i = 0; i < count && depth < 8; i++) {
        const MENUITEMTEMPLATE &t = items[i];
        HMENU popup = t.popup ? build_menu(t.popup, t.popup_count, depth + 1) : nullptr;
        m->items.push_back({t.id, t.text ? t.text : L"", false, popup});
    }
    return m;
}

// Each call builds a new menu, so two loads of one resource grey their items independently.
HMENU LoadMenuW(HINSTANCE, const WCHAR *name) {
    HRSRC r = FindResourceW(nullptr, name, RT_MENU);
    if (!r) return nullptr;
    const auto *t = static_cast<const MENUTEMPLATE *>(LockResource(LoadResource(nullptr, r)));
    return build_menu(t->items, t->count, 0);
}

static bool known(HMENU menu) {
    for (auto &m : menus)
        if (m.get() == menu) return true;
    return false;
}

BOOL DestroyMenu(HMENU menu) { return known(menu) ? TRUE : FALSE; }  // freed with the program's menus

HMENU GetSubMenu(HMENU menu, int position) {
    if (!known(menu) || position < 0 || position >= static_cast<int>(menu->items.size())) return nullptr;
    return menu->items[position].popup;
}

// Searches depth first and returns the first match, so of two items with the same id the earlier
// one wins. An item with a popup is not matched by its own id, only searched inside.
static MenuItem *find_item(HMENU menu, int id) {
    if (!menu) return nullptr;
    for (MenuItem &i : menu->items) {
        if (!i.popup && !i.text.empty() && i.id == id) return &i;
        if (MenuItem *inner = find_item(i.popup, id)) return inner;
    }
    return nullptr;
}

// By position the item is one of this menu's own, popups and separators counted; by command the
// search goes down into the popups as well. Disabled and greyed share one flag, so an item set
// with MF_DISABLED later reports MF_GRAYED as its previous state.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    if (!known(menu)) return 0xFFFFFFFF;
    MenuItem *i = nullptr;
    if (flags & MF_BYPOSITION) {
        if (item < menu->items.size()) i = &menu->items[item];
    } else {
        i = find_item(menu, static_cast<int>(item));
    }
    if (!i) return 0xFFFFFFFF;
    DWORD previous = i->grey ? MF_GRAYED : MF_ENABLED;
    i->grey = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    invalidate_screen();
    return previous;
}

// ---- the shell

int shell_bar_height() { return 26 * screen_scale(); }

BOOL SHInitExtraControls() {
    register_controls();
    return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO *info) {
    if (!info || !local_window(info->hDlg)) return FALSE;
    if ((info->dwMask & SHIDIM_FLAGS) && (info->dwFlags & SHIDIF_SIZEDLGFULLSCREEN)) {
        handheld_start();
        int bar = shell_bar_height();
        // One bar's height is kept free at the top, and another at the bottom unless the flag is
        // set. On a screen 320 high at scale 1 that leaves 320 - 26 - 26 = 268, or 294 with the
        // flag.
        int height = handheld_screen.height - bar - ((info->dwFlags & SHIDIF_FULLSCREENNOMENUBAR) ? 0 : bar);
        MoveWindow(info->hDlg, 0, bar, handheld_screen.width, height, TRUE);
    }
    return TRUE;
}

static const WCHAR bar_class[] = L"menu_worker";
static const WCHAR popup_class[] = L"#32768";

struct BarState {
    HMENU menu;
    HWND parent;  // takes the commands
};

struct PopupState {
    HWND bar;
    HMENU menu;
};

static int item_padding() { return 8 * screen_scale(); }
static int popup_row() { return text_height() + 6 * screen_scale(); }

// The bar's items, left to right.
static std::vector<RECT> bar_items(HWND bar) {
    std::vector<RECT> out;
    RECT c = client_of(bar);
    int x = 0;
    for (const MenuItem &i : control_state<BarState>(bar)->menu->items) {
        // Painting, tapping and popup placement share these rectangles, which follow the order of
        // the menu's items, so one index serves both lists. At scale 1 a text 30 wide gives 30 +
        // 16 = 46: the item covers x 0 to 45 and the next starts at 46.
        int w = text_width(i.text) + 2 * item_padding();
        out.push_back({x, 0, x + w, c.bottom});
        x += w;
    }
    return out;
}

// A grey item or a parent that is gone drops the command silently. The id is cut to 16 bits.
static void send_command(HWND bar, const MenuItem &item) {
    HWND parent = control_state<BarState>(bar)->parent;
    if (!item.grey && local_window(parent)) SendMessageW(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(item.id), 0), 0);
}

static void open_menu(HWND bar, size_t index) {
    close_popup();
    HMENU menu = control_state<BarState>(bar)->menu->items[index].popup;
    RECT item = bar_items(bar)[index], r = screen_rect(bar);
    // The 2 is the frame's pixel above and below. popup_proc and paint_popup start at 1 and step
    // by the same row heights, so a change to one must be made in the other two.
    int width = 0, height = 2;
    for (const MenuItem &i : menu->items) {
        width = std::max(width, text_width(i.text) + 4 * item_padding());
        height += i.text.empty() ? 5 * screen_scale() : popup_row();
    }
    // Shifts a popup that would pass the right edge to the left; one wider than the screen starts
    // at 0.
    int x = std::min<int>(r.left + item.left, handheld_screen.width - width);
    HWND popup = CreateWindowExW(0, popup_class, L"", WS_POPUP | WS_VISIBLE, std::max(0, x), r.top - height, width,
                                 height, bar, nullptr, nullptr, nullptr);
    if (!popup) return;
    *control_state<PopupState>(popup) = {bar, menu};
    open_popup = popup;
}

static LRESULT bar_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    BarState *s = control_state<BarState>(w);
    switch (message) {
    case SHCMBM_GETMENU: return reinterpret_cast<LRESULT>(s->menu);
    case SHCMBM_GETSUBMENU:
        for (const MenuItem &i : s->menu->items)
            if (i.popup && i.id == static_cast<int>(lparam)) return reinterpret_cast<LRESULT>(i.popup);
        return 0;
    case WM_LBUTTONDOWN: {
        std::vector<RECT> items = bar_items(w);
        int x = message_x(lparam);
        // A tap right of the last item matches nothing. After send_command the loop reads only the
        // local rectangles, which do not overlap, so `s` is not touched again even if the command
        // closed the bar.
        for (size_t i = 0; i < items.size(); i++) {
            if (x < items[i].left || x >= items[i].right) continue;
            const MenuItem &item = s->menu->items[i];
            if (item.popup) open_menu(w, i);
            else send_command(w, item);
        }
        return 0;
    }
    default: return DefWindowProcW(w, message, wparam, lparam);
    }
}

static void paint_bar(HWND w, HDC dc) {
    BarState *s = control_state<BarState>(w);
    RECT c = client_of(w);
    fill_rect(dc, c, COLOUR_FACE);
    fill_rect(dc, {0, 0, c.right, 1}, COLOUR_SHADOW);
    std::vector<RECT> items = bar_items(w);
    for (size_t i = 0; i < items.size(); i++) {
        const MenuItem &item = s->menu->items[i];
        bool open = open_popup && local_window(open_popup) && control_state<PopupState>(open_popup)->bar == w &&
                    control_state<PopupState>(open_popup)->menu == item.popup && item.popup;
        if (open) fill_rect(dc, {items[i].left, 1, items[i].right, c.bottom}, COLOUR_HIGHLIGHT);
        draw_text(dc, items[i], item.text, TEXT_CENTER,
                  open ? COLOUR_HIGHLIGHT_TEXT : item.grey ? COLOUR_GREY_TEXT : COLOUR_TEXT);
    }
}

static LRESULT popup_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    PopupState *s = control_state<PopupState>(w);
    if (message != WM_LBUTTONDOWN) return DefWindowProcW(w, message, wparam, lparam);
    int y = message_y(lparam), top = 1;
    for (const MenuItem &item : s->menu->items) {
        int h = item.text.empty() ? 5 * screen_scale() : popup_row();
        if (y >= top && y < top + h && !item.text.empty()) {
            if (item.grey) return 0;  // refused; the menu stays open
            // Item and bar are copied out because `s` is the popup window's state, not to be read
            // after close_popup.
            MenuItem chosen = item;
            HWND bar = s->bar;
            close_popup();
            send_command(bar, chosen);
            return 0;
        }
        top += h;
    }
    return 0;
}

static void paint_popup(HWND w, HDC dc) {
    PopupState *s = control_state<PopupState>(w);
    RECT c = client_of(w);
    fill_rect(dc, c, COLOUR_WINDOW);
    frame_rect(dc, c, COLOUR_FRAME);
    int top = 1, pad = item_padding();
    for (const MenuItem &item : s->menu->items) {
        if (item.text.empty()) {
            int h = 5 * screen_scale();
            fill_rect(dc, {pad / 2, top + h / 2, c.right - pad / 2, top + h / 2 + 1}, COLOUR_SHADOW);
            top += h;
            continue;
        }
        draw_text(dc, {pad, top, c.right - pad, top + popup_row()}, item.text, TEXT_LEFT,
                  item.grey ? COLOUR_GREY_TEXT : COLOUR_TEXT);
        top += popup_row();
    }
}

void register_menu_classes() {
    register_builtin_class(bar_class, bar_proc, paint_bar);
    register_builtin_class(popup_class, popup_proc, paint_popup);
}

BOOL SHCreateMenuBar(SHMENUBARINFO *info) {
    if (!info || !local_window(info->hwndParent)) return FALSE;
    // Cleared first, so that a failure further on leaves no old window in it. Without SHCMBF_HMENU
    // the bar gets an empty menu.
    info->hwndMB = nullptr;
    HMENU menu = (info->dwFlags & SHCMBF_HMENU) ? LoadMenuW(info->hInstRes, MAKEINTRESOURCE(info->nToolBarId))
                                                 : build_menu(nullptr, 0, 0);
    if (!menu) return FALSE;
    register_controls();
    handheld_start();
    int h = shell_bar_height();
    DWORD visible = (info->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE;
    HWND bar = CreateWindowExW(0, bar_class, L"", WS_POPUP | visible, 0, handheld_screen.height - h,
                               handheld_screen.width, h, info->hwndParent, nullptr, nullptr, nullptr);
    if (!bar) return FALSE;
    *control_state<BarState>(bar) = {menu, info->hwndParent};
    info->hwndMB = bar;
    return TRUE;
}

// Returns true when a reachable bar holds the item, with `refused` set if it is grey and nothing
// was sent; false means that no such bar has it.
bool choose_menu_command(int command, bool *refused) {
    *refused = false;
    std::vector<HWND> tops = stacked_children(nullptr);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND w = *it;
        if (w->class_name != bar_class || !usable(w)) continue;
        BarState *s = control_state<BarState>(w);
        // Only a bar that a user can reach: its parent takes input and nothing covers it.
        RECT r = screen_rect(w);
        if (!usable(s->parent) || window_at((r.left + r.right) / 2, (r.top + r.bottom) / 2) != w) continue;
        MenuItem *item = find_item(s->menu, command);
        if (!item) continue;
        if (item->grey) {
            *refused = true;
            return true;
        }
        close_popup();
        send_command(w, *item);
        return true;
    }
    return false;
}
