// Text in the dialog font: "MS Shell Dlg" at 8 points is DejaVu Sans here, drawn by
// SDL2_ttf. Lines once drawn are kept, as dialogs draw the same texts again and again.
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "handheld/files.h"
#include "handheld/paint.h"
#include "handheld/winmodel.h"

// Indexed by the bold flag, as is fonts: 0 is the regular face and 1 the bold one.
static const char *const font_files[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

// One drawn line: a coverage byte for each pixel, row after row without gaps. The colour is added
// only when the line is drawn, so one entry serves all colours.
struct Line {
    int width, height;
    std::vector<uint8_t> coverage;
};

static TTF_Font *fonts[2];
static int font_scale;
static std::map<std::pair<std::wstring, bool>, Line> lines;
static std::map<std::pair<std::wstring, bool>, int> widths;

static TTF_Font *font(bool bold) {
    int scale = screen_scale();
    // A new scale makes the fonts and all kept lines and widths useless, so they go together. The
    // first call passes here too, since font_scale starts at 0.
    if (scale != font_scale) {
        for (TTF_Font *&f : fonts)
            if (f) TTF_CloseFont(f);
        fonts[0] = fonts[1] = nullptr;
        lines.clear();
        widths.clear();
        font_scale = scale;
    }
    // Without a font the callers still work: widths are 0, lines are empty and text_height falls
    // back to a fixed height.
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    if (!fonts[bold]) {
        fonts[bold] = TTF_OpenFont(font_files[bold], 10 * scale);
        static bool told;
        if (!fonts[bold] && !told) std::fprintf(stderr, "handheld: no font %s: texts are not drawn\n", font_files[bold]);
        told = true;
    }
    return fonts[bold];
}

static const Line &line_of(const std::wstring &text, bool bold) {
    auto key = std::make_pair(text, bold);
    auto found = lines.find(key);
    if (found != lines.end()) return found->second;
    // The store is emptied before the new line goes in, so the returned reference is good until a
    // later call empties it again. Callers must not hold it across other text calls.
    if (lines.size() > 4000) lines.clear();
    Line line{0, 0, {}};
    TTF_Font *f = font(bold);
    if (f && !text.empty()) {
        std::string utf8 = narrow(text.c_str());
        // White on black in shaded mode gives one byte for each pixel, from 0 for the background
        // to full ink, which serves directly as coverage.
        SDL_Surface *s = TTF_RenderUTF8_Shaded(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 255});
        if (s) {
            line.width = s->w;
            line.height = s->h;
            line.coverage.resize(static_cast<size_t>(s->w) * s->h);
            // Copied row by row because a surface's pitch may be larger than its width.
            for (int y = 0; y < s->h; y++)
                for (int x = 0; x < s->w; x++)
                    line.coverage[static_cast<size_t>(y) * s->w + x] =
                        static_cast<const uint8_t *>(s->pixels)[static_cast<size_t>(y) * s->pitch + x];
            SDL_FreeSurface(s);
        }
    } else if (f) {
        // An empty text has no width but still the height of a line.
        line.height = TTF_FontHeight(f);
    }
    return lines.emplace(key, std::move(line)).first->second;
}

// Measured without drawing: a long text is cut by measuring many of its beginnings.

int text_width(const std::wstring &text, bool bold) {
    auto key = std::make_pair(text, bold);
    auto found = widths.find(key);
    if (found != widths.end()) return found->second;
    if (widths.size() > 20000) widths.clear();
    int w = 0, h = 0;
    TTF_Font *f = font(bold);
    if (f && !text.empty()) TTF_SizeUTF8(f, narrow(text.c_str()).c_str(), &w, &h);
    return widths.emplace(key, w).first->second;
}

int text_height() {
    TTF_Font *f = font(false);
    return f ? TTF_FontHeight(f) : 12 * screen_scale();
}

static void blit_line(HDC dc, int x, int y, const Line &line, uint16_t colour, int max_width) {
    HandheldGdiObject picture{};
    picture.kind = HandheldGdiObject::BITMAP;
    // A line too wide for its space is cut at the right; with no space left nothing is drawn.
    picture.width = std::min(line.width, max_width);
    picture.height = line.height;
    if (picture.width <= 0 || picture.height <= 0) return;
    // The picture only borrows these two buffers, so they must live until draw_picture returns.
    // Each pixel has the text colour, and the coverage shapes the letters.
    std::vector<uint16_t> pixels(static_cast<size_t>(picture.width) * picture.height, colour);
    std::vector<uint8_t> alpha(pixels.size());
    for (int row = 0; row < picture.height; row++)
        std::copy_n(&line.coverage[static_cast<size_t>(row) * line.width], picture.width,
                    &alpha[static_cast<size_t>(row) * picture.width]);
    picture.pixels = pixels.data();
    picture.alpha = alpha.data();
    draw_picture(dc, x, y, &picture);
}

void draw_text(HDC dc, const RECT &r, const std::wstring &text, TextAlign align, uint16_t colour, bool bold) {
    int room = r.right - r.left;
    if (room <= 0 || text.empty()) return;
    std::wstring shown = text;
    if (text_width(shown, bold) > room) {
        // The longest beginning that fits with "..." after it.
        size_t low = 0, high = text.size();
        while (low < high) {
            // Rounding up makes low = mid advance each time, so the search ends. For ten
            // characters of which four fit, it tries 5, 2, 3 and 4 and stops at 4.
            size_t mid = (low + high + 1) / 2;
            if (text_width(text.substr(0, mid) + L"...", bold) <= room) low = mid;
            else high = mid - 1;
        }
        shown = text.substr(0, low) + L"...";
    }
    const Line &line = line_of(shown, bold);
    int x = r.left;
    if (align == TEXT_CENTER) x = r.left + (room - line.width) / 2;
    if (align == TEXT_RIGHT) x = r.right - line.width;
    // If even the dots are wider than the room, the text starts at the left edge and blit_line
    // cuts the rest.
    if (x < r.left) x = r.left;
    int y = r.top + (r.bottom - r.top - line.height) / 2;
    blit_line(dc, x, y, line, colour, r.right - x);
}

// Returns the height used. With a null context nothing is drawn, so a caller can measure first and
// draw later.
int draw_wrapped_text(HDC dc, const RECT &r, const std::wstring &text, TextAlign align, uint16_t colour) {
    int room = r.right - r.left, y = r.top, h = text_height();
    size_t at = 0;
    while (at < text.size()) {
        // A line ends at a line break ("\r\n", "\r" or "\n"), else after the longest run of
        // whole words that fits, else within a word too long for a line.
        const size_t stop = std::min(text.find_first_of(L"\r\n", at), text.size());
        size_t end = at, best = std::wstring::npos;
        // Adds a word at a time while the row still fits. With "aaa bbb ccc" and room for seven
        // characters, best goes to 3 and then 7, and the next row starts at "ccc".
        while (end <= stop) {
            size_t next = std::min(text.find(L' ', end), stop);
            if (text_width(text.substr(at, next - at)) > room) break;
            best = next;
            end = next + 1;
            if (next == stop) break;
        }
        if (best == std::wstring::npos) {
            // The search starts at one character, so a row takes at least that much and the outer
            // loop moves on even in a very narrow rectangle.
            size_t low = 1, high = stop - at;
            while (low < high) {
                size_t mid = (low + high + 1) / 2;
                if (text_width(text.substr(at, mid)) <= room) low = mid;
                else high = mid - 1;
            }
            best = at + low;
        }
        RECT row = {r.left, y, r.right, y + h};
        if (dc) draw_text(dc, row, text.substr(at, best - at), align, colour);
        y += h;
        at = best;
        // A line break is consumed once, "\r\n" counting as one, so two in a row leave an empty
        // row. After a wrapped row the spaces are skipped instead, so the next row does not start
        // with them.
        if (at == stop && at < text.size()) at += text.compare(at, 2, L"\r\n") == 0 ? 2 : 1;
        else
            while (at < text.size() && text[at] == L' ') at++;
    }
    return y - r.top;
}
