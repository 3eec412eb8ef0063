/*
 * Translates handheld paths to host paths and wide strings to and from UTF-8, and builds a few
 * Win32 file calls on top. Calls that open, find, remove or create something pass their path
 * through host_path, the wide ones after narrow. GetModuleFileNameW goes the other way, from a
 * host path to '\' separators, and prefers the path stored by set_module_file_name.
 */
#include "handheld/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>

// stat follows symbolic links, so a link whose target is gone counts as missing.
static bool exists(const std::string &p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case, or `name` itself.
static std::string match_entry(const std::string &folder, const std::string &name) {
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return name;
    std::string found = name;
    while (dirent *e = ::readdir(dir)) {
        // When several entries differ only in case, the first one the directory lists wins.
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string host_path(const char *path) {
    std::string p(path ? path : "");
    for (char &c : p)
        if (c == '\\') c = '/';
    // A path that exists exactly as written is used unchanged, so the folder searches below are
    // only for a miss.
    if (p.empty() || exists(p)) return p;
    // Rebuild part by part, matching each missing part ignoring case.
    std::string out;
    size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    // With /docs/readme.txt on the host, \Docs\README.TXT grows from "/" to "/docs/" to
    // "/docs/readme.txt". Empty parts are dropped, so doubled separators collapse.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        if (!part.empty()) {
            std::string candidate = out + part;
            // A part that matches nothing stays as written, which lets a new file be created under
            // folders that were matched.
            if (!exists(candidate) && part != "." && part != "..")
                candidate = out + match_entry(out.empty() ? "." : out, part);
            out = candidate;
            if (j < p.size()) out += '/';
        }
        i = j + 1;
    }
    return out;
}

FILE *handheld_fopen(const char *path, const char *mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(host_path(path).c_str(), mode);
}

int handheld_remove(const char *path) { return path ? std::remove(host_path(path).c_str()) : -1; }

std::string narrow(const WCHAR *text) {
    std::string out;
    for (; text && *text; text++) {
        // Each element is taken as a whole code point; surrogate pairs are not joined.
        uint32_t c = static_cast<uint32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: 0x20ac becomes e2 82 ac.
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | ((c >> 18) & 0x07));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::wstring widen(const char *text) {
    std::wstring out;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text ? text : "");
    while (*s) {
        uint32_t c = *s++;
        int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        // Strips the length marker from the lead byte: for e2, more is 2, the mask is 0x0f and 2
        // remains.
        if (more) c &= 0x3f >> more;
        // Stops at the first byte that is not a continuation, the terminating zero included, so a
        // sequence cut short does not read past the end.
        for (; more && (*s & 0xc0) == 0x80; more--) c = (c << 6) | (*s++ & 0x3f);
        out += static_cast<wchar_t>(c);
    }
    return out;
}

struct FindHandle {
    int unused;
};

HANDLE FindFirstFileW(const WCHAR *path, WIN32_FIND_DATAW *data) {
    std::string p = host_path(narrow(path).c_str());
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    // The path must name one existing entry; nothing is listed or expanded.
    if (p.empty() || ::stat(p.c_str(), &st) != 0) return INVALID_HANDLE_VALUE;
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        data->nFileSizeLow = static_cast<DWORD>(st.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        size_t slash = p.rfind('/');
        std::wstring name = widen(slash == std::string::npos ? p.c_str() : p.c_str() + slash + 1);
        // The structure was zeroed and one element is left over, so a name cut to fit still ends
        // in zero.
        std::wcsncpy(data->cFileName, name.c_str(), MAX_PATH - 1);
    }
    // The handle carries no search state; it exists to be a distinct non-null value, and FindClose
    // must free it.
    return new FindHandle{};
}

BOOL FindClose(HANDLE find) {
    if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<FindHandle *>(find);
    return TRUE;
}

BOOL CreateDirectoryW(const WCHAR *path, void *) {
    std::string p = host_path(narrow(path).c_str());
    // An existing folder, even one written in another case, makes mkdir fail and gives FALSE.
    return ::mkdir(p.c_str(), 0777) == 0 ? TRUE : FALSE;
}

static std::string module_override;

void set_module_file_name(const char *path) { module_override = path ? path : ""; }

DWORD GetModuleFileNameW(HMODULE, WCHAR *buffer, DWORD size) {
    std::string p = module_override;
    if (p.empty()) {
        char link[4096];
        ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
        if (n < 0) return 0;
        // readlink writes no terminator; the byte kept back in its size argument leaves room for
        // this one.
        link[n] = 0;
        p = link;
    }
    for (char &c : p)
        if (c == '/') c = '\\';
    std::wstring w = widen(p.c_str());
    if (!buffer || size == 0) return 0;
    // A path that does not fit is cut: 25 characters into a buffer of 10 store 9 and a zero, and 9
    // is returned.
    DWORD n = static_cast<DWORD>(w.size() < size ? w.size() : size - 1);
    std::wmemcpy(buffer, w.c_str(), n);
    buffer[n] = 0;
    return n;
}
