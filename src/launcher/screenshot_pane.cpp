// The screenshot pane.
#include "launcher/screenshot_pane.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "handheld/controls.h"
#include "handheld/files.h"
#include "handheld/gdi.h"
#include "launcher/catalogue.h"
#include "launcher/game_list.h"
#include "launcher/launcher.h"
#include "launcher/resources.h"

RECT screenshot_placement(int pane_width, int pane_height, int image_width, int image_height, bool deform) {
    if (deform) return {0, 0, pane_width, pane_height};
    // Shrinking both sides by one pixel at a time until both fit: the difference of
    // the sides stays that of the picture.
    int dw = image_width + 640, dh = image_height + 640;
    int over = std::max(dw - pane_width, dh - pane_height);
    if (over > 0) {
        dw -= over;
        dh -= over;
    }
    if (dw < 1 || dh < 1) {
        // A picture so long and thin that the shorter side would vanish: keep its
        // aspect instead of drawing it mirrored or not at all.
        double scale =
            std::min(static_cast<double>(pane_width) / image_width, static_cast<double>(pane_height) / image_height);
        dw = std::max(1, static_cast<int>(image_width * scale));
        dh = std::max(1, static_cast<int>(image_height * scale));
    }
    int x = (pane_width - dw) / 2, y = (pane_height - dh) / 2;
    return {x, y, x + dw, y + dh};
}

bool convert_to_rgb565(const PngImage &image, uint16_t *out) {
    if (image.bit_depth != 8 || image.colour_type != 2 || image.interlace_method != 0) return false;
    const size_t w = image.width, row = static_cast<size_t>(image.row_bytes);
    if (row < w * 3 || image.pixels.size() < row * image.height) return false;
    for (size_t y = 0; y < image.height; y++) {
        const uint8_t *src = &image.pixels[y * row];
        uint16_t *dst = out + y * w;
        for (size_t x = 0; x < w; x++, src += 3)
            dst[x] = static_cast<uint16_t>((src[0] >> 3) << 11 | (src[1] >> 2) << 5 | (src[2] >> 3));
    }
    return true;
}

namespace {

PngImage png_image;  // one record, reused for every file

struct Picture {
    HDC context;
    HBITMAP bitmap;
    HGDIOBJ previous;  // what the context held before the bitmap
    uint16_t *pixels;  // null: no picture
    int width, height;
    RECT pane;  // the pane's window rectangle when the picture was made
} picture;

HWND screenshot_window;

void release_picture() {
    if (picture.context) {
        SelectObject(picture.context, picture.previous);
        DeleteDC(picture.context);
    }
    if (picture.bitmap) DeleteObject(picture.bitmap);
    picture = {};
}

// The file to show: 0 when none opens.
FILE *open_screenshot() {
    WCHAR path[MAX_PATH];
    if (selected_index < 0 || selected_index >= CATALOGUE_SIZE) {
        if (std::swprintf(path, MAX_PATH, L"%lsscreenshots\\default.png", launcher_folder) < 0) return nullptr;
        return handheld_fopen(narrow(path).c_str(), "rb");
    }
    // A path too long for its buffer names no file rather than a shorter one.
    if (std::swprintf(path, MAX_PATH, L"%lsscreenshots\\%ls.png", launcher_folder,
                      catalogue[selected_index].short_name) >= 0)
        if (FILE *f = handheld_fopen(narrow(path).c_str(), "rb")) return f;
    if (std::swprintf(path, MAX_PATH, L"%lsscreenshots\\noshot.png", launcher_folder) < 0) return nullptr;
    return handheld_fopen(narrow(path).c_str(), "rb");
}

void paint_pane(HWND pane) {
    PAINTSTRUCT paint;
    HDC context = BeginPaint(pane, &paint);
    if (picture.pixels) {
        const int W = picture.pane.right - picture.pane.left, H = picture.pane.bottom - picture.pane.top;
        RECT to = screenshot_placement(W, H, picture.width, picture.height, launcher_settings.deform == 1);
        StretchBlt(context, to.left, to.top, to.right - to.left, to.bottom - to.top, picture.context, 0, 0,
                   picture.width, picture.height, SRCCOPY);
    }
    EndPaint(pane, &paint);
}

}  // namespace

uint16_t *create_rgb565_dib(HWND window, int width, int height) {
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info = {{sizeof(BITMAPINFOHEADER), width, height, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
    HDC window_context = GetDC(window);
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(window_context, reinterpret_cast<const BITMAPINFO *>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    if (!bitmap || !bits) {
        ReleaseDC(window, window_context);
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    picture.context = CreateCompatibleDC(window_context);
    ReleaseDC(window, window_context);
    picture.bitmap = bitmap;
    picture.previous = SelectObject(picture.context, bitmap);
    return static_cast<uint16_t *>(bits);
}

void load_screenshot() {
    HWND pane = screenshot_window;
    // The list is filled before the pane is made; the pane loads its picture itself.
    if (!pane) return;
    FILE *file = open_screenshot();
    release_picture();
    int decoded = file ? png_read_file(file, &png_image) : 0;
    if (file) std::fclose(file);
    // Only 8-bit RGB is shown; any other picture leaves the pane empty as a bad file does.
    if (decoded && png_image.bit_depth == 8 && png_image.colour_type == 2 && png_image.interlace_method == 0) {
        GetWindowRect(pane, &picture.pane);
        picture.width = static_cast<int>(png_image.width);
        picture.height = static_cast<int>(png_image.height);
        uint16_t *pixels = create_rgb565_dib(pane, picture.width, -picture.height);
        if (pixels && convert_to_rgb565(png_image, pixels)) {
            picture.pixels = pixels;
        } else {
            release_picture();
        }
    }
    png_image.pixels = {};
    InvalidateRect(pane, nullptr, TRUE);
}

INT_PTR screenshot_pane_proc(HWND pane, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            screenshot_window = pane;
            RECT r;
            GetWindowRect(pane, &r);
            MoveWindow(pane, layout_pixels(4), layout_pixels(148), r.right - r.left, r.bottom - r.top, TRUE);
            load_screenshot();
            return TRUE;
        }
        case WM_PAINT:
            paint_pane(pane);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) != layout_resource_id(CONTROL_TO_INFO) || HIWORD(wparam) != STN_CLICKED) return FALSE;
            show_detail_pane(0);
            return TRUE;
        case WM_DESTROY:
            release_picture();
            screenshot_window = nullptr;
            return FALSE;
    }
    return FALSE;
}
