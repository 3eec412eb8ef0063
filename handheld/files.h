// The handheld's file system on the host: paths are written with '\' separators,
// and a name that does not exist as written is matched without regard to case.
#pragma once
#include <cstdio>
#include <string>

#include "handheld/wintypes.h"

// The host path for a handheld path: '\' becomes '/', and each part that does not
// exist as written takes the name of an entry that matches it ignoring case.
std::string host_path(const char *path);

// The C library's file calls on handheld paths.
FILE *handheld_fopen(const char *path, const char *mode);
int handheld_remove(const char *path);

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};

// Finds the file or folder a path names (no wildcards); INVALID_HANDLE_VALUE when none.
HANDLE FindFirstFileW(const WCHAR *path, WIN32_FIND_DATAW *data);
BOOL FindClose(HANDLE find);
BOOL CreateDirectoryW(const WCHAR *path, void *security);
// The running program's path with '\' separators.
DWORD GetModuleFileNameW(HMODULE module, WCHAR *buffer, DWORD size);
// Makes GetModuleFileNameW answer with this host path (tests run programs from temporary folders).
void set_module_file_name(const char *host_path);

// Text conversions between the handheld's wide strings and UTF-8.
std::string narrow(const WCHAR *text);
std::wstring widen(const char *text);
