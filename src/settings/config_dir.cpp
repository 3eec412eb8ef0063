// The "config" folder beside the program, made on the first save.
#include <cwchar>

#include "settings/settings_files.h"

// Joins folder and "config" with nothing between them, so folder must bring its own trailing
// separator, then accepts an existing directory or creates one.
int ensure_config_dir(const WCHAR *folder, WCHAR *path_out) {
    if (!path_out) return 0;
    path_out[0] = 0;
    if (!fits(folder, MAX_PROGRAM_PATH)) return 0;
    if (std::swprintf(path_out, SETTINGS_PATH_CHARS, L"%lsconfig", folder) < 0) return 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path_out, &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 1;
    }
    // A plain file named config also gets here, and creation then fails.
    return CreateDirectoryW(path_out, nullptr) ? 1 : 0;
}
