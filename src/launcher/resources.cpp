// The launcher's dialogs, menu, icons and bitmaps. Positions are dialog units of the
// 8-point dialog font; a dialog of the wide layout is its narrow one with every control
// number 10000 higher (the units grow with the screen).
#include <array>

#include "handheld/controls.h"
#include "handheld/dialog.h"
#include "handheld/resource.h"
#include "launcher/config_resources.h"
#include "launcher/launcher.h"
#include "launcher/pictures.h"
#include "launcher/resources.h"

namespace {

// Builds the launcher's dialogs, menu, icons and bitmaps as constant tables and hands them over
// for look-up by kind and number. Control arrays go through wide_layout to make their second set,
// dialog() wraps an array into a template, and the resources array lists every finished piece with
// its number. The pieces refer to each other by pointer, so each one is a named object that lives
// as long as the program. Nothing is registered until register_launcher_resources runs.
constexpr DWORD visible = WS_VISIBLE;
constexpr DWORD text_left = WS_VISIBLE | SS_LEFT;
constexpr DWORD check_box = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD push_button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// SS_NOTIFY is what makes a static control report taps: screenshot_pane_proc waits for STN_CLICKED
// from such a picture, and without the style the panes could not be switched by tapping.
constexpr DWORD tap_picture = WS_VISIBLE | SS_BITMAP | SS_NOTIFY;
const WCHAR font[] = L"MS Shell Dlg";

// Must equal what layout_resource_id adds for the wide layout, 2 * 5000. With it dialog 201
// becomes 10201 and control 2016 becomes 12016.
constexpr int wide = 10000;

// The same controls with their numbers moved to the wide layout's.
template <size_t N>
const std::array<DLGITEMTEMPLATE, N> wide_layout(const std::array<DLGITEMTEMPLATE, N> &items) {
    std::array<DLGITEMTEMPLATE, N> out = items;
    // Number 0 marks captions and group boxes that no code addresses, so it stays 0 in both
    // layouts; every other control moves up by 10000.
    for (DLGITEMTEMPLATE &i : out)
        if (i.id > 0) i.id += wide;
    return out;
}

// Keeps only a pointer to the controls, so the array passed in must outlive the template; the
// result of wide_layout has to be stored in a named constant first. The count comes from the
// array's type and so cannot disagree with it.
template <size_t N>
const DLGTEMPLATE dialog(DWORD style, const WCHAR *caption, short cx, short cy,
                             const std::array<DLGITEMTEMPLATE, N> &items) {
    // Every dialog made here starts at 0, 0. A pane that belongs elsewhere moves itself when it is
    // initialised, as screenshot_pane_proc does.
    return {style, caption, 0, 0, cx, cy, font, 8, items.data(), static_cast<int>(N)};
}

// 201: the main dialog; its panes are dialogs of their own.
const std::array<DLGITEMTEMPLATE, 0> no_items{};
const DLGTEMPLATE main_dialog = dialog(WS_POPUP, L"List of games", 160, 177, no_items);
// The one wide dialog with a size of its own, 241 x 252 units against 160 x 177. The wide panes
// keep their narrow sizes and differ only in their control numbers.
const DLGTEMPLATE main_dialog_wide = dialog(WS_POPUP, L"List of games", 241, 252, no_items);

// 202: the list pane.
const std::array<DLGITEMTEMPLATE, 3> list_pane_items = {{
    {WC_STATIC, L"", CONTROL_LIST_HEADING, text_left, 3, 3, 124, 9},
    {WC_BUTTON, L"Max", CONTROL_MAX, push_button, 132, 1, 26, 11},
    {WC_LISTVIEW, L"", CONTROL_GAME_LIST,
     WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING |
         LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS,
     0, 14, 160, 77},
}};
// A named copy and not a temporary, because list_pane_wide goes on pointing into it.
const auto list_pane_items_wide = wide_layout(list_pane_items);
const DLGTEMPLATE list_pane = dialog(WS_CHILD | WS_VISIBLE, L"", 160, 91, list_pane_items);
const DLGTEMPLATE list_pane_wide = dialog(WS_CHILD | WS_VISIBLE, L"", 160, 91, list_pane_items_wide);

// 206: the information pane.
const std::array<DLGITEMTEMPLATE, 5> info_pane_items = {{
    {WC_BUTTON, L"Information about game", 0, WS_VISIBLE | BS_GROUPBOX, 0, 0, 154, 86},
    {WC_STATIC, L"Select a game from the list", CONTROL_ROM_NAME, text_left, 6, 13, 142, 9},
    {WC_STATIC, L"", CONTROL_CLONE_OF, text_left, 6, 26, 142, 18},
    {WC_STATIC, L"", CONTROL_CPU_AND_CONTROL, text_left, 6, 47, 142, 18},
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_CAMERA), CONTROL_TO_SCREENSHOT, tap_picture, 138, 72, 11, 10},
}};
const auto info_pane_items_wide = wide_layout(info_pane_items);
// Has no WS_VISIBLE, unlike the list pane. This pane and the screenshot pane have the same 154 x
// 86 units, and each stays hidden until code shows it.
const DLGTEMPLATE info_pane = dialog(WS_CHILD, L"", 154, 86, info_pane_items);
const DLGTEMPLATE info_pane_wide = dialog(WS_CHILD, L"", 154, 86, info_pane_items_wide);

// 205: the screenshot pane; the picture draws itself under the "i".
const std::array<DLGITEMTEMPLATE, 1> screenshot_pane_items = {{
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_INFO), CONTROL_TO_INFO, tap_picture, 143, 76, 11, 10},
}};
// Here CONTROL_TO_INFO becomes 12023, the number the pane's procedure gets from layout_resource_id
// on the wide layout.
const auto screenshot_pane_items_wide = wide_layout(screenshot_pane_items);
const DLGTEMPLATE screenshot_pane = dialog(WS_CHILD, L"", 154, 86, screenshot_pane_items);
const DLGTEMPLATE screenshot_pane_wide = dialog(WS_CHILD, L"", 154, 86, screenshot_pane_items_wide);

// 204: the progress dialog.
const std::array<DLGITEMTEMPLATE, 2> progress_items = {{
    {WC_STATIC, L"Updating list of games...", 0, WS_VISIBLE | SS_CENTER, 6, 5, 132, 9},
    {PROGRESS_CLASS, L"", CONTROL_PROGRESS, visible, 8, 18, 128, 10},
}};
// The closing 2 is a count written by hand: a control added to progress_items does not appear
// until it is raised. DS_CENTER places the dialog, so its 0, 0 position does not matter.
const DLGTEMPLATE progress = {DS_CENTER | WS_POPUP | WS_BORDER, L"", 0, 0, 144, 35, font, 8,
                                  progress_items.data(), 2};

// 203: the list options.
const std::array<DLGITEMTEMPLATE, 10> options_items = {{
    {WC_STATIC, L" > Configure list of games", 0, text_left, 4, 4, 148, 9},
    {WC_BUTTON, L"Show only available games", CONTROL_ONLY_AVAILABLE, check_box, 8, 18, 144, 10},
    {WC_BUTTON, L"Include in the list of games", 0, WS_VISIBLE | BS_GROUPBOX, 4, 32, 148, 46},
    {WC_BUTTON, L"Imperfects", CONTROL_IMPERFECTS, check_box | WS_GROUP, 12, 45, 64, 10},
    {WC_BUTTON, L"Originals", CONTROL_ORIGINALS, check_box, 80, 45, 64, 10},
    {WC_BUTTON, L"NeoGeo", CONTROL_NEOGEO, check_box, 12, 60, 64, 10},
    {WC_BUTTON, L"Clones", CONTROL_CLONES, check_box, 80, 60, 64, 10},
    {WC_BUTTON, L"Deform screenshot to fit", CONTROL_DEFORM, check_box | WS_GROUP, 8, 84, 144, 10},
    {WC_BUTTON, L"Ok", CONTROL_OPTIONS_OK, push_button, 26, 102, 44, 14},
    {WC_BUTTON, L"Cancel", CONTROL_OPTIONS_CANCEL, push_button, 86, 102, 44, 14},
}};
// Has no wide form, so it is looked up by its plain number: the table below holds 203 but no
// 10203.
const DLGTEMPLATE list_options = dialog(WS_POPUP, L"", 156, 124, options_items);

// 200: About.
const std::array<DLGITEMTEMPLATE, 5> about_items = {{
    {WC_STATIC, MAKEINTRESOURCE(BITMAP_BANNER), 0, WS_VISIBLE | SS_BITMAP, 2, 2, 140, 37},
    {WC_STATIC, L"Version 0.5WIP", CONTROL_VERSION, WS_VISIBLE | SS_RIGHT, 4, 42, 136, 9},
    {WC_STATIC, L"A launcher for the dravenlok emulator", 0, WS_VISIBLE | SS_CENTER, 4, 58, 136, 9},
    {WC_STATIC, L"Made for Pocket PC 2003 handhelds", 0, WS_VISIBLE | SS_CENTER, 4, 70, 136, 9},
    {WC_BUTTON, L"Close", CONTROL_ABOUT_CLOSE, push_button, 47, 96, 50, 14},
}};
// The 5 must follow the length of about_items, as the count is not taken from the array here.
const DLGTEMPLATE about = {DS_CENTER | WS_POPUP | WS_BORDER, L"", 0, 0, 144, 118, font, 8, about_items.data(), 5};

// 49900: the menu bar.
const MENUITEMTEMPLATE actions[] = {{COMMAND_START_GAME, L"Start game", nullptr, 0}, {COMMAND_QUIT, L"Quit", nullptr, 0}};
// The entry without command, text or submenu sets the two game configuration commands apart from
// the list's. It counts as an item, which makes the length 4.
const MENUITEMTEMPLATE configure[] = {
    {COMMAND_DEFAULT_CONFIGURATION, L"Change default configuration", nullptr, 0},
    {COMMAND_CONFIGURE_GAME, L"Configure selected game", nullptr, 0},
    {0, nullptr, nullptr, 0},
    {COMMAND_LIST_OPTIONS, L"Configure list of games", nullptr, 0},
};
// An entry that opens a submenu has command 0 and gives the submenu's length by hand, 2 and 4
// here; About has no submenu and sends its command directly.
const MENUITEMTEMPLATE bar_items[] = {
    {0, L"Actions", actions, 2}, {0, L"Configure", configure, 4}, {COMMAND_ABOUT, L"About", nullptr, 0}};
const MENUTEMPLATE menu_bar = {bar_items, 3};

// Pointers of different types share the third field, so the compiler cannot check them against the
// first. launcher_win_main casts what it loads as RT_DIALOG straight to DLGTEMPLATE, so a row's
// kind must match its object.
const ResourceEntry resources[] = {
    {RT_DIALOG, DIALOG_ABOUT, &about},
    {RT_DIALOG, DIALOG_MAIN, &main_dialog},
    {RT_DIALOG, DIALOG_MAIN + wide, &main_dialog_wide},
    {RT_DIALOG, DIALOG_LIST_PANE, &list_pane},
    {RT_DIALOG, DIALOG_LIST_PANE + wide, &list_pane_wide},
    {RT_DIALOG, DIALOG_LIST_OPTIONS, &list_options},
    {RT_DIALOG, DIALOG_PROGRESS, &progress},
    {RT_DIALOG, DIALOG_SCREENSHOT_PANE, &screenshot_pane},
    {RT_DIALOG, DIALOG_SCREENSHOT_PANE + wide, &screenshot_pane_wide},
    {RT_DIALOG, DIALOG_INFO_PANE, &info_pane},
    {RT_DIALOG, DIALOG_INFO_PANE + wide, &info_pane_wide},
    {RT_MENU, MENU_BAR, &menu_bar},
    {RT_ICON, ICON_PROGRAM, &picture_program},
    // The state icons: one picture serves both sizes, drawn at the size asked for.
    {RT_ICON, ICON_ORIGINAL, &picture_original},
    {RT_ICON, ICON_ORIGINAL + wide, &picture_original},
    {RT_ICON, ICON_ORIGINAL_WARNING, &picture_original_warning},
    {RT_ICON, ICON_ORIGINAL_WARNING + wide, &picture_original_warning},
    {RT_ICON, ICON_ORIGINAL_CROSS, &picture_original_cross},
    {RT_ICON, ICON_ORIGINAL_CROSS + wide, &picture_original_cross},
    {RT_ICON, ICON_NEOGEO, &picture_neogeo},
    {RT_ICON, ICON_NEOGEO + wide, &picture_neogeo},
    {RT_ICON, ICON_NEOGEO_WARNING, &picture_neogeo_warning},
    {RT_ICON, ICON_NEOGEO_WARNING + wide, &picture_neogeo_warning},
    {RT_ICON, ICON_NEOGEO_CROSS, &picture_neogeo_cross},
    {RT_ICON, ICON_NEOGEO_CROSS + wide, &picture_neogeo_cross},
    {RT_ICON, ICON_CLONE_CROSS, &picture_clone_cross},
    {RT_ICON, ICON_CLONE_CROSS + wide, &picture_clone_cross},
    {RT_ICON, ICON_CLONE_WARNING, &picture_clone_warning},
    {RT_ICON, ICON_CLONE_WARNING + wide, &picture_clone_warning},
    {RT_ICON, ICON_CLONE, &picture_clone},
    {RT_ICON, ICON_CLONE + wide, &picture_clone},
    {RT_BITMAP, BITMAP_INFO, &picture_info},
    {RT_BITMAP, BITMAP_CAMERA, &picture_camera},
    {RT_BITMAP, BITMAP_BANNER, &picture_banner},
};

}  // namespace

// May be called more than once: the static flag lets only the first call register, so no row is
// entered twice.
void register_launcher_resources() {
    static bool done;
    if (done) return;
    done = true;
    // The count comes from the array itself, so a new row needs no other change.
    register_resources(resources, std::size(resources));
    // The configuration dialog, 207, has no row in the table above. Calling this here lets one
    // call register both sets.
    register_config_resources();
}
