// A program's resources: its dialogs, menus, icons and bitmaps, declared as data in the
// program and registered at start (register_resources), then found by number as on
// the device (FindResourceW, LoadResource, LoadImageW, LoadMenuW).
//
// A dialog is a DLGTEMPLATE (dialog.h); a menu a MENUTEMPLATE; an icon or a bitmap a
// PictureResource, whose painter draws the picture at the size asked for (icons) or at
// its own size (bitmaps) as 32-bit ARGB, alpha 0 for the transparent parts.
#pragma once
#include <cstddef>

#include "handheld/wintypes.h"

// Macros, as on the device: a pointer made from a number is not a compile-time constant,
// so a named constant would be set at start-up, possibly after another file's static
// resource table had read it as null.
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)

struct PictureResource {
    int width, height;  // a bitmap's size; an icon's usual size
    void (*paint)(uint32_t *argb, int width, int height);
};

// A menu item: a command, a popup with items of its own, or a separator (no text).
struct MENUITEMTEMPLATE {
    int id;
    const WCHAR *text;
    const MENUITEMTEMPLATE *popup;
    int popup_count;
};

struct MENUTEMPLATE {
    const MENUITEMTEMPLATE *items;
    int count;
};

struct HandheldResourceEntry {
    const WCHAR *type;  // a number (RT_DIALOG ...) or a text
    int id;
    const void *data;  // DLGTEMPLATE, MENUTEMPLATE, PictureResource, or the bytes of a resource of a text type
    const WCHAR *name = nullptr;  // a resource named by a text in place of the number
};
using ResourceEntry = HandheldResourceEntry;

// Adds entries to the program's resources (an entry of the same type and number
// registered later is found first).
void register_resources(const ResourceEntry *table, size_t count);

HRSRC FindResourceW(HMODULE module, const WCHAR *name, const WCHAR *type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void *LockResource(HGLOBAL loaded);

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0;
constexpr UINT LR_DEFAULTSIZE = 0x0040;

// An icon (HICON) or a bitmap (HBITMAP) from the resources; null when there is none.
HANDLE LoadImageW(HINSTANCE instance, const WCHAR *name, UINT type, int width, int height, UINT flags);
// Shared: the same icon for every call, never destroyed.
HICON LoadIconW(HINSTANCE instance, const WCHAR *name);
HBITMAP LoadBitmapW(HINSTANCE instance, const WCHAR *name);
BOOL DestroyIcon(HICON icon);

// Image lists: pictures of one size, by index.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILD_NORMAL = 0x0000;

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// Index -1 adds at the end; the index of the picture, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC context, int x, int y, UINT style);
BOOL ImageList_GetIconSize(HIMAGELIST list, int *width, int *height);
