// The handheld's basic types, as its programs use them.
#pragma once
#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using UINT = unsigned int;
using WORD = uint16_t;
using BYTE = uint8_t;
using LONG = int32_t;
using WCHAR = wchar_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using COLORREF = uint32_t;
using ATOM = uint16_t;
using HANDLE = void *;
using HWND = struct HandheldWindow *;
using HINSTANCE = struct HandheldInstance *;
using HMODULE = HINSTANCE;
using HGDIOBJ = struct HandheldGdiObject *;
using HBRUSH = HGDIOBJ;
using HICON = struct HandheldIcon *;
using HCURSOR = HICON;
using HMENU = struct HandheldMenu *;
using HDC = struct HandheldDeviceContext *;
using HBITMAP = HGDIOBJ;
using HRSRC = struct HandheldResourceEntry *;
using HGLOBAL = const void *;
using HIMAGELIST = struct HandheldImageList *;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr int MAX_PATH = 260;
// All bits set, so it differs from null: testing a handle for null does not catch this value. The
// cast from an integer to a pointer is not allowed in a constant expression, hence inline const
// instead of constexpr.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// A resource named by its number instead of a name.
inline const WCHAR *MAKEINTRESOURCE(uintptr_t id) { return reinterpret_cast<const WCHAR *>(id); }
// Null counts as a number too, since it is 0; 0xffff is the last number and 0x10000 is already
// taken as a pointer.
inline bool IS_INTRESOURCE(const WCHAR *name) { return reinterpret_cast<uintptr_t>(name) <= 0xffff; }

// A 64-bit count, also readable as its two halves.
union LARGE_INTEGER {
    // The low half comes first to match a little-endian host: a QuadPart of 0x100000002 reads as
    // LowPart 2 and HighPart 1. The sign lives in HighPart.
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    int64_t QuadPart;
};

// The halves come back unsigned, so a packed -1 reads as 0xffff until it is cast to int16_t.
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xffff); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xffff); }
// Both halves are widened to unsigned before the shift; a high word of 0x8000 or more would
// otherwise reach int's sign bit and could spread through a 64-bit result.
constexpr uintptr_t MAKELONG(WORD low, WORD high) { return static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16); }
// Red is the lowest byte: RGB(255, 128, 0) gives 0x0080ff. Each part keeps only its low 8 bits, so
// 256 becomes 0.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
