// The emulator's program entry: one full-screen window, the program folder, the log,
// the game named on the command line and its settings, then the game.
#include "platform/entry.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "machine/driver.h"
#include "handheld/aygshell.h"
#include "handheld/clock.h"
#include "handheld/files.h"
#include "handheld/window.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "settings/settings.h"

// Takes the program from launch to the end of one game, keeping its state in globals that the
// display, frame and file code share. emulator_win_main makes the window first and stops if that
// fails, then finds the program folder, because the log, the settings and the file code build
// their paths from program_directory. It matches the start of the command line against game_list,
// loads that game's settings and plays it by index. platform_start is a separate step that needs
// the window and the loaded settings in place.
FILE *log_file;
char program_directory[MAX_PROGRAM_PATH];
HWND main_window;
HINSTANCE program_instance;
int32_t system_screen_width;
int32_t system_screen_height;
int64_t performance_frequency;
GXKeyList gapi_default_keys;
GameSettings game_settings;

static const WCHAR window_name[] = L"TORVEL";
static const char usage_text[] = "Use 'torvel.exe [game]' to start a game.\r";

int create_main_window(HINSTANCE instance, int show_command) {
    program_instance = instance;
    // This search has to come before the window below is created, or it would find that one.
    HWND earlier = FindWindowW(window_name, window_name);
    if (earlier) {
        // The set lowest bit brings the window's owned windows along.
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(earlier) | 1));
        return 0;
    }
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = window_name;
    RegisterClassW(&wc);
    system_screen_width = GetSystemMetrics(SM_CXSCREEN);
    system_screen_height = GetSystemMetrics(SM_CYSCREEN);
    main_window = CreateWindowExW(0, window_name, window_name, WS_VISIBLE | WS_MAXIMIZEBOX, 0, 0,
                                  system_screen_width, system_screen_height, nullptr, nullptr, instance, nullptr);
    SHFullScreen(main_window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | 10);
    if (!main_window) return 0;
    ShowWindow(main_window, show_command);
    UpdateWindow(main_window);
    return 1;
}

// The first bytes of a wide text as multibyte text, cut at a whole character.
static void to_multibyte(const WCHAR *text, char *out, size_t size) {
    // The size must be at least 1 for the terminator. When the text is too long, the cut moves
    // back while it would fall on a UTF-8 continuation byte: with size 4 and the bytes 61 62 c3
    // a9, n starts at 3, steps back to 2, and only "ab" is copied.
    std::string s = narrow(text);
    size_t n = s.size() < size ? s.size() : size - 1;
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xc0) == 0x80) n--;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

void find_program_folder() {
    // The zeroed extra element keeps the path terminated even when it fills all MAX_PATH
    // characters.
    WCHAR module[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    char path[MAX_PROGRAM_PATH];
    to_multibyte(module, path, sizeof path);
    char *cut = std::strrchr(path, '/');
    if (!cut) cut = std::strrchr(path, '\\');
    // The separator stays, so that names such as "log.txt" can be appended directly:
    // "\App\torvel.exe" becomes "\App\".
    if (cut) cut[1] = 0;
    std::strcpy(program_directory, path);
}

static void log_text(const char *text) {
    if (!log_file) return;
    std::fputs(text, log_file);
    std::fflush(log_file);
}

int emulator_win_main(HINSTANCE instance, HINSTANCE, WCHAR *command_line, int show_command) {
    if (!create_main_window(instance, show_command)) return 0;
    find_program_folder();
    char log_path[MAX_PROGRAM_PATH + 8];
    std::snprintf(log_path, sizeof log_path, "%.251slog.txt", program_directory);
    log_file = handheld_fopen(log_path, "wt");
    // A log that cannot be written (a read-only folder) still reaches a user at a terminal.
    if (!log_file) log_file = stderr;

    if (!command_line || command_line[0] == 0) {
        std::wstring text = widen(usage_text);
        MessageBoxW(nullptr, text.c_str(), L"Game missing", MB_ICONERROR);
        log_text(usage_text);
        log_text("\n");
    } else {
        // wcsncpy adds no terminator when it copies the full 12 characters; the zeroed thirteenth
        // element supplies it.
        WCHAR first[13] = {};
        std::wcsncpy(first, command_line, 12);
        char name[64];
        to_multibyte(first, name, sizeof name);
        for (int i = 0; game_list[i]; i++) {
            if (::strcasecmp(name, game_list[i]->short_name) != 0) continue;
            std::string line = std::string(" * ") + game_list[i]->title + " *\r";
            log_text(line.c_str());
            log_text("\n");
            std::wstring folder = widen(program_directory);
            if (folder.size() > MAX_PATH) folder.resize(MAX_PATH);
            // The settings must be loaded before play starts, since platform_start reads the video
            // mode and the key codes from game_settings.
            load_game_settings(command_line, folder.c_str(), &game_settings);
            play_game_by_index(i);
            break;
        }
    }
    // stderr was not opened here, so it is not closed. The null pointer afterwards makes log_text
    // drop its output.
    if (log_file && log_file != stderr) std::fclose(log_file);
    log_file = nullptr;
    return 1;
}

// Key functions that take the device's own key when the settings name none.
static void fill_device_keys() {
    const struct {
        int function;
        short GXKeyList::*key;
    } defaults[] = {{0, &GXKeyList::vkUp},   {1, &GXKeyList::vkDown}, {2, &GXKeyList::vkLeft},
                    {3, &GXKeyList::vkRight}, {9, &GXKeyList::vkA},   {11, &GXKeyList::vkB},
                    {4, &GXKeyList::vkC},     {10, &GXKeyList::vkStart}};
    // All codes are copied first, so that zero can then mean "not set" in the loop below. With
    // code 0 for function 9 the device's vkA is taken; a nonzero code stays. Functions missing
    // from the table keep their zero.
    for (int i = 0; i < KEY_FUNCTIONS; i++) device_keys[i] = static_cast<uint16_t>(game_settings.key_function_code[i]);
    for (const auto &d : defaults)
        if (device_keys[d.function] == 0) device_keys[d.function] = static_cast<uint16_t>(gapi_default_keys.*d.key);
}

int platform_start() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    performance_frequency = frequency.QuadPart;
    open_display_output(main_window, game_settings.force_video);
    audio_out_init();
    GXOpenInput();
    // The keys must be fetched before fill_device_keys, which reads them from gapi_default_keys.
    gapi_default_keys = GXGetDefaultKeys(GX_NORMALKEYS);
    fill_device_keys();
    reset_key_tables();
    return 0;
}
