/*
 * Builds windows from dialog templates and runs them. The modal and modeless entry points both go
 * through make_dialog, which creates the window hidden, adds its controls and then sends
 * WM_INITDIALOG. From then on dialog_window_proc offers each message to the program's procedure
 * first and falls back to DefDlgProcW. For a modal dialog EndDialog stores the result and sets
 * dialog_ended; the loop in DialogBoxIndirectParamW notices the flag, reads the result and
 * destroys the window.
 */
#include "handheld/dialog.h"

#include "handheld/controls.h"
#include "handheld/controls_internal.h"
#include "handheld/device.h"
#include "handheld/resource.h"
#include "handheld/window.h"
#include "handheld/winmodel.h"

static const WCHAR dialog_class[] = L"#32770";

// Dialog units: a quarter of the font's average width, an eighth of its height.
static int units_x(int du) { return du * 6 * screen_scale() / 4; }
// Multiplying before dividing keeps the fraction to the end: at scale 1, 118 units give 118 * 13 /
// 8 = 191 pixels, the rest cut off.
static int units_y(int du) { return du * 13 * screen_scale() / 8; }

BOOL MapDialogRect(HWND, RECT *rect) {
    if (!rect) return FALSE;
    *rect = {units_x(rect->left), units_y(rect->top), units_x(rect->right), units_y(rect->bottom)};
    return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        // Closing becomes the Cancel command, so the dialog procedure decides what happens; the
        // window is not destroyed here.
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_KEYDOWN:
    case WM_KEYUP:
        return DefWindowProcW(dialog, message, wparam, lparam);
    default:
        return 0;
    }
}

static LRESULT dialog_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HandheldWindow *w = local_window(window);
    if (w && w->dialog_proc) {
        // A WM_NOTIFY answer comes from message_result, because the procedure's return value says
        // just that it handled the message. Clearing it first keeps an earlier answer from being
        // returned again.
        w->message_result = 0;
        INT_PTR handled = w->dialog_proc(window, message, wparam, lparam);
        if (handled) return message == WM_NOTIFY ? w->message_result : handled;
    }
    return DefDlgProcW(window, message, wparam, lparam);
}

static void register_dialog_class() {
    static bool done;
    if (done) return;
    done = true;
    register_builtin_class(dialog_class, dialog_window_proc, nullptr);
}

// The first control that takes the focus, depth first.
static HWND first_tab_stop(HWND window) {
    for (HWND child : stacked_children(window)) {
        if (!child->visible || !child->enabled) continue;
        // A nested pane is searched but not chosen itself; when nothing in it fits, the search
        // goes on with the next sibling.
        if (child->dialog_proc) {
            if (HWND inner = first_tab_stop(child)) return inner;
        } else if (child->style & WS_TABSTOP) {
            return child;
        }
    }
    return nullptr;
}

static HWND make_dialog(const DLGTEMPLATE *t, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
    if (!t) return nullptr;
    register_dialog_class();
    // The screen must exist before its size is used to place the dialog.
    handheld_start();
    bool child = (t->style & WS_CHILD) != 0;
    int width = units_x(t->cx), height = units_y(t->cy);
    int x = units_x(t->x), y = units_y(t->y);
    if (!child && (t->style & DS_CENTER)) {
        // On a 240 x 320 screen a dialog of 144 x 118 units is 216 x 191 pixels and lands at x =
        // 12, y = 64.
        x = (handheld_screen.width - width) / 2;
        y = (handheld_screen.height - height) / 2;
    }
    // WS_VISIBLE is held back so that nothing shows before the controls exist and WM_INITDIALOG
    // has run.
    HWND d = CreateWindowExW(0, dialog_class, t->caption, t->style & ~WS_VISIBLE, x, y, width, height, parent,
                             nullptr, nullptr, nullptr);
    if (!d) return nullptr;
    d->background = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    d->modal = modal;
    for (int i = 0; i < t->item_count; i++) {
        const DLGITEMTEMPLATE &item = t->items[i];
        // A numeric text is a resource number, not a pointer to characters, so it must not be read
        // as a string.
        const WCHAR *text = item.text && !IS_INTRESOURCE(item.text) ? item.text : L"";
        HWND control = CreateWindowExW(0, item.class_name, text, item.style | WS_CHILD, units_x(item.x),
                                       units_y(item.y), units_x(item.cx), units_y(item.cy), d,
                                       reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr);
        if (control && item.text && IS_INTRESOURCE(item.text) && (item.style & 0x1f) == SS_BITMAP) {
            SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(LoadBitmapW(nullptr, item.text)));
            static_owns_image(control);
        }
    }
    // Set after the controls are made: messages sent during their creation go to DefDlgProcW, and
    // the procedure can rely on finding every control in WM_INITDIALOG.
    d->dialog_proc = proc;
    HWND focus_first = first_tab_stop(d);
    INT_PTR wants_focus = proc ? proc(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus_first), param) : TRUE;
    // The procedure may have destroyed the dialog during WM_INITDIALOG, so d is looked up again
    // before it is used.
    if (!local_window(d)) return nullptr;
    // The first control is searched for anew, since initialisation may have hidden or disabled the
    // earlier one. A procedure that returns FALSE keeps the focus it has set.
    if (!child && wants_focus && !d->dialog_ended) SetFocus(first_tab_stop(d) ? first_tab_stop(d) : d);
    if (t->style & WS_VISIBLE) ShowWindow(d, SW_SHOW);
    return d;
}

HWND CreateDialogIndirectParamW(HINSTANCE, const DLGTEMPLATE *dialog, HWND parent, DLGPROC proc, LPARAM param) {
    return make_dialog(dialog, parent, proc, param, false);
}

static const DLGTEMPLATE *find_dialog(const WCHAR *name) {
    HRSRC r = FindResourceW(nullptr, name, RT_DIALOG);
    // An unknown name gives null, which ends as a null window for a modeless dialog and as -1 for
    // a modal one.
    return r ? static_cast<const DLGTEMPLATE *>(LockResource(LoadResource(nullptr, r))) : nullptr;
}

HWND CreateDialogParamW(HINSTANCE instance, const WCHAR *name, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateDialogIndirectParamW(instance, find_dialog(name), parent, proc, param);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE, const DLGTEMPLATE *dialog, HWND owner, DLGPROC proc, LPARAM param) {
    if (!dialog) return -1;
    HWND focus_before = GetFocus();
    // An owner that was already disabled stays so afterwards; an inner dialog therefore does not
    // wake an owner that an outer one still blocks.
    bool owner_was_enabled = owner && IsWindowEnabled(owner);
    // The owner takes no input while the dialog runs, its initialisation included.
    if (owner_was_enabled) EnableWindow(owner, FALSE);
    HWND d = make_dialog(dialog, owner, proc, param, true);
    INT_PTR result = -1;
    if (d) {
        // A dialog ended during WM_INITDIALOG is not shown here and skips the loop, but its result
        // is still returned.
        if (!d->dialog_ended) ShowWindow(d, SW_SHOW);
        // The loop looks at the dialog's end before each wait: a scripted event may end
        // it without a message.
        MSG m;
        while (local_window(d) && !d->dialog_ended) {
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (!d->dialog_ended) wait_for_input();
                continue;
            }
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
                break;
            }
            DispatchMessageW(&m);
        }
        // The result lives in the window, so it is read before DestroyWindow. If the window has
        // already gone, -1 stays.
        if (local_window(d)) result = d->dialog_result;
    }
    if (owner_was_enabled) EnableWindow(owner, TRUE);
    if (local_window(d)) DestroyWindow(d);
    if (focus_before && usable(focus_before)) SetFocus(focus_before);
    return result;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, const WCHAR *name, HWND owner, DLGPROC proc, LPARAM param) {
    return DialogBoxIndirectParamW(instance, find_dialog(name), owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    HandheldWindow *w = local_window(dialog);
    if (!w || w->class_name != dialog_class) return FALSE;
    w->dialog_result = result;
    // The window itself remains, hidden: a modal one is destroyed by its loop, a modeless one is
    // left to its creator.
    if (w->modal) w->dialog_ended = true;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}
