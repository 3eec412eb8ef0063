// Drawing inside the stand-in: device contexts, rectangles, frames, pictures and text
// (through SDL2_ttf). Windows and controls paint with these.
#pragma once
#include <string>

#include "handheld/gdi.h"
#include "handheld/wintypes.h"

struct HandheldGdiObject {
    enum Kind { BRUSH, BITMAP } kind;
    bool stock;
    uint16_t colour;  // a brush's
    int width, height;  // a bitmap's
    bool bottom_up;
    uint16_t *pixels;  // a bitmap's, RGB565, `width` per row
    const uint8_t *alpha;  // a picture's coverage per pixel (null: opaque)
};

struct HandheldDeviceContext {
    bool memory;
    bool allocated;  // freed by ReleaseDC
    int origin_x, origin_y;  // where the window's (0, 0) lies on the target
    RECT clip;  // in the target's pixels
    HBITMAP bitmap;  // a memory context's
};

HGDIOBJ stock_brush(uint16_t colour);
// The colour (RGB565) of a brush.
uint16_t brush_colour(HBRUSH brush);
constexpr uint16_t rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

RECT intersect(const RECT &a, const RECT &b);
// A context for a window at (x, y) of the screen that draws only inside `clip`.
HandheldDeviceContext window_context(int x, int y, const RECT &clip);

// Rectangles are in the window's coordinates.
void fill_rect(HDC dc, const RECT &r, uint16_t colour);
void frame_rect(HDC dc, const RECT &r, uint16_t colour);
void draw_line(HDC dc, int x0, int y0, int x1, int y1, uint16_t colour);
// A picture with its coverage (icons), or an opaque bitmap, at its own size.
void draw_picture(HDC dc, int x, int y, HBITMAP picture);
// Shows the screen when the last showing is a while ago (drawing that does not wait).
void present_now_and_then();

// Text in the dialog font (the handheld's "MS Shell Dlg" 8 points).
enum TextAlign { TEXT_LEFT, TEXT_CENTER, TEXT_RIGHT };
int text_width(const std::wstring &text, bool bold = false);
int text_height();
// One line, cut with "..." when too long, centred vertically in `r`.
void draw_text(HDC dc, const RECT &r, const std::wstring &text, TextAlign align, uint16_t colour,
               bool bold = false);
// Several lines, broken at line breaks and between words; returns the height used.
int draw_wrapped_text(HDC dc, const RECT &r, const std::wstring &text, TextAlign align, uint16_t colour);

// Colours of the handheld's look.
constexpr uint16_t COLOUR_WINDOW = 0xffff;
constexpr uint16_t COLOUR_TEXT = 0x0000;
constexpr uint16_t COLOUR_GREY_TEXT = rgb565(128, 128, 128);
constexpr uint16_t COLOUR_HIGHLIGHT = rgb565(0, 56, 160);
constexpr uint16_t COLOUR_HIGHLIGHT_TEXT = 0xffff;
constexpr uint16_t COLOUR_FACE = rgb565(214, 218, 226);
constexpr uint16_t COLOUR_SHADOW = rgb565(128, 128, 128);
constexpr uint16_t COLOUR_FRAME = 0x0000;
