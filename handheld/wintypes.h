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
using HANDLE = void *;
using HWND = struct HandheldWindow *;
using HINSTANCE = struct HandheldInstance *;
using HMODULE = HINSTANCE;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr int MAX_PATH = 260;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
