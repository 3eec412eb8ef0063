// The list options dialog (the five filters and the screenshot's Deform) and About.
#include "handheld/aygshell.h"
#include "handheld/controls.h"
#include "handheld/dialog.h"
#include "handheld/window.h"
#include "launcher/game_list.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"

namespace {

// Two modal dialogs run here. The options dialog fills its check boxes from launcher_settings when
// it opens and keeps a working copy; OK reads the boxes back over that copy, compares it with the
// live settings and stores it, while Cancel just closes and leaves them as they were.
LauncherSettings edited;  // taken when the dialog opens

// Ties a check box to its setting through a member pointer, so a row added to the table is loaded,
// stored and compared by the same loops.
struct Box {
    int id;
    int32_t LauncherSettings::*setting;
};
// The list filters; a change of any of them rebuilds the list.
constexpr Box filters[] = {
    {CONTROL_ONLY_AVAILABLE, &LauncherSettings::show_only_available},
    {CONTROL_IMPERFECTS, &LauncherSettings::show_imperfects},
    {CONTROL_NEOGEO, &LauncherSettings::show_neo_geo},
    {CONTROL_ORIGINALS, &LauncherSettings::show_originals},
    {CONTROL_CLONES, &LauncherSettings::show_clones},
};

int checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

}  // namespace

INT_PTR list_options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR};
        SHInitDialog(&init);
        lift_dialog_full_screen(dialog);
        // Only the value 1 ticks a box. A setting of 2 shows unticked, and OK then stores 0 and
        // counts it as a change.
        for (const Box &b : filters)
            if (launcher_settings.*b.setting == 1) CheckDlgButton(dialog, b.id, BST_CHECKED);
        if (launcher_settings.deform == 1) CheckDlgButton(dialog, CONTROL_DEFORM, BST_CHECKED);
        edited = launcher_settings;
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CONTROL_OPTIONS_OK: {
            bool changed = false;
            for (const Box &b : filters) {
                edited.*b.setting = checked(dialog, b.id);
                // The comparison needs the old launcher_settings, so it must come before the
                // assignment below.
                changed = changed || edited.*b.setting != launcher_settings.*b.setting;
            }
            launcher_settings = edited;
            // Set after the copy, which would otherwise bring back the value from opening. It
            // stays out of the comparison, so Deform alone rebuilds nothing.
            launcher_settings.deform = checked(dialog, CONTROL_DEFORM);
            if (changed) rebuild_game_list();
            EndDialog(dialog, 0);
            return TRUE;
        }
        case CONTROL_OPTIONS_CANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;  // the title bar's OK does nothing
        }
    default: return FALSE;
    }
}

INT_PTR about_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wparam) == CONTROL_ABOUT_CLOSE) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}
