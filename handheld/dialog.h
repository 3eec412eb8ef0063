// Dialogs: windows made from a template, with a dialog procedure, modal or modeless.
//
// A program declares each dialog as resource data (resource.h): a DLGTEMPLATE naming
// its style, caption, size in dialog units, font and its controls, each control a
// DLGITEMTEMPLATE with its class (controls.h), text, id, style and rectangle in dialog
// units. A static picture names its bitmap by number as its text
// (MAKEINTRESOURCE(1002) with SS_BITMAP). For example:
//
//     static const DLGITEMTEMPLATE about_items[] = {
//         {WC_STATIC, L"Version 0.5WIP", 2077, WS_VISIBLE | SS_RIGHT, 4, 70, 136, 10},
//         {WC_BUTTON, L"Close", 2076, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 47, 100, 50, 14},
//     };
//     static const DLGTEMPLATE about = {DS_CENTER | WS_POPUP | WS_BORDER, L"", 0, 0, 144, 118,
//                                       L"MS Shell Dlg", 8, about_items, 2};
//     // and in the program's resource table: {RT_DIALOG, 200, &about}
//
// A dialog unit is a quarter of the font's average width and an eighth of its height:
// 1.5 x 1.625 pixels on a screen narrower than 480 pixels, twice that on a wider one.
//
// The dialog procedure gets WM_INITDIALOG (lParam = the parameter given at creation)
// once every control exists, WM_COMMAND from its buttons, pictures and lists, WM_NOTIFY
// from its list views and tabs, and the keys while it or a control that does not use
// them has the focus. It returns TRUE for a message it handled. A modal dialog runs in a
// loop of its own until EndDialog; loops nest (a modal dialog may open another one). Its
// owner takes no input meanwhile.
#pragma once
#include "handheld/wintypes.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CONTROL = 0x0400;

struct DLGITEMTEMPLATE {
    const WCHAR *class_name;
    const WCHAR *text;  // or a bitmap's number (MAKEINTRESOURCE) for a picture
    int id;
    DWORD style;
    short x, y, cx, cy;  // dialog units
};

struct DLGTEMPLATE {
    DWORD style;  // WS_CHILD for a pane inside another dialog
    const WCHAR *caption;
    short x, y, cx, cy;  // dialog units
    const WCHAR *font;
    WORD point_size;
    const DLGITEMTEMPLATE *items;
    int item_count;
};

// Modal: the value given to EndDialog, -1 when the dialog cannot be made.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE *dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE instance, const WCHAR *name, HWND owner, DLGPROC proc, LPARAM param);
// Modeless (a child pane when the template has WS_CHILD): the dialog's window.
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE *dialog, HWND parent, DLGPROC proc,
                                LPARAM param);
HWND CreateDialogParamW(HINSTANCE instance, const WCHAR *name, HWND parent, DLGPROC proc, LPARAM param);
// A modal dialog's loop ends with this result; a modeless dialog is hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Dialog units to pixels.
BOOL MapDialogRect(HWND dialog, RECT *rect);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
