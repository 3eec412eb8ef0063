/*
 * Keeps the program's resource tables in one list and turns the pictures in them into bitmaps,
 * icons and image lists. register_resources has to run before a lookup can find anything;
 * FindResourceW then searches the list, and the image loaders let the found resource's painter
 * fill a 32-bit buffer, which make_picture converts to RGB565 with optional coverage. An icon owns
 * the bitmap made for it, and an image list owns copies scaled to its own size, so either can be
 * destroyed without touching the other.
 */
#include "handheld/resource.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

#include "handheld/controls_internal.h"
#include "handheld/paint.h"

static std::vector<HandheldResourceEntry> resources;

// Entries are copied but the pointers in them are not, so names, types and data must live as long
// as the list. Growing the list may move the entries, which invalidates an HRSRC taken earlier.
void register_resources(const ResourceEntry *table, size_t count) {
    for (size_t i = 0; i < count; i++) resources.push_back(table[i]);
}

// Numbers are compared as numbers, texts as texts.
static bool same_name(const WCHAR *a, const WCHAR *b) {
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return std::wcscmp(a, b) == 0;
}

HRSRC FindResourceW(HMODULE, const WCHAR *name, const WCHAR *type) {
    // The search runs from the last entry back, so a later registration replaces an earlier one of
    // the same type and name. An entry without a text name is known by its number.
    for (auto it = resources.rbegin(); it != resources.rend(); ++it) {
        const WCHAR *its_name = it->name ? it->name : MAKEINTRESOURCE(static_cast<uintptr_t>(it->id));
        if (same_name(it->type, type) && same_name(its_name, name)) return &*it;
    }
    return nullptr;
}

// Nothing is loaded or copied: the handle is the resource's data pointer itself, and LockResource
// hands the same pointer back.
HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource ? resource->data : nullptr; }
const void *LockResource(HGLOBAL loaded) { return loaded; }

struct HandheldIcon {
    HBITMAP picture;
};

// A picture's pixels as an RGB565 bitmap with its coverage.
static HBITMAP make_picture(const PictureResource *p, int width, int height, bool with_alpha) {
    // Sizes from 1 to 1024 are accepted on each side; anything else gives null before memory is
    // taken.
    if (!p || !p->paint || width <= 0 || height <= 0 || width > 1024 || height > 1024) return nullptr;
    // The buffer starts as zeros, so whatever the painter leaves untouched has alpha 0 and counts
    // as transparent in an icon.
    std::vector<uint32_t> argb(static_cast<size_t>(width) * height, 0);
    p->paint(argb.data(), width, height);
    auto *b = new HandheldGdiObject{};
    b->kind = HandheldGdiObject::BITMAP;
    b->width = width;
    b->height = height;
    b->pixels = new uint16_t[argb.size()];
    uint8_t *alpha = with_alpha ? new uint8_t[argb.size()] : nullptr;
    for (size_t i = 0; i < argb.size(); i++) {
        // The top byte becomes coverage and the rest colour: 0x80FF0000 gives pure red in RGB565
        // with coverage 0x80.
        uint32_t c = argb[i];
        b->pixels[i] = rgb565((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
        if (alpha) alpha[i] = static_cast<uint8_t>(c >> 24);
    }
    b->alpha = alpha;
    return b;
}

static const PictureResource *picture(const WCHAR *name, const WCHAR *type) {
    HRSRC r = FindResourceW(nullptr, name, type);
    return r ? static_cast<const PictureResource *>(r->data) : nullptr;
}

HANDLE LoadImageW(HINSTANCE, const WCHAR *name, UINT type, int width, int height, UINT) {
    if (type == IMAGE_BITMAP) {
        const PictureResource *p = picture(name, RT_BITMAP);
        // A bitmap comes at the size its resource states; the width and height passed in count for
        // icons alone.
        return p ? make_picture(p, p->width, p->height, false) : nullptr;
    }
    if (type != IMAGE_ICON) return nullptr;
    const PictureResource *p = picture(name, RT_ICON);
    if (!p) return nullptr;
    // A width or height of zero or less stands for the icon's usual size, each side on its own.
    HBITMAP b = make_picture(p, width > 0 ? width : p->width, height > 0 ? height : p->height, true);
    return b ? new HandheldIcon{b} : nullptr;
}

// A shared icon, kept for the program's life as the device keeps it.
HICON LoadIconW(HINSTANCE instance, const WCHAR *name) {
    static auto *shared = new std::vector<std::pair<const PictureResource *, HICON>>;  // outlives the exit
    const PictureResource *p = picture(name, RT_ICON);
    // Icons are shared by resource, not by name, so a later registration under the same name gets
    // an icon of its own. A failed load is not stored and is tried again at the next call.
    for (auto &[picture_of, icon] : *shared)
        if (picture_of == p) return icon;
    HICON icon = static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, 0));
    if (icon) shared->push_back({p, icon});
    return icon;
}

HBITMAP LoadBitmapW(HINSTANCE instance, const WCHAR *name) {
    return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

BOOL DestroyIcon(HICON icon) {
    if (!icon) return FALSE;
    // The picture goes with its icon. An icon from LoadIconW must not come here, because the
    // shared list would go on handing out its pointer.
    DeleteObject(icon->picture);
    delete icon;
    return TRUE;
}

struct HandheldImageList {
    int width, height;
    std::vector<HBITMAP> pictures;  // copies, at the list's size
};

HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
    return new HandheldImageList{width, height, {}};
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!list) return FALSE;
    for (HBITMAP b : list->pictures) DeleteObject(b);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? static_cast<int>(list->pictures.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int *width, int *height) {
    if (!list) return FALSE;
    if (width) *width = list->width;
    if (height) *height = list->height;
    return TRUE;
}

// A copy of a picture at the list's size (nearest pixel).
static HBITMAP fitted(const HandheldImageList *list, HBITMAP from) {
    auto *b = new HandheldGdiObject{};
    b->kind = HandheldGdiObject::BITMAP;
    b->width = list->width;
    b->height = list->height;
    size_t n = static_cast<size_t>(b->width) * b->height;
    b->pixels = new uint16_t[n];
    uint8_t *alpha = from->alpha ? new uint8_t[n] : nullptr;
    for (int y = 0; y < b->height; y++)
        for (int x = 0; x < b->width; x++) {
            // Integer scaling picks the source pixel: from 32 wide to 16 wide, x = 5 reads column
            // 5 * 32 / 16 = 10. The result stays below the source size because x and y stay below
            // the list's.
            size_t s = static_cast<size_t>(y * from->height / b->height) * from->width + x * from->width / b->width;
            b->pixels[static_cast<size_t>(y) * b->width + x] = from->pixels[s];
            if (alpha) alpha[static_cast<size_t>(y) * b->width + x] = from->alpha[s];
        }
    b->alpha = alpha;
    return b;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    if (!list || !icon || !icon->picture) return -1;
    // The list keeps a scaled copy, so the caller still owns the icon and may destroy it
    // afterwards.
    HBITMAP copy = fitted(list, icon->picture);
    if (index == -1) {
        list->pictures.push_back(copy);
        return static_cast<int>(list->pictures.size()) - 1;
    }
    if (index < 0 || index >= static_cast<int>(list->pictures.size())) {
        // The copy was made before the index was checked, so a bad index has to release it here.
        DeleteObject(copy);
        return -1;
    }
    DeleteObject(list->pictures[index]);
    list->pictures[index] = copy;
    return index;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    if (!list || !image || image->kind != HandheldGdiObject::BITMAP || !image->pixels) return -1;
    // The whole bitmap becomes one picture, fitted to the list's size; the mask argument is not
    // used.
    list->pictures.push_back(fitted(list, image));
    return static_cast<int>(list->pictures.size()) - 1;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC context, int x, int y, UINT) {
    if (!list || index < 0 || index >= static_cast<int>(list->pictures.size())) return FALSE;
    draw_picture(context, x, y, list->pictures[index]);
    return TRUE;
}

// The icon stays the owner: the returned bitmap is valid only until DestroyIcon.
HBITMAP icon_picture(HICON icon) { return icon ? icon->picture : nullptr; }
