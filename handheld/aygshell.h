// The shell: full screen, the dialogs' full-screen sizing and the menu bar along the
// bottom of the screen.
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

// The shell's own controls (the stand-in's are always there).
BOOL SHInitExtraControls();

// SHInitDialog: the dialog covers the screen below the task bar, and above the menu bar
// unless it has none.
constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
BOOL SHInitDialog(SHINITDLGINFO *info);
// The heights of the task bar and of the menu bar (26 pixels, 52 on a wide screen).
int shell_bar_height();

// SHCreateMenuBar with SHCMBF_HMENU: a menu resource shown as the menu bar. A popup item
// opens its menu, a command item sends WM_COMMAND to the bar's parent; a grey item
// refuses its command.
constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HMENU = 0x0010;
constexpr UINT SHCMBM_GETSUBMENU = 0x0400 + 401;
constexpr UINT SHCMBM_GETMENU = 0x0400 + 402;

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;  // the bar made
    COLORREF clrBk;
};
BOOL SHCreateMenuBar(SHMENUBARINFO *info);

// Menus
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;

HMENU LoadMenuW(HINSTANCE instance, const WCHAR *name);
BOOL DestroyMenu(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
// The item's previous state (MF_ENABLED or MF_GRAYED), 0xFFFFFFFF when there is none.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
// A command of a shown menu bar chosen as a user would: false when no bar has it;
// *refused is set when the item is grey.
bool choose_menu_command(int command, bool *refused);
