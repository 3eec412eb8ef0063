// The gestures page and the gesture editor.
#include "launcher/gestures_page.h"

#include <cstring>

#include "handheld/controls.h"
#include "handheld/resource.h"
#include "launcher/config_dialog.h"
#include "launcher/config_resources.h"
#include "launcher/controls_pages.h"
#include "launcher/launcher.h"

// Lists the key functions with their gestures and edits one gesture at a time in a modal dialog.
// The list row, gesture_index and the slot in config_settings.gestures are the same number:
// selecting a row sets it, edit_gesture opens the editor on it, and apply_gesture_edit checks and
// stores the strokes. fill_gesture_list then rebuilds the rows and drops the choice. The record
// holds strokes as letters, the editor as rows 0 to 4; this search turns a letter into its row,
// giving 0, the "-" row, for one it doesn't find.
int gesture_letter_index(char letter) {
    for (int i = 1; i < 5; i++)
        if (gesture_letters[i] == letter) return i;
    return 0;
}

// Takes the four list rows, 0 standing for "-". Rows {1, 2, 0, 3} store the letters of 1 and 2
// followed by "--"; the 3 is dropped because it comes after the first "-".
GestureEdit apply_gesture_edit(GameSettings *settings, int slot, const int selected[4], bool enabled) {
    // Checked before the slot is touched. Neighbouring zeros are allowed, so {1, 2, 0, 0} passes
    // while {1, 1, 0, 0} is refused.
    for (int k = 0; k < 3; k++)
        if (selected[k] == selected[k + 1] && selected[k] != 0) return GestureEdit::consecutive;
    GestureSlot &g = settings->gestures[slot];
    std::memset(g.definition, '-', sizeof g.definition);
    // The definition ends at the first list left at "-".
    for (int k = 0; k < 4 && selected[k] > 0 && selected[k] < 5; k++) g.definition[k] = gesture_letters[selected[k]];
    // An empty gesture is saved as disabled whatever the check box says. It returns before the
    // duplicate search, since several slots may be empty at once.
    if (g.definition[0] == '-') {
        g.enabled = 0;
        return GestureEdit::saved;
    }
    // Goes through 32 slots, more than the list has rows, and counts disabled gestures too.
    // Comparing four bytes is enough because unused places hold "-".
    for (int other = 0; other < 32; other++)
        if (other != slot && std::memcmp(settings->gestures[other].definition, g.definition, 4) == 0)
            return GestureEdit::duplicated;
    g.enabled = enabled ? 1 : 0;
    return GestureEdit::saved;
}

namespace {

HWND gestures_page;
int gesture_index = -1;  // the row (= slot) chosen in the list, -1 when none

// The row number is the value of gestures_enabled, so the order must stay.
const WCHAR *const mode_items[] = {L"All auto", L"All enabled", L"All disabled"};

HWND gesture_list() { return GetDlgItem(gestures_page, CONTROL_GESTURE_LIST); }

void add_column(HWND list, int index, const WCHAR *text, int width) {
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<WCHAR *>(text);
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void init_gestures_page(HWND page) {
    // Set first, because gesture_list() finds the list through this handle.
    gestures_page = page;
    place_page(page, 6, 66);
    fill_list(page, CONTROL_GESTURE_MODE, mode_items, 3, config_settings.gestures_enabled);
    HWND list = gesture_list();
    add_column(list, 0, L"Action", layout_pixels(140));
    add_column(list, 1, L"Gesture", layout_pixels(50));
    const int size = layout_number == 2 ? 24 : 16;
    // The list view does not share its image list: it goes with the list.
    HIMAGELIST icons = ImageList_Create(size, size, ILC_COLOR | ILC_MASK, 2, 0);
    // The order gives the image numbers: 0 is off and 1 is on, as add_gesture_row uses them.
    for (int icon : {ICON_GESTURE_OFF, ICON_GESTURE_ON}) {
        HICON picture = static_cast<HICON>(LoadImageW(launcher_instance, MAKEINTRESOURCE(layout_resource_id(icon)),
                                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ImageList_AddIcon(icons, picture);
        DestroyIcon(picture);
    }
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    fill_gesture_list();
}

// gesture_index must stay put while the editor runs, as the editor finds its slot through it. The
// refill afterwards shows the new letters but also clears the choice, so a row must be selected
// again before the next edit.
void edit_gesture() {
    if (gesture_index < 0 || gesture_index >= CODED_KEY_FUNCTIONS) return;
    DialogBoxParamW(launcher_instance, MAKEINTRESOURCE(DIALOG_GESTURE_EDITOR), gestures_page, gesture_editor_proc, 0);
    fill_gesture_list();
}

}  // namespace

void add_gesture_row(const WCHAR *name, const char *letters, int enabled) {
    HWND list = gesture_list();
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // Appends at the end. fill_gesture_list adds the functions in order, which is what makes the
    // row number equal the slot number.
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<WCHAR *>(name);
    item.iImage = enabled ? 1 : 0;
    int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // The four letters and the zero byte after them: at most four characters shown.
    WCHAR text[5] = {};
    for (int i = 0; i < 4 && letters[i]; i++) text[i] = static_cast<unsigned char>(letters[i]);
    LVITEMW sub = {};
    sub.iSubItem = 1;
    sub.pszText = text;
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

void fill_gesture_list() {
    SendMessageW(gesture_list(), LVM_DELETEALLITEMS, 0, 0);
    // Stops at the null entry that ends key_function_names, so that entry must stay last.
    for (int n = 0; key_function_names[n]; n++)
        add_gesture_row(key_function_names[n], config_settings.gestures[n].definition,
                        config_settings.gestures[n].enabled);
    // The rebuilt list has no selected row, so the index is reset and the Edit button is greed out
    // to match.
    gesture_index = -1;
    EnableWindow(GetDlgItem(gestures_page, CONTROL_GESTURE_EDIT), FALSE);
}

INT_PTR gestures_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            init_gestures_page(page);
            return TRUE;
        case WM_NOTIFY: {
            const NMHDR *n = reinterpret_cast<const NMHDR *>(lparam);
            if (!n || n->idFrom != CONTROL_GESTURE_LIST || n->code != LVN_ITEMCHANGED) return FALSE;
            LRESULT row = SendMessageW(gesture_list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
            // A row that only loses the selection is reported too; the answer is then -1 and the
            // earlier choice stays.
            if (row >= 0) {
                gesture_index = static_cast<int>(row);
                EnableWindow(GetDlgItem(page, CONTROL_GESTURE_EDIT), TRUE);
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) != CONTROL_GESTURE_EDIT) return FALSE;
            edit_gesture();
            return TRUE;
        case WM_DESTROY:
            gestures_page = nullptr;
            return FALSE;
    }
    return FALSE;
}

INT_PTR gesture_editor_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    // Comes before the slot is looked up, so that -1 is not used as an index.
    if (gesture_index < 0) return FALSE;
    GestureSlot &slot = config_settings.gestures[gesture_index];
    switch (message) {
        case WM_INITDIALOG: {
            static const WCHAR *const strokes[] = {L"-", L"U", L"D", L"L", L"R"};
            // The four lists have consecutive control numbers, 2061 for k = 0 up to 2064 for k =
            // 3.
            for (int k = 0; k < 4; k++)
                fill_list(dialog, CONTROL_FIRST_STROKE + k, strokes, 5, gesture_letter_index(slot.definition[k]));
            CheckDlgButton(dialog, CONTROL_GESTURE_ENABLED, slot.enabled == 1 ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        case WM_COMMAND: {
            if (LOWORD(wparam) != CONTROL_GESTURE_OK) return FALSE;
            int selected[4];
            // A list without a selection counts as 0, the same as "-".
            for (int k = 0; k < 4; k++) selected[k] = list_selection(dialog, CONTROL_FIRST_STROKE + k, 0);
            bool enabled = IsDlgButtonChecked(dialog, CONTROL_GESTURE_ENABLED) == BST_CHECKED;
            // On a refusal the message is shown and the editor stays open for another try; only
            // `saved` closes it.
            switch (apply_gesture_edit(&config_settings, gesture_index, selected, enabled)) {
                case GestureEdit::consecutive:
                    MessageBoxW(dialog, L"The same selection cannot be consecutive.", L"Fail", MB_ICONINFORMATION);
                    break;
                case GestureEdit::duplicated:
                    MessageBoxW(dialog, L"Gesture duplicated. Try another combination.", L"Fail", MB_ICONINFORMATION);
                    break;
                case GestureEdit::saved:
                    EndDialog(dialog, 0);
                    break;
            }
            return TRUE;
        }
    }
    return FALSE;
}
