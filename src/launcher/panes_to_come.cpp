// Stand-ins for the screenshot pane's procedure and the configuration dialog, which
// have files of their own to come: the pane places itself and switches back to the
// information pane, but shows no picture yet; the configuration dialog has no
// resource yet, so its menu commands open nothing. Each goes when its real one lands.
#include "handheld/controls.h"
#include "handheld/dialog.h"
#include "handheld/window.h"
#include "launcher/game_list.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"

void load_screenshot() {}

INT_PTR screenshot_pane_proc(HWND pane, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        RECT r;
        GetWindowRect(pane, &r);
        MoveWindow(pane, layout_pixels(4), layout_pixels(148), r.right - r.left, r.bottom - r.top, TRUE);
        load_screenshot();
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == layout_resource_id(CONTROL_TO_INFO) && HIWORD(wparam) == STN_CLICKED) {
            show_detail_pane(0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR config_dialog_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) EndDialog(dialog, 0);
    return FALSE;
}
