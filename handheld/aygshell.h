// The shell's full-screen control.
#pragma once
#include "handheld/wintypes.h"

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// The stand-in has no task bar; it records the request (window_state.fullscreen_flags).
BOOL SHFullScreen(HWND window, DWORD state);
