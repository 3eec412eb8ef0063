// The launcher's start-up: one instance, the backdrop window, the folder, the settings,
// the first-run notice, the layout, the main dialog, the settings saved, the launch.
#include <cstdlib>
#include <cwchar>

#include "handheld/aygshell.h"
#include "handheld/dialog.h"
#include "handheld/files.h"
#include "handheld/process.h"
#include "handheld/resource.h"
#include "handheld/window.h"
#include "launcher/catalogue.h"
#include "launcher/game_list.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"

// Takes the launcher from its first window to the start of the chosen game. launcher_win_main sets
// the order: the backdrop window, the folder, the settings, the layout, the main dialog, the save,
// the launch. The globals below carry the results from step to step, so a later step relies on the
// earlier ones having succeeded. A layout_number of -1 means that no layout has been chosen yet.
int layout_number = -1;
int screen_width;
int screen_height;
WCHAR launcher_folder[MAX_PATH];
HINSTANCE launcher_instance;
HWND backdrop_window;
LauncherSettings launcher_settings;

// Class name and title together identify a running launcher: launcher_init_instance searches for
// the same pair it creates its window with.
static const WCHAR class_name[] = L"TORVEL";
static const WCHAR title[] = L"Harrowmeadling";

ATOM register_launcher_class(HINSTANCE instance, const WCHAR *name) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = launcher_window_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCE(ICON_PROGRAM));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    return RegisterClassW(&wc);
}

LRESULT launcher_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_CREATE:
    case WM_COMMAND: return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but BeginPaint and EndPaint mark the window as painted; without them
        // WM_PAINT would keep arriving. The white background comes from the class brush.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Returns 0 both when an earlier launcher was brought forward and when the class or window cannot
// be made; the caller quits in either case.
int launcher_init_instance(HINSTANCE instance, int show_command) {
    SHInitExtraControls();
    // Has to come before this instance creates its own window, which would otherwise be the one
    // found.
    if (HWND earlier = FindWindowW(class_name, title)) {
        // The set lowest bit brings its owned windows along.
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(earlier) | 1));
        return 0;
    }
    if (!register_launcher_class(instance, class_name)) return 0;
    screen_width = GetSystemMetrics(SM_CXSCREEN);
    screen_height = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExW(0, class_name, title, WS_VISIBLE | WS_MAXIMIZEBOX, 0, 0, screen_width,
                                  screen_height, nullptr, nullptr, instance, nullptr);
    if (!window) return 0;
    SHFullScreen(window, SHFS_HIDETASKBAR);
    launcher_instance = instance;
    backdrop_window = window;
    ShowWindow(window, show_command);
    UpdateWindow(window);
    return 1;
}

// Cuts at the last slash, or at the last backslash if there is no slash, and keeps the separator:
// "\Apps\torvel.exe" leaves "\Apps\" and gives "torvel.exe". Without a separator the path stays
// whole and is also copied to file_part.
void split_launcher_path(WCHAR *path, WCHAR *file_part) {
    WCHAR *cut = std::wcsrchr(path, L'/');
    if (!cut) cut = std::wcsrchr(path, L'\\');
    WCHAR *rest = cut ? cut + 1 : path + std::wcslen(path);
    // Copied before the cut, because the terminator written next overwrites the name's first
    // character.
    if (file_part) std::wcscpy(file_part, cut ? rest : path);
    *rest = 0;
}

int find_launcher_folder() {
    // One character more than the path may have, to see a path that does not fit.
    WCHAR path[MAX_PATH + 1] = {};
    // Emptied first, so that a failure leaves no folder rather than an old one.
    launcher_folder[0] = 0;
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    // The length excludes the terminator, so with a MAX_PATH of 260 a path of 259 characters
    // passes and one of 260 is refused.
    if (n == 0 || n >= MAX_PATH) return 0;
    split_launcher_path(path, nullptr);
    std::wcscpy(launcher_folder, path);
    return 1;
}

// Gives doubled sizes only once layout_resource_id has chosen the wide layout; before that pixels
// come back unchanged.
int layout_pixels(int pixels) { return layout_number == 2 ? 2 * pixels : pixels; }

int layout_resource_id(int base) {
    // The first call decides for the whole run, so a message box appears at most once. A 240 x 320
    // screen gets 0 and keeps 201; 480 x 640 gets 2 and turns 201 into 10201.
    if (layout_number == -1) {
        if (screen_height > screen_width) {
            layout_number = screen_width >= 480 ? 2 : 0;
        } else if (screen_height == screen_width) {
            MessageBoxW(backdrop_window,
                        L"Sorry, squared layout is planned for the final release and it's not yet supported.",
                        L"Not supported", MB_ICONWARNING);
            layout_number = 0;
        } else {
            MessageBoxW(backdrop_window,
                        L"Sorry, landscape layout is planned for the final release and it's not yet supported.",
                        L"Not supported", MB_ICONWARNING);
            std::exit(0);
        }
    }
    return base + layout_number * 5000;
}

// Raises the dialog by 26 pixels, or 52 on the wide layout. A rectangle of 0, 26, 240, 320 becomes
// 240 x 320 at the top of the screen.
void lift_dialog_full_screen(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    // The right and bottom edges stand as the size: the dialog reaches the screen's top.
    MoveWindow(dialog, r.left, r.top - layout_pixels(26), r.right, r.bottom, TRUE);
    SetForegroundWindow(dialog);
    SHFullScreen(dialog, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
}

// The unsigned comparison also turns away negative numbers, so a dialog result of -1 starts
// nothing.
void launch_game(int index) {
    // The BIOS record (2048) is no game: it is never listed and never started.
    if (static_cast<unsigned>(index) >= CATALOGUE_GAMES) return;
    const CatalogueEntry &e = catalogue[index];
    // The parent name may be null and is tested before the comparison.
    bool neogeo = e.rom_parent_name && std::wcscmp(e.rom_parent_name, L"neogeo") == 0;
    WCHAR program[MAX_PATH];
    WCHAR command_line[16];
    // A path that does not fit names no program: the start fails as a missing one does.
    int made = std::swprintf(program, MAX_PATH, L"%ls%ls", launcher_folder, neogeo ? L"dravenlok.exe" : L"torvel.exe");
    std::swprintf(command_line, 16, L"%ls", e.short_name);
    if (made < 0 || !CreateProcessW(program, command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr))
        MessageBoxW(backdrop_window, L"Error launching Harrowmeadling.", L"Error", MB_ICONERROR);
}

int launcher_win_main(HINSTANCE instance, HINSTANCE, WCHAR *, int show_command) {
    if (!launcher_init_instance(instance, show_command)) return 0;
    // A folder that does not fit the launcher's paths names no file: nothing is opened.
    if (!find_launcher_folder()) return 0;
    load_launcher_settings(launcher_folder, &launcher_settings);
    if (launcher_settings.first_time == 1) {
        MessageBoxW(backdrop_window,
                    L"You are running a 'Work In Progress' release, please, read the documentation included in "
                    L"the 'Doc' folder to get more information about limitations and status.",
                    L"Read this!", MB_ICONWARNING);
        // Cleared only in memory here; the save after the main dialog writes it out.
        launcher_settings.first_time = 0;
    }
    // Needs the backdrop window, which owns the message boxes that choosing a layout may show.
    int main_dialog = layout_resource_id(DIALOG_MAIN);
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCE(main_dialog), RT_DIALOG);
    const auto *dialog = static_cast<const DLGTEMPLATE *>(LoadResource(instance, found));
    // The dialog's result is used as a catalogue index.
    INT_PTR index = DialogBoxIndirectParamW(instance, dialog, backdrop_window, main_dialog_proc, 0);
    if (!save_launcher_settings(launcher_folder, &launcher_settings))
        MessageBoxW(backdrop_window, L"Error creating 'config' directory.", L"ERROR", MB_ICONWARNING);
    // Comes after the save, so the settings are written before another program starts.
    launch_game(static_cast<int>(index));
    return 1;
}
