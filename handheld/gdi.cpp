/*
 * Draws into 16-bit RGB565 pixels in software, on the screen or in a bitmap. A device context
 * carries an origin, a clip and, for a memory context, the selected bitmap; surface_of turns it
 * into a pixel buffer, target_rect cuts a rectangle down to what may be written, and pixel_at
 * finds the address. FillRect and the blits also set handheld_screen.changed when the target is a
 * window; the lower-case drawing helpers leave that to their caller.
 */
#include "handheld/gdi.h"

#include <time.h>

#include <algorithm>
#include <cstring>

#include "handheld/device.h"
#include "handheld/paint.h"
#include "handheld/winmodel.h"

// White only for 0xffff; other colours get the black brush. Both are static objects, and their
// stock flag makes DeleteObject refuse them.
HGDIOBJ stock_brush(uint16_t colour) {
    static HandheldGdiObject white{HandheldGdiObject::BRUSH, true, 0xffff, 0, 0, false, nullptr, nullptr};
    static HandheldGdiObject black{HandheldGdiObject::BRUSH, true, 0x0000, 0, 0, false, nullptr, nullptr};
    return colour == 0xffff ? &white : &black;
}

uint16_t brush_colour(HBRUSH brush) { return brush && brush->kind == HandheldGdiObject::BRUSH ? brush->colour : 0; }

HBRUSH CreateSolidBrush(COLORREF c) {
    auto *b = new HandheldGdiObject{};
    b->kind = HandheldGdiObject::BRUSH;
    // A COLORREF keeps red in its low byte: 0x0000FF passes red 255, green 0, blue 0.
    b->colour = rgb565(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    return b;
}

// Right and bottom edges are exclusive. Rectangles that do not meet collapse to zero size instead
// of a negative one: x ranges 0-10 and 20-30 give left 20 and right 10, raised to 20, so drawing
// loops run zero times.
RECT intersect(const RECT &a, const RECT &b) {
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

HandheldDeviceContext window_context(int x, int y, const RECT &clip) {
    HandheldDeviceContext dc{};
    dc.origin_x = x;
    dc.origin_y = y;
    dc.clip = clip;
    return dc;
}

HDC GetDC(HWND window) {
    handheld_start();
    RECT screen = {0, 0, handheld_screen.width, handheld_screen.height};
    RECT r = window ? screen_rect(window) : screen;
    // Only the clip is cut, by the screen and then by each parent; the origin stays at the
    // window's own corner, so coordinates do not shift for a window partly out of view.
    RECT clip = intersect(r, screen);
    if (local_window(window))
        for (HandheldWindow *p = local_window(window)->parent; p; p = p->parent) clip = intersect(clip, screen_rect(p));
    auto *dc = new HandheldDeviceContext(window_context(r.left, r.top, clip));
    dc->allocated = true;
    return dc;
}

int ReleaseDC(HWND, HDC context) {
    if (!context || !context->allocated || context->memory) return 0;
    delete context;
    return 1;
}

// The new context has an empty clip and no pixels, so drawing does nothing until SelectObject
// gives it a bitmap.
HDC CreateCompatibleDC(HDC) {
    auto *dc = new HandheldDeviceContext{};
    dc->memory = true;
    dc->allocated = true;
    return dc;
}

BOOL DeleteDC(HDC context) {
    if (!context || !context->allocated) return FALSE;
    delete context;
    return TRUE;
}

static void set_bitmap_clip(HDC dc) {
    dc->clip = dc->bitmap ? RECT{0, 0, dc->bitmap->width, dc->bitmap->height} : RECT{};
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ object) {
    if (!context || !object) return nullptr;
    if (object->kind != HandheldGdiObject::BITMAP || !context->memory) return nullptr;
    // Null means failure, so the first selection, with no earlier bitmap to return, answers with
    // the object itself.
    HGDIOBJ previous = context->bitmap ? context->bitmap : object;
    context->bitmap = object;
    set_bitmap_clip(context);
    return previous;
}

// Also frees the pixels handed out by CreateDIBSection. A context still holding the bitmap keeps
// its pointer, so delete the context or select another bitmap first.
BOOL DeleteObject(HGDIOBJ object) {
    if (!object || object->stock) return FALSE;
    delete[] object->pixels;
    delete[] object->alpha;
    delete object;
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO *info, UINT, void **bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 16 || h.biCompression != BI_BITFIELDS) return nullptr;
    uint32_t masks[3];
    // bmiColors is declared with one entry but three 32-bit masks are read, so the caller's block
    // must run 8 bytes past BITMAPINFO.
    std::memcpy(masks, info->bmiColors, sizeof masks);
    if (masks[0] != 0xF800 || masks[1] != 0x07E0 || masks[2] != 0x001F) return nullptr;
    // Widened before the negation, since the lowest 32-bit height has no positive counterpart.
    int64_t w = h.biWidth, hh = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (w <= 0 || hh <= 0 || w > 8192 || hh > 8192) return nullptr;
    auto *b = new HandheldGdiObject{};
    b->kind = HandheldGdiObject::BITMAP;
    b->width = static_cast<int>(w);
    b->height = static_cast<int>(hh);
    b->bottom_up = h.biHeight > 0;
    b->pixels = new uint16_t[static_cast<size_t>(w * hh)]();
    if (bits) *bits = b->pixels;
    return b;
}

// ---- where a context's pixels are

struct Surface {
    uint16_t *pixels;
    // The pitch counts pixels, not bytes.
    int pitch, width, height;
    bool bottom_up;
    const uint8_t *alpha;
};

static Surface surface_of(HDC dc) {
    if (dc->memory) {
        HBITMAP b = dc->bitmap;
        if (!b || !b->pixels) return {};
        return {b->pixels, b->width, b->width, b->height, b->bottom_up, b->alpha};
    }
    handheld_start();
    const HandheldScreen &s = handheld_screen;
    return {s.pixels, s.pitch, s.width, s.height, false, nullptr};
}

// Needs x and y inside the surface. In a bottom-up bitmap of height 10, y 0 is stored row 9.
static uint16_t *pixel_at(const Surface &s, int x, int y) {
    int row = s.bottom_up ? s.height - 1 - y : y;
    return s.pixels + static_cast<size_t>(row) * s.pitch + x;
}

// The rectangle (in window coordinates) as target pixels inside the clip.
static RECT target_rect(HDC dc, const Surface &s, const RECT &r) {
    RECT t = {r.left + dc->origin_x, r.top + dc->origin_y, r.right + dc->origin_x, r.bottom + dc->origin_y};
    // pixel_at checks nothing, so the surface's own bounds are applied even where the clip is
    // larger.
    return intersect(intersect(t, dc->clip), RECT{0, 0, s.width, s.height});
}

void fill_rect(HDC dc, const RECT &r, uint16_t colour) {
    if (!dc) return;
    Surface s = surface_of(dc);
    if (!s.pixels) return;
    RECT t = target_rect(dc, s, r);
    for (int y = t.top; y < t.bottom; y++) std::fill(pixel_at(s, t.left, y), pixel_at(s, t.left, y) + (t.right - t.left), colour);
}

void frame_rect(HDC dc, const RECT &r, uint16_t colour) {
    fill_rect(dc, {r.left, r.top, r.right, r.top + 1}, colour);
    fill_rect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fill_rect(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
    fill_rect(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

// Bresenham's line with both ends drawn; dy is kept negative so that one error term serves both
// axes. From (0,0) to (3,1) err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
void draw_line(HDC dc, int x0, int y0, int x1, int y1, uint16_t colour) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    // Bounds the work for far-off end points: a line stops after 10000 pixels, clipped ones
    // included.
    for (int n = 0; n < 10000; n++) {
        fill_rect(dc, {x0, y0, x0 + 1, y0 + 1}, colour);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

static uint16_t blend(uint16_t under, uint16_t over, int alpha) {
    if (alpha >= 255) return over;
    if (alpha <= 0) return under;
    // Each channel is mixed at its own width and rounded down: red 31 over 0 at alpha 128 gives
    // 3968 / 255 = 15.
    int r = ((over >> 11) * alpha + (under >> 11) * (255 - alpha)) / 255;
    int g = (((over >> 5) & 0x3f) * alpha + ((under >> 5) & 0x3f) * (255 - alpha)) / 255;
    int b = ((over & 0x1f) * alpha + (under & 0x1f) * (255 - alpha)) / 255;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

void draw_picture(HDC dc, int x, int y, HBITMAP picture) {
    if (!dc || !picture || !picture->pixels) return;
    Surface s = surface_of(dc);
    if (!s.pixels) return;
    RECT t = target_rect(dc, s, {x, y, x + picture->width, y + picture->height});
    for (int ty = t.top; ty < t.bottom; ty++) {
        int py = ty - y - dc->origin_y;
        for (int tx = t.left; tx < t.right; tx++) {
            int px = tx - x - dc->origin_x;
            size_t at = static_cast<size_t>(py) * picture->width + px;
            uint16_t *p = pixel_at(s, tx, ty);
            *p = picture->alpha ? blend(*p, picture->pixels[at], picture->alpha[at]) : picture->pixels[at];
        }
    }
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop) {
    if (!target || !source || rop != SRCCOPY || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return FALSE;
    Surface d = surface_of(target), s = surface_of(source);
    if (!d.pixels || !s.pixels) return FALSE;
    RECT t = target_rect(target, d, {x, y, x + width, y + height});
    for (int ty = t.top; ty < t.bottom; ty++) {
        // Nearest source pixel, rounded down: 2 columns stretched to 4 are read as 0, 0, 1, 1. The
        // product is taken in 64 bits so large sizes cannot overflow it. Positions outside the
        // source are skipped and leave the target pixel as it was.
        int64_t row = sy + static_cast<int64_t>(ty - y - target->origin_y) * sh / height;
        if (row < 0 || row >= s.height) continue;
        for (int tx = t.left; tx < t.right; tx++) {
            int64_t col = sx + static_cast<int64_t>(tx - x - target->origin_x) * sw / width;
            if (col < 0 || col >= s.width) continue;
            *pixel_at(d, tx, ty) = *pixel_at(s, static_cast<int>(col), static_cast<int>(row));
        }
    }
    if (!target->memory) handheld_screen.changed = 1;
    return TRUE;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return StretchBlt(target, x, y, width, height, source, sx, sy, width, height, rop);
}

int FillRect(HDC context, const RECT *rect, HBRUSH brush) {
    if (!context || !rect) return 0;
    fill_rect(context, *rect, brush_colour(brush));
    if (!context->memory) handheld_screen.changed = 1;
    return 1;
}

void present_now_and_then() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    static int64_t last;
    int64_t now = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    // A call within 15 ms of the last presentation is dropped, not postponed, so the final change
    // of a burst needs a later call to appear.
    if (now - last < 15) return;
    last = now;
    handheld_present();
}
