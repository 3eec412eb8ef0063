// The Controls page, its device buttons and on-screen buttons pages, and key capture.
#include "launcher/controls_pages.h"

#include <cwchar>

#include "handheld/controls.h"
#include "handheld/gx.h"
#include "launcher/config_dialog.h"
#include "launcher/config_resources.h"
#include "launcher/launcher.h"

// Edits the analog, autofire and button settings held in config_settings, through a page with two
// sub-pages and a modal key-capture dialog. The page procedures load their controls from the
// record when they are created; collect_controls_pages reads the lists and radio buttons back, so
// it has to run before the page is destroyed. Captured keys take another path: capture_key sets
// captured_function and key_capture_proc writes the code straight into the record. Row i of this
// table names the function whose code is key_function_codes[i], so the two tables must keep the
// same order.
const WCHAR *const key_function_names[CODED_KEY_FUNCTIONS + 1] = {
    L"Up",           L"Down",          L"Left",          L"Right",     L"Fire A",     L"Fire B",     L"Fire C",
    L"Fire D",       L"Fire E",        L"Coin",          L"Start",     L"Quit",       L"ZOLT Menu",  L"ZOLT Enter",
    L"Show FPS",     L"Add frameskip", L"Sub frameskip", L"Auto skip", L"Pause",      L"Reset game", L"Show Gfx",
    L"Toggle cheat", L"Tilt",          L"On screen",     L"Service",   L"Screenshot", nullptr,
};

// Searches upwards from 0, so if two functions had the same code the lower one would be returned.
// The result doubles as a list row, and -1 as "select nothing".
int key_function_of_code(int code) {
    for (int i = 0; i < CODED_KEY_FUNCTIONS; i++)
        if (key_function_codes[i] == code) return i;
    return -1;
}

namespace {

// These handles are set while the Controls page is created and cleared when it is destroyed.
// show_controls_subpage and collect_controls_pages get no window of their own and depend on them.
HWND controls_page;
HWND device_page;
HWND onscreen_page;
int captured_function;  // 0-25 while the capture dialog runs

// In this table and the next two the row number is the value stored in the settings: row 2,
// "Joystick by pad", is analog_controls 2. Moving a row would change what a stored number means.
const WCHAR *const analog_items[] = {L"Disabled", L"Track by stylus", L"Joystick by pad", L"Joystick by stylus"};
const WCHAR *const sensibility_items[] = {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
const WCHAR *const autofire_items[] = {L"Fast", L"Normal", L"Slow", L"Disabled"};

// Virtual keys that some devices send in place of the key pressed: the one held is
// found by asking every key's state. A key-down of RELEASE_FOR stands for the key
// whose release follows.
constexpr int STAND_IN_KEY_1 = 0x5B;
constexpr int STAND_IN_KEY_2 = 0x86;
constexpr int RELEASE_FOR = 0x84;

// The range check also takes the -1 that comes from an action list with no selection.
// captured_function must be set before the dialog is created, because key_capture_proc uses it
// from its first message on.
void capture_key(int function) {
    if (function < 0 || function >= CODED_KEY_FUNCTIONS) return;
    // Lets the hardware buttons reach the dialog as key messages. DialogBoxParamW returns only
    // when the dialog has closed, so the matching GXCloseInput follows the capture.
    GXOpenInput();
    captured_function = function;
    DialogBoxParamW(launcher_instance, MAKEINTRESOURCE(DIALOG_KEY_CAPTURE), device_page, key_capture_proc, 0);
    GXCloseInput();
}

}  // namespace

void show_controls_subpage() {
    if (!controls_page) return;
    LRESULT tab = SendDlgItemMessageW(controls_page, CONTROL_CONTROLS_TABS, TCM_GETCURSEL, 0, 0);
    // Any answer but 1 selects the device buttons, including the -1 of a tab control with no tab
    // selected.
    HWND shown = tab == 1 ? onscreen_page : device_page;
    HWND hidden = tab == 1 ? device_page : onscreen_page;
    ShowWindow(hidden, SW_HIDE);
    ShowWindow(shown, SW_SHOW);
    BringWindowToTop(shown);
}

INT_PTR controls_page_proc(HWND page, UINT message, WPARAM, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            controls_page = page;
            place_page(page, 6, 66);
            fill_list(page, CONTROL_ANALOG, analog_items, 4, config_settings.analog_controls);
            fill_list(page, CONTROL_SENSIBILITY, sensibility_items, 10, config_settings.analog_sensibility);
            fill_list(page, CONTROL_AUTOFIRE, autofire_items, 4, config_settings.autofire);
            HWND tabs = GetDlgItem(page, CONTROL_CONTROLS_TABS);
            add_tab(tabs, 0, L"Device buttons");
            add_tab(tabs, 1, L"Onscreen buttons");
            // Both sub-pages must exist before show_controls_subpage is called below, since it
            // hides one and shows the other.
            device_page = CreateDialogParamW(launcher_instance, MAKEINTRESOURCE(DIALOG_DEVICE_BUTTONS), page,
                                             device_buttons_page_proc, 0);
            onscreen_page = CreateDialogParamW(launcher_instance, MAKEINTRESOURCE(DIALOG_ONSCREEN_BUTTONS), page,
                                               onscreen_buttons_page_proc, 0);
            show_controls_subpage();
            return TRUE;
        }
        case WM_NOTIFY:
            if (!is_tab_change(lparam, CONTROL_CONTROLS_TABS)) return FALSE;
            show_controls_subpage();
            return TRUE;
        case WM_DESTROY:
            controls_page = device_page = onscreen_page = nullptr;
            return FALSE;
    }
    return FALSE;
}

INT_PTR device_buttons_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            place_page(page, 14, 146);
            fill_list(page, CONTROL_ACTIONS, key_function_names, CODED_KEY_FUNCTIONS, -1);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                // The numbers are rows of key_function_names: Up 0, Down 1, Left 2, Right 3. They
                // can't be worked out from the control numbers, which run up, left, right, down:
                // CONTROL_BUTTON_LEFT is 2070, one after up, but Left is function 2.
                case CONTROL_BUTTON_UP:
                    capture_key(0);
                    return TRUE;
                case CONTROL_BUTTON_DOWN:
                    capture_key(1);
                    return TRUE;
                case CONTROL_BUTTON_LEFT:
                    capture_key(2);
                    return TRUE;
                case CONTROL_BUTTON_RIGHT:
                    capture_key(3);
                    return TRUE;
                case CONTROL_ASSIGN:
                    // With no key function chosen there is nothing to assign.
                    capture_key(list_selection(page, CONTROL_ACTIONS, -1));
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// A key going down stores its code and a key coming up closes the dialog, so the code is in the
// record before the dialog ends. There is no separate confirming step.
INT_PTR key_capture_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    int32_t &code = config_settings.key_function_code[captured_function];
    switch (message) {
        case WM_INITDIALOG: {
            WCHAR prompt[64];
            std::swprintf(prompt, 64, L"Press a key for %ls", key_function_names[captured_function]);
            SetDlgItemTextW(dialog, CONTROL_CAPTURE_PROMPT, prompt);
            return TRUE;
        }
        case WM_KEYDOWN: {
            int key = static_cast<int>(wparam);
            if (key != STAND_IN_KEY_1 && key != STAND_IN_KEY_2) {
                code = key;
                return TRUE;
            }
            // Each key found down overwrites the one before, so the highest code wins: with 0x86
            // and 0xC1 both reported, 0xC1 is kept. If no key is reported, the earlier code stays.
            for (int k = 0x5C; k <= 0xFE; k++)
                if (static_cast<uint16_t>(GetAsyncKeyState(k)) != 0) code = k;
            return TRUE;
        }
        case WM_KEYUP:
            // After a key-down of 0x84, the release names the real key: a key-up of 0xC2 replaces
            // the stored 0x84 with 0xC2.
            if (code == RELEASE_FOR) code = static_cast<int>(wparam);
            EndDialog(dialog, 0);
            return TRUE;
    }
    return FALSE;
}

INT_PTR onscreen_buttons_page_proc(HWND page, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    place_page(page, 14, 146);
    const GameSettings &s = config_settings;
    CheckRadioButton(page, CONTROL_BANDS_ACROSS, CONTROL_BANDS_DOWN,
                     s.onscreen_buttons_orientation ? CONTROL_BANDS_DOWN : CONTROL_BANDS_ACROSS);
    // A stored code that no key function has leaves its list without a selection.
    fill_list(page, CONTROL_RED_BUTTON, key_function_names, CODED_KEY_FUNCTIONS,
              key_function_of_code(s.onscreen_red_button));
    fill_list(page, CONTROL_GREEN_BUTTON, key_function_names, CODED_KEY_FUNCTIONS,
              key_function_of_code(s.onscreen_green_button));
    fill_list(page, CONTROL_YELLOW_BUTTON, key_function_names, CODED_KEY_FUNCTIONS,
              key_function_of_code(s.onscreen_yellow_button));
    return TRUE;
}

void collect_controls_pages() {
    GameSettings &s = config_settings;
    s.analog_controls = list_selection(controls_page, CONTROL_ANALOG, s.analog_controls);
    s.analog_sensibility = list_selection(controls_page, CONTROL_SENSIBILITY, s.analog_sensibility);
    s.autofire = list_selection(controls_page, CONTROL_AUTOFIRE, s.autofire);
    // Mirrors the loading of the page, where 0 checks the horizontal bands and any other value the
    // vertical ones.
    s.onscreen_buttons_orientation = IsDlgButtonChecked(onscreen_page, CONTROL_BANDS_ACROSS) == BST_CHECKED ? 0 : 1;
    // A list without a selection keeps the code it was given, whatever it is.
    struct {
        int id;
        int32_t GameSettings::*field;
    } const buttons[] = {{CONTROL_RED_BUTTON, &GameSettings::onscreen_red_button},
                         {CONTROL_GREEN_BUTTON, &GameSettings::onscreen_green_button},
                         {CONTROL_YELLOW_BUTTON, &GameSettings::onscreen_yellow_button}};
    for (const auto &b : buttons) {
        int chosen = list_selection(onscreen_page, b.id, -1);
        // Turns the chosen row back into a code: row 4, "Fire A", stores key_function_codes[4].
        // The test keeps the -1 of an empty selection from being used as an index.
        if (chosen >= 0 && chosen < CODED_KEY_FUNCTIONS) s.*b.field = key_function_codes[chosen];
    }
}
