// The renderer: backdrop, the 384 hardware sprites with shrink and chains, the fix
// layer over them; and the raster setup, which draws the screen in bands at its
// raster interrupts so that changes made in the middle of a frame show.
#include <algorithm>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#define SPRITE_ROWS_SSSE3 1
#include <tmmintrin.h>
#else
#define SPRITE_ROWS_SSSE3 0
#endif

#include "input/input.h"
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "machine/osdepend.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "neogeo/neogeo_video.h"
#include "video/palette.h"
#include "video/tiles.h"

const uint8_t full_tile_columns[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int8_t unshrunk_line_steps[17] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

constexpr int SPRITE_COUNT = 384;
constexpr int SHRINK_WORDS = 0x8000, VERTICAL_WORDS = 0x8200, HORIZONTAL_WORDS = 0x8400;
constexpr int FIX_MAP = 0x7000;
constexpr int BACKDROP_COLOUR = 4095;

// --- the zoomed tile drawer ------------------------------------------------------------

// Row r of a converted tile as 16 nibbles in drawing order, the first on top.
static inline uint64_t tile_row(const uint8_t *tile, int r) {
    uint32_t w[2];
    std::memcpy(w, tile + 8 * r, 8);
    return uint64_t(w[0]) << 32 | w[1];
}

static inline uint64_t reverse_nibbles(uint64_t p) {
    p = __builtin_bswap64(p);
    return (p & 0x0f0f0f0f0f0f0f0full) << 4 | (p >> 4 & 0x0f0f0f0f0f0f0f0full);
}

// Pen 0 keeps what is there; a select rather than a branch, as pens come in any mix.
template <bool Opaque>
static inline void put_pixel(uint16_t *d, unsigned pen, const uint16_t *pens) {
    if (Opaque) {
        *d = pens[pen];
    } else {
        const uint16_t old = *d, now = pens[pen];
        *d = pen ? now : old;
    }
}

template <bool Opaque, size_t... K>
static inline void put_full_row(uint16_t *d, uint64_t px, const uint16_t *pens, std::index_sequence<K...>) {
    (put_pixel<Opaque>(d + K, unsigned(px >> (60 - 4 * K)) & 15, pens), ...);
}

// The 16 pixels of a row, one a byte, in drawing order.
static inline void unpack_row(uint64_t px, uint8_t *out) {
    for (int j = 0; j < 16; j++) out[j] = uint8_t(px >> (60 - 4 * j) & 15);
}

// Lines first..last of the tile at (x, y); the step table picks each line's row,
// `columns` the pixels of a shrunk row.
template <bool Full, bool Opaque>
static void draw_tile_lines(void *const *rows, const uint8_t *tile, const uint16_t *pens, int flip_x, int flip_y,
                            int x, int y, int first, int last, const int8_t *steps, const uint8_t *columns,
                            int width) {
    int row = 0;
    for (int i = 0; i <= first; i++) row += steps[i];
    for (int i = first;;) {
        uint64_t px = tile_row(tile, (flip_y ? 15 - row : row) & 15);
        if (px) {
            if (flip_x) px = reverse_nibbles(px);
            uint16_t *d = static_cast<uint16_t *>(rows[y + i]) + x;
            if (Full) {
                put_full_row<Opaque>(d, px, pens, std::make_index_sequence<16>{});
            } else {
                uint8_t pixels[16];
                unpack_row(px, pixels);
                for (int k = 0; k < width; k++) put_pixel<Opaque>(d + k, pixels[columns[k]], pens);
            }
        }
        if (++i > last) break;
        row += steps[i];
    }
}

#if SPRITE_ROWS_SSSE3
// A whole row at once: its 16 pixels as bytes, the drawn ones shuffled to the
// front (`order`: the source pixel of each, 0x80 past the width, which reads as pen
// 0), their pens looked up as two byte tables, pen 0 keeping what is there. All 16
// pixels from x are written back, the kept ones unchanged.
#define VECTOR_CODE __attribute__((target("ssse3")))

// A colour code's 16 pens as a table of low bytes and one of high bytes.
struct PenBytes {
    __m128i low, high;
};
VECTOR_CODE static inline PenBytes pen_bytes(const uint16_t *pens) {
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pens));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pens + 8));
    const __m128i low_byte = _mm_set1_epi16(0xff);
    return {_mm_packus_epi16(_mm_and_si128(p0, low_byte), _mm_and_si128(p1, low_byte)),
            _mm_packus_epi16(_mm_srli_epi16(p0, 8), _mm_srli_epi16(p1, 8))};
}

// Eight pens from the low half of `pixels` over eight destination pixels, pen 0 keeping them.
VECTOR_CODE static inline __m128i blend_eight(const PenBytes &pens, __m128i pixels, __m128i destination,
                                              bool high_half) {
    const __m128i low = _mm_shuffle_epi8(pens.low, pixels), high = _mm_shuffle_epi8(pens.high, pixels);
    const __m128i keep = _mm_cmpeq_epi8(pixels, _mm_setzero_si128());
    const __m128i colours = high_half ? _mm_unpackhi_epi8(low, high) : _mm_unpacklo_epi8(low, high);
    const __m128i kept = high_half ? _mm_unpackhi_epi8(keep, keep) : _mm_unpacklo_epi8(keep, keep);
    return _mm_or_si128(_mm_and_si128(kept, destination), _mm_andnot_si128(kept, colours));
}

VECTOR_CODE static void draw_tile_lines_ssse3(void *const *rows, const uint8_t *tile, const uint16_t *pens,
                                              int flip_y, int x, int y, int first, int last, const int8_t *steps,
                                              const uint8_t *order) {
    const PenBytes pen_tables = pen_bytes(pens);
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i *>(order));
    const uint64_t low_nibbles = 0x0f0f0f0f0f0f0f0full;
    int row = 0;
    for (int i = 0; i <= first; i++) row += steps[i];
    for (int i = first;;) {
        const uint64_t px = tile_row(tile, (flip_y ? 15 - row : row) & 15);
        if (px) {
            const uint64_t pairs = __builtin_bswap64(px);  // byte k: pixels 2k and 2k + 1
            __m128i pixels = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(pairs >> 4 & low_nibbles)),
                                               _mm_cvtsi64_si128(int64_t(pairs & low_nibbles)));
            pixels = _mm_shuffle_epi8(pixels, shuffle);
            uint16_t *d = static_cast<uint16_t *>(rows[y + i]) + x;
            __m128i *d0 = reinterpret_cast<__m128i *>(d), *d1 = reinterpret_cast<__m128i *>(d + 8);
            _mm_storeu_si128(d0, blend_eight(pen_tables, pixels, _mm_loadu_si128(d0), false));
            _mm_storeu_si128(d1, blend_eight(pen_tables, pixels, _mm_loadu_si128(d1), true));
        }
        if (++i > last) break;
        row += steps[i];
    }
}

// Lines y0..y1 of an 8x8 fix tile at x, eight pixels a row at once.
VECTOR_CODE static void draw_fix_lines_ssse3(void *const *rows, const uint8_t *pixels, const uint16_t *pens, int x,
                                             int y, int y0, int y1) {
    const PenBytes pen_tables = pen_bytes(pens);
    for (int r = y0; r <= y1; r++) {
        uint64_t eight;
        std::memcpy(&eight, pixels + 8 * (r - y), 8);
        if (!eight) continue;
        __m128i *d = reinterpret_cast<__m128i *>(static_cast<uint16_t *>(rows[r]) + x);
        _mm_storeu_si128(d, blend_eight(pen_tables, _mm_cvtsi64_si128(int64_t(eight)), _mm_loadu_si128(d), false));
    }
}

int sprite_rows_vector = [] {
    __builtin_cpu_init();  // this may run before the library's own constructors
    return __builtin_cpu_supports("ssse3") ? 1 : 0;
}();
#else
int sprite_rows_vector = 0;
#endif

// The drawn columns of a tile, packed from the left; the same for every tile of a sprite.
struct DrawnColumns {
    int count;
    uint8_t column[16];    // in drawing order
    uint8_t order[2][16];  // the source pixel of each, without and with flip x; 0x80 past the count
};

// The source pixel of each drawn column, without and with flip x (15 - c is c ^ 15;
// 0x80 ^ 15 still has its top bit set, so it still reads as pen 0).
static void order_columns(DrawnColumns &c) {
    std::memset(c.order[0], 0x80, 16);
    std::memcpy(c.order[0], c.column, size_t(c.count));
    uint64_t halves[2];
    std::memcpy(halves, c.order[0], 16);
    halves[0] ^= 0x0f0f0f0f0f0f0f0full;
    halves[1] ^= 0x0f0f0f0f0f0f0f0full;
    std::memcpy(c.order[1], halves, 16);
}

static void choose_columns(DrawnColumns &c, int width, const uint8_t *column_mask) {
    c.count = 0;
    for (int j = 0; j < 16 && c.count < width; j++)
        if (width >= 16 || column_mask[j]) c.column[c.count++] = static_cast<uint8_t>(j);
    order_columns(c);
}

static const DrawnColumns every_column = [] {
    DrawnColumns c;
    choose_columns(c, 16, full_tile_columns);
    return c;
}();

static void draw_sprite_tile(void *const *rows, const TileSet *sprites, unsigned code, unsigned colour, int flip_x,
                             int flip_y, int x, int y, int lines, const int8_t *line_steps, const ClipRect &clip,
                             const DrawnColumns &columns) {
    const BoardVideoState &v = board_video;
    if (x < -15 || columns.count == 0) return;
    if (code >= unsigned(v.sprite_tile_count)) code %= unsigned(v.sprite_tile_count);
    uint32_t used = sprites->used_pens[code];
    if (!used) {
        convert_sprite_tile(int(code));
        used = sprites->used_pens[code];
    }
    if (!(used & ~1u)) return;  // nothing but pen 0
    lines = std::min(lines, 16);
    const int first = std::max(y, clip.min_y) - y, last = std::min(y + lines - 1, clip.max_y) - y;
    if (first > last) return;
    if (colour >= unsigned(sprites->colour_code_count)) colour %= unsigned(sprites->colour_code_count);
    const uint16_t *pens = sprites->colour_lookup + size_t(colour) * size_t(sprites->pens_per_colour);
    const uint8_t *tile = v.sprite_graphics + size_t(code) * 128;
#if SPRITE_ROWS_SSSE3
    if (sprite_rows_vector) {
        draw_tile_lines_ssse3(rows, tile, pens, flip_y, x, y, first, last, line_steps, columns.order[flip_x ? 1 : 0]);
        return;
    }
#endif
    const bool full = columns.count == 16, opaque = !(used & 1);
    auto draw = full ? (opaque ? draw_tile_lines<true, true> : draw_tile_lines<true, false>)
                     : (opaque ? draw_tile_lines<false, true> : draw_tile_lines<false, false>);
    draw(rows, tile, pens, flip_x, flip_y, x, y, first, last, line_steps, columns.column, columns.count);
}

static bool sprites_drawable(const TileSet *sprites) {
    return board_video.sprite_tile_count > 0 && sprites && sprites->used_pens && sprites->colour_lookup &&
           sprites->colour_code_count > 0;
}

void draw_zoomed_tile_16bit(void *const *rows, const TileSet *sprites, unsigned code, unsigned colour, int flip_x,
                            int flip_y, int x, int y, int width, int lines, const uint8_t *column_mask,
                            const int8_t *line_steps, const ClipRect *clip) {
    if (!rows || !clip || !sprites_drawable(sprites)) return;
    DrawnColumns columns;
    choose_columns(columns, width, column_mask);
    draw_sprite_tile(rows, sprites, code, colour, flip_x, flip_y, x, y, lines, line_steps, *clip, columns);
}

// --- the sprite walk -------------------------------------------------------------------

static void draw_sprites(ScreenBitmap *bitmap, const ClipRect &clip) {
    BoardVideoState &v = board_video;
    const uint16_t *vram = v.vram;
    const TileSet *sprites = machine_state.tile_sets[2];
    if (!sprites_drawable(sprites)) return;
    const unsigned animation = unsigned(raster_irq_state.auto_animation_counter);
    // Carried from sprite to sprite along a chain.
    int x = 0, w = 15, tile_count = 0, chain_y = 0, size_mode = 0, vshrink = 1, haccumulator = 0;
    for (int s = 0; s < SPRITE_COUNT; s++) {
        const unsigned vertical = vram[VERTICAL_WORDS + s], shrink = vram[SHRINK_WORDS + s];
        const int hshrink = shrink >> 8 & 15;
        if (vertical & 0x40) {
            x += w;
            if (x >= 496) x -= 512;
        } else {
            x = vram[HORIZONTAL_WORDS + s] >> 7;
            if (x >= 496) x -= 512;
            const int size = vertical & 0x3f;
            size_mode = size == 32 ? 1 : size > 32 ? 2 : 0;
            vshrink = shrink & 0xff;
            // Wrapped the same way for a whole frame and for every raster band, so
            // that a sprite's place does not depend on how the frame is cut.
            chain_y = 512 - int(vertical >> 7);
            if (chain_y > 272) chain_y -= 512;
            if (size_mode == 2 || (size_mode == 1 && vshrink == 255))
                while (chain_y < 0) chain_y += (vshrink + 1) * 2;
            tile_count = vshrink < 255 && size > 0 && size < 16 ? std::min(16, size * 256 / (vshrink + 1))
                                                                 : std::min(size, 32);
            haccumulator = 0;
        }
        if (tile_count == 0) continue;

        DrawnColumns shrunk;
        if (hshrink == 15) {
            w = 16;
        } else {
            // The accumulator runs on along the chain, so dropped columns spread evenly.
            w = 0;
            for (int j = 0; j < 16; j++) {
                haccumulator -= hshrink + 1;
                const bool drawn = haccumulator <= 0;
                if (drawn) haccumulator += 16;
                v.column_mask[j] = drawn;
                shrunk.column[w] = static_cast<uint8_t>(j);
                w += drawn;
            }
        }
        if (x >= 320) continue;
        if (hshrink != 15) {
            shrunk.count = w;
            order_columns(shrunk);
        }
        const DrawnColumns &columns = hshrink == 15 ? every_column : shrunk;

        int y = chain_y, vaccumulator = 0;
        const uint16_t *list = vram + 64 * s;
        const int wrap = (vshrink + 1) * 2;
        const bool wraps_at_248 = size_mode == 2 || (size_mode == 1 && vshrink == 255);
        for (int t = 0; t < tile_count; t++) {
            const unsigned attributes = list[2 * t + 1];
            unsigned code = list[2 * t];
            if ((attributes & 0x10) && v.tiles_above_64k) code += 0x10000;
            if ((attributes & 0x20) && v.tiles_above_128k) code += 0x20000;
            if ((attributes & 0x40) && v.tiles_above_256k) code += 0x40000;
            if (attributes & 8)
                code = (code & ~7u) | ((animation + code) & 7);
            else if (attributes & 4)
                code = (code & ~3u) | ((animation + code) & 3);

            if (wraps_at_248) {
                if (y >= 248) y -= wrap;
            } else if (size_mode == 1) {
                if (t == 16) y -= wrap;
            } else if (y > 272) {
                y -= 512;
            }

            int lines = 16;
            const int8_t *steps = unshrunk_line_steps;
            const bool visible = y + 15 >= clip.min_y && y <= clip.max_y;
            if (vshrink != 255 && !visible) {
                // Only the count of drawn rows matters: the accumulator gains 256 each time.
                const int fall = 16 * (vshrink + 1) - vaccumulator;
                lines = fall >= 0 ? fall / 256 + 1 : 0;
                vaccumulator += 256 * lines - 16 * (vshrink + 1);
            } else if (vshrink != 255) {
                // Source rows are dropped evenly; the accumulator runs on over the sprite's tiles.
                lines = 0;
                int previous = 0;
                for (int k = 0; k < 16; k++) {
                    vaccumulator -= vshrink + 1;
                    if (vaccumulator > 0) continue;
                    vaccumulator += 256;
                    v.line_steps[lines++] = static_cast<int8_t>(k - previous);
                    previous = k;
                }
                steps = v.line_steps;
            }
            if (visible && lines > 0)
                draw_sprite_tile(bitmap->rows, sprites, code, attributes >> 8, attributes & 1, attributes >> 1 & 1,
                                 x, y, lines, steps, clip, columns);
            y += lines;
        }
    }
}

// --- fix layer, backdrop and pens ------------------------------------------------------

template <size_t... K>
static inline void put_eight(uint16_t *d, const uint8_t *src, const uint16_t *pens, std::index_sequence<K...>) {
    (put_pixel<false>(d + K, src[K], pens), ...);
}

// An 8x8 tile of decoded pixels inside the area, pen 0 transparent.
static void draw_fix_tile(void *const *rows, const uint8_t *pixels, const uint16_t *pens, int x, int y,
                          const ClipRect &area) {
    const int x0 = std::max(x, area.min_x), x1 = std::min(x + 7, area.max_x);
    const int y0 = std::max(y, area.min_y), y1 = std::min(y + 7, area.max_y);
#if SPRITE_ROWS_SSSE3
    if (sprite_rows_vector && x0 == x && x1 == x + 7) {
        draw_fix_lines_ssse3(rows, pixels, pens, x, y, y0, y1);
        return;
    }
#endif
    for (int r = y0; r <= y1; r++) {
        const uint8_t *src = pixels + 8 * (r - y);
        uint64_t eight;
        std::memcpy(&eight, src, 8);
        if (!eight) continue;
        uint16_t *d = static_cast<uint16_t *>(rows[r]);
        if (x0 == x && x1 == x + 7) {
            put_eight(d + x, src, pens, std::make_index_sequence<8>{});
        } else {
            for (int c = x0; c <= x1; c++) put_pixel<false>(d + c, src[c - x], pens);
        }
    }
}

static void draw_fix_layer(ScreenBitmap *bitmap, const ClipRect &clip) {
    const TileSet *fix = machine_state.tile_sets[board_video.fix_from_board ? 1 : 0];
    if (!fix || !fix->used_pens || !fix->colour_lookup || fix->colour_code_count <= 0) return;
    const uint16_t *map = board_video.vram + FIX_MAP;
    const int top = std::max(clip.min_y / 8, 0), bottom = std::min(clip.max_y / 8, 31);
    // Tiles decoded for a turned screen go through the framework's drawer.
    const bool plain = machine_state.screen_rotation == 0 && fix->tile_width == 8 && fix->tile_height == 8;
    const ClipRect area{std::max(clip.min_x, 0), std::min(clip.max_x, bitmap->width - 1), std::max(clip.min_y, 0),
                        std::min(clip.max_y, bitmap->height - 1)};
    const int first_column = std::max(area.min_x / 8, 0), last_column = std::min(area.max_x / 8, 39);
    for (int r = top; r <= bottom; r++)
        for (int c = plain ? first_column : 0; c <= (plain ? last_column : 39); c++) {
            const unsigned f = map[32 * c + r], tile = f & 0xfff;
            if (int(tile) >= fix->tile_count || !(fix->used_pens[tile] & ~1u)) continue;
            if (!plain) {
                draw_tile_from_set(bitmap, fix, tile, f >> 12, 0, 0, 8 * c, 8 * r, &clip, TRANSPARENCY_PEN0);
                continue;
            }
            const unsigned colour = (f >> 12) % unsigned(fix->colour_code_count);
            draw_fix_tile(bitmap->rows, fix->pixels + size_t(tile) * size_t(fix->tile_pitch),
                          fix->colour_lookup + size_t(colour) * size_t(fix->pens_per_colour), 8 * c, 8 * r, area);
        }
}

// Display pens follow the colours in use; the screen is always 16 bits deep.
static void refresh_pens() {
    if (palette_state.usage_flags && palette_state.palette_mode == PALETTE_OWN_PENS) refresh_pens_own_pen_mode();
}

void refresh_used_pens(const ClipRect *) { refresh_pens(); }

void draw_screen_area(ScreenBitmap *bitmap, const ClipRect *clip) {
    if (!bitmap || !clip || !board_video.vram || !machine_state.setup) return;
    // Palette work for whole frames, tall bands and a frame's first band only.
    if (clip->max_y - clip->min_y > 8 || clip->min_y == machine_state.setup->visible_rect.min_y) {
        if (board_video.palette_bank_dirty) reload_palette_bank();
        refresh_used_pens(clip);
    }
    if (machine_state.pen_of_colour && palette_state.colour_count > BACKDROP_COLOUR)
        paint_bitmap_area(bitmap, machine_state.pen_of_colour[BACKDROP_COLOUR], clip);
    draw_sprites(bitmap, *clip);
    draw_fix_layer(bitmap, *clip);
}

void board_draw_frame(ScreenBitmap *bitmap, int) {
    if (machine_state.setup) draw_screen_area(bitmap, &machine_state.setup->visible_rect);
}

// --- raster setup ------------------------------------------------------------------------

void draw_raster_band(ScreenBitmap *bitmap, int line) {
    BoardVideoState &v = board_video;
    if (machine_state.setup) {
        const ClipRect &visible = machine_state.setup->visible_rect;
        ClipRect band = visible;
        band.min_y = line < v.next_band_line ? visible.min_y : std::max(v.next_band_line, visible.min_y);
        band.max_y = std::min(line, visible.max_y);
        if (band.max_y >= band.min_y) draw_screen_area(bitmap, &band);
    }
    v.next_band_line = line + 1;
}

void board_raster_frame_finish(ScreenBitmap *, int) {
    if (board_video.palette_bank_dirty) reload_palette_bank();
    refresh_pens();
}

static bool frame_is_drawn() { return frameskip_table[frameskip_level][frameskip_position] == 0; }

// F1 switches band drawing on and off, once per press.
static void toggle_raster_drawing_on_f1() {
    if (!input_codes || input_code_count <= KEY_F1) return;
    InputCodeState &f1 = input_codes[KEY_F1];
    const bool held = f1.kind == CODE_STANDARD_KEYBOARD && is_key_held(KEY_F1);
    if (held && !f1.pressed) raster_irq_state.raster_drawing = !raster_irq_state.raster_drawing;
    f1.pressed = held;
}

int board_line_interrupt() {
    RasterIrqState &r = raster_irq_state;
    const int line = raster_frame_line();
    if (line < 261) {
        if (!r.raster_irq_enabled) return 0;
        if (line != r.raster_irq_line && line != r.last_raster_line + r.raster_repeat_interval) return 0;
        if (r.raster_drawing && frame_is_drawn()) draw_raster_band(machine_state.screen, line - 22);
        r.last_raster_line = line;
        return 2;
    }
    toggle_raster_drawing_on_f1();
    r.last_raster_line = 1000;
    calendar_frame_tick();
    if (static_cast<unsigned>(r.raster_animation_frames) >= static_cast<unsigned>(r.auto_animation_speed)) {
        r.auto_animation_counter++;
        r.raster_animation_frames = 0;
    }
    r.raster_animation_frames++;
    if (frame_is_drawn()) draw_raster_band(machine_state.screen, 239);
    return 1;
}
