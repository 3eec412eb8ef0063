// What the settings files' readers and writers share: bounded paths and the
// writing of one whole file.
#pragma once
#include <cstdio>
#include <cwchar>

#include "handheld/files.h"
#include "settings/settings.h"

// A folder or name the path buffers hold (null holds nothing).
inline bool fits(const WCHAR *text, size_t limit) { return text && std::wcslen(text) <= limit; }

// Creates or truncates `path` and lets `write` fill it: 1 when all of it reached the file.
template <class Write>
int write_settings_file(const WCHAR *path, Write &&write) {
    FILE *f = handheld_fopen(narrow(path).c_str(), "w");
    if (!f) return 0;
    write(f);
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    ok = std::fclose(f) == 0 && ok;
    return ok ? 1 : 0;
}
