// What the control files share inside the stand-in.
#pragma once
#include "handheld/resource.h"
#include "handheld/winmodel.h"

// A control's own state, made with the control and freed with it.
template <class State>
State *control_state(HWND window) {
    if (!window->control) {
        window->control = new State{};
        window->free_control = [](void *s) { delete static_cast<State *>(s); };
    }
    return static_cast<State *>(window->control);
}

RECT client_of(HWND window);
// The picture of an icon.
HBITMAP icon_picture(HICON icon);
// The position of a stylus message.
inline int message_x(LPARAM at) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(at))); }
inline int message_y(LPARAM at) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(at))); }

void register_combo_box();
void register_list_view();
void register_tab_control();
void register_menu_classes();
// Forgets every menu (tests start afresh).
void reset_menus();
// A drop-down list's item chosen as a user would; false when there is none.
bool choose_combo_item(HWND combo, int item);
// The static picture frees its bitmap when it goes (one the dialog loaded for it).
void static_owns_image(HWND control);
