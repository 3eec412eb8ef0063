// Tile drawing, area fill and bitmap copy into 16-bit bitmaps.
#include <algorithm>
#include <cstring>

#include "machine/driver.h"
#include "platform/display.h"
#include "video/tiles.h"

// Draws tiles, fills areas and copies bitmaps into 16-bit bitmaps, with positions, flips and clips
// given as for the unrotated screen. The entry points read machine_state.screen_rotation, turn
// those values into bitmap orientation, and cut the result to the bitmap once, so the inner loops
// need no bounds tests. A tile passes from draw_tile_from_set, which picks pens and transparency,
// to draw_tile_16bit, which finds the visible part and its first source pixel, and then to
// draw_rows and one of the row routines. Source pixels are never turned here: tiles and copied
// bitmaps must already be in bitmap orientation.
static inline uint16_t *row_of(const ScreenBitmap *b, int y) { return static_cast<uint16_t *>(b->rows[y]); }

// The clip mirrored into bitmap orientation; the bitmap's own bounds are applied later.
static ClipRect orient_clip(ClipRect c, uint32_t rotation, int width, int height) {
    // The swap comes first because width and height are those of the bitmap, so both flips must
    // work on bitmap axes.
    if (rotation & ORIENT_SWAP_XY) {
        std::swap(c.min_x, c.min_y);
        std::swap(c.max_x, c.max_y);
    }
    if (rotation & ORIENT_FLIP_X) {
        // Mirroring exchanges the two ends, so both are computed before either is stored. With
        // width 256, columns 10..20 become 235..245.
        int lo = width - 1 - c.max_x, hi = width - 1 - c.min_x;
        c.min_x = lo;
        c.max_x = hi;
    }
    if (rotation & ORIENT_FLIP_Y) {
        int lo = height - 1 - c.max_y, hi = height - 1 - c.min_y;
        c.min_y = lo;
        c.max_y = hi;
    }
    return c;
}

// One row of an opaque tile; step is +1 or -1 through the source.
template <int Step>
static inline void row_opaque(uint16_t *dst, const uint8_t *src, const uint16_t *pens, int n) {
    int i = 0;
    // Eight pixels per pass, then the loop below takes the rest: n = 19 gives two passes and three
    // single pixels.
    for (; i + 8 <= n; i += 8) {
        dst[i + 0] = pens[src[Step * (i + 0)]];
        dst[i + 1] = pens[src[Step * (i + 1)]];
        dst[i + 2] = pens[src[Step * (i + 2)]];
        dst[i + 3] = pens[src[Step * (i + 3)]];
        dst[i + 4] = pens[src[Step * (i + 4)]];
        dst[i + 5] = pens[src[Step * (i + 5)]];
        dst[i + 6] = pens[src[Step * (i + 6)]];
        dst[i + 7] = pens[src[Step * (i + 7)]];
    }
    for (; i < n; i++) dst[i] = pens[src[Step * i]];
}

// One row with pen value 0 transparent; four zero source bytes are skipped as one word.
template <int Step>
static inline void row_transparent(uint16_t *dst, const uint8_t *src, const uint16_t *pens, int n) {
    int i = 0;
    if (Step == 1) {
        for (; i + 4 <= n; i += 4) {
            uint32_t word;
            // memcpy allows any alignment of src. The word is only compared with zero, so byte
            // order does not matter.
            std::memcpy(&word, src + i, 4);
            if (!word) continue;
            // A nonzero word can still contain zero bytes, so each pixel is tested again.
            for (int k = 0; k < 4; k++)
                if (uint8_t v = src[i + k]) dst[i + k] = pens[v];
        }
    } else {
        for (; i + 4 <= n; i += 4) {
            uint32_t word;
            // Reading backwards, pixels i to i + 3 lie at src[-i - 3] to src[-i], so the word
            // starts at its lowest address. For i = 4 that is src[-7] to src[-4].
            std::memcpy(&word, src - i - 3, 4);
            if (!word) continue;
            for (int k = 0; k < 4; k++)
                if (uint8_t v = src[-(i + k)]) dst[i + k] = pens[v];
        }
    }
    // The last zero to three pixels go singly, as a whole word would reach past the clipped part
    // of the row.
    for (; i < n; i++)
        if (uint8_t v = src[Step * i]) dst[i] = pens[v];
}

// Step and Transparent are template parameters, so direction and transparency are settled per
// variant and not per pixel. A negative src_row_step walks the tile upwards for a vertical flip.
template <int Step, bool Transparent>
static void draw_rows(ScreenBitmap *bitmap, const uint8_t *first_src, int src_row_step, const uint16_t *pens,
                      int x0, int n, int y0, int y1) {
    const uint8_t *src = first_src;
    for (int r = y0; r <= y1; r++, src += src_row_step) {
        uint16_t *dst = row_of(bitmap, r) + x0;
        if (Transparent)
            row_transparent<Step>(dst, src, pens, n);
        else
            row_opaque<Step>(dst, src, pens, n);
    }
}

// Clipped once per tile; the pixel loops run without bounds tests.
static void draw_tile_16bit(ScreenBitmap *bitmap, const TileSet *set, unsigned code, const uint16_t *pens, int flip_x,
                            int flip_y, long long x, long long y, const ClipRect &clip, bool transparent) {
    const int tw = set->tile_width, th = set->tile_height;
    // The sums are done in long long so that positions near the int limits cannot overflow. All
    // ends are inclusive: x = -3 with an 8 pixel tile gives columns 0..4.
    long long x0 = std::max({x, 0LL, (long long)clip.min_x});
    long long x1 = std::min({x + tw - 1, (long long)bitmap->width - 1, (long long)clip.max_x});
    long long y0 = std::max({y, 0LL, (long long)clip.min_y});
    long long y1 = std::min({y + th - 1, (long long)bitmap->height - 1, (long long)clip.max_y});
    if (x0 > x1 || y0 > y1) return;
    const uint8_t *tile = set->pixels + size_t(code) * size_t(set->tile_pitch);
    // Source column of the first visible pixel; a flipped tile counts from its right edge. For x =
    // -3 and width 8, the plain tile starts at column 3 and the flipped one at column 4, running
    // down to 0.
    long long src_col = flip_x ? x + tw - 1 - x0 : x0 - x;
    long long src_row = flip_y ? y + th - 1 - y0 : y0 - y;
    const uint8_t *first = tile + src_row * set->row_pitch + src_col;
    int row_step = flip_y ? -set->row_pitch : set->row_pitch;
    int n = int(x1 - x0 + 1);
    // Narrowing loses nothing, since the clipped values lie within the bitmap.
    int ix0 = int(x0), iy0 = int(y0), iy1 = int(y1);
    if (flip_x) {
        if (transparent)
            draw_rows<-1, true>(bitmap, first, row_step, pens, ix0, n, iy0, iy1);
        else
            draw_rows<-1, false>(bitmap, first, row_step, pens, ix0, n, iy0, iy1);
    } else {
        if (transparent)
            draw_rows<1, true>(bitmap, first, row_step, pens, ix0, n, iy0, iy1);
        else
            draw_rows<1, false>(bitmap, first, row_step, pens, ix0, n, iy0, iy1);
    }
}

void draw_tile_from_set(ScreenBitmap *bitmap, const TileSet *set, unsigned code, unsigned colour, int flip_x,
                        int flip_y, int x, int y, const ClipRect *clip, int mode) {
    if (!bitmap || !set || !set->colour_lookup || !set->pixels || set->tile_count <= 0) return;
    // Codes beyond the set wrap round: 1030 in a set of 1024 draws tile 6. This also keeps the
    // used_pens index and the pixel offset in range.
    code %= unsigned(set->tile_count);
    colour = set->colour_code_count > 0 ? colour % unsigned(set->colour_code_count) : 0;
    bool transparent = mode == TRANSPARENCY_PEN0;
    // Bit v of the mask says that pixel value v occurs in the tile. Mask 0x1 draws nothing, 0x6
    // takes the faster opaque path, and 0x5 needs the test per pixel.
    if (transparent && set->used_pens) {
        uint32_t mask = set->used_pens[code];
        if (!(mask & ~1u)) return;      // empty, or pen 0 only
        if (!(mask & 1u)) transparent = false;  // nothing to skip
    }
    const uint32_t rotation = machine_state.screen_rotation;
    const int width = bitmap->width, height = bitmap->height;
    ClipRect c = clip ? orient_clip(*clip, rotation, width, height) : ClipRect{0, width - 1, 0, height - 1};
    long long px = x, py = y;
    // Same order as in orient_clip, so that tile and clip end up in the same orientation.
    if (rotation & ORIENT_SWAP_XY) {
        std::swap(flip_x, flip_y);
        std::swap(px, py);
    }
    if (rotation & ORIENT_FLIP_X) {
        flip_x = !flip_x;
        // The mirrored left edge comes from the old right edge, hence the tile width. In a 256
        // wide bitmap an 8 wide tile at 10 moves to 238 and covers 238..245.
        px = (long long)width - set->tile_width - px;
    }
    if (rotation & ORIENT_FLIP_Y) {
        flip_y = !flip_y;
        py = (long long)height - set->tile_height - py;
    }
    const uint16_t *pens = set->colour_lookup + size_t(colour) * size_t(set->pens_per_colour);
    draw_tile_16bit(bitmap, set, code, pens, flip_x, flip_y, px, py, c, transparent);
}

void paint_bitmap_area(ScreenBitmap *bitmap, uint16_t pen, const ClipRect *clip) {
    if (!bitmap) return;
    int x0 = 0, x1 = bitmap->width - 1, y0 = 0, y1 = bitmap->height - 1;
    if (clip) {
        ClipRect c = orient_clip(*clip, machine_state.screen_rotation, bitmap->width, bitmap->height);
        // orient_clip does not limit its result, so the bitmap bounds are applied here.
        x0 = std::max(c.min_x, 0);
        x1 = std::min(c.max_x, bitmap->width - 1);
        y0 = std::max(c.min_y, 0);
        y1 = std::min(c.max_y, bitmap->height - 1);
    }
    if (x0 > x1 || y0 > y1) return;
    const size_t n = size_t(x1 - x0 + 1);
    // A pen with two equal bytes, such as 0x1212, can be written bytewise by memset.
    if ((pen & 0xff) == (pen >> 8)) {
        for (int r = y0; r <= y1; r++) std::memset(row_of(bitmap, r) + x0, pen & 0xff, n * 2);
        return;
    }
    // Other pens are filled once into the first row, which then serves as the pattern for the rows
    // below.
    uint16_t *first = row_of(bitmap, y0) + x0;
    std::fill(first, first + n, pen);
    for (int r = y0 + 1; r <= y1; r++) std::memcpy(row_of(bitmap, r) + x0, first, n * 2);
}

void copy_bitmap(ScreenBitmap *destination, const ScreenBitmap *source, int x, int y) {
    if (!destination || !source) return;
    const uint32_t rotation = machine_state.screen_rotation;
    long long px = x, py = y;
    if (rotation & ORIENT_SWAP_XY) std::swap(px, py);
    // The mirror image of the source rectangle, as for a tile, with the source width in place of
    // the tile width.
    if (rotation & ORIENT_FLIP_X) px = (long long)destination->width - px - source->width;
    if (rotation & ORIENT_FLIP_Y) py = (long long)destination->height - py - source->height;
    long long x0 = std::max(px, 0LL), x1 = std::min(px + source->width - 1, (long long)destination->width - 1);
    long long y0 = std::max(py, 0LL), y1 = std::min(py + source->height - 1, (long long)destination->height - 1);
    if (x0 > x1 || y0 > y1) return;
    const size_t n = size_t(x1 - x0 + 1);
    // The offsets undo the placement: with px = -16, x0 is 0 and copying starts at source column
    // 16. memcpy needs rows that do not overlap, so source and destination must not share pixels.
    for (long long r = y0; r <= y1; r++)
        std::memcpy(row_of(destination, int(r)) + x0, row_of(source, int(r - py)) + (x0 - px), n * 2);
}
