// video/: tile decoding and drawing, the palette, the PNG writer and snapshots.
// Tile decoding and drawing.
#pragma once
#include <cstdint>

struct ScreenBitmap;

// Inclusive rectangle.
struct ClipRect {
    int min_x, max_x, min_y, max_y;
};

// A value with bit 31 set stands for a fraction of the region it is decoded from.
constexpr uint32_t region_fraction(uint32_t numerator, uint32_t denominator, uint32_t offset = 0) {
    return 0x80000000u | (numerator << 27) | (denominator << 23) | offset;
}

struct TileLayout {
    uint16_t tile_width, tile_height;
    uint32_t tile_count;
    uint16_t bitplanes;
    uint32_t plane_bit[8];
    uint32_t column_bit[64];
    uint32_t row_bit[64];
    uint32_t tile_stride_bits;
};

constexpr uint32_t TILE_LIST_END = 0xffffffffu;

struct TileDecodeEntry {
    uint32_t region_kind;  // below 32: a region slot
    uint32_t start_offset;
    const TileLayout *layout;
    uint32_t first_colour;
    uint32_t colour_code_count;
};

struct TileSet {
    int tile_width, tile_height;
    int tile_count;
    int pens_per_colour;
    uint16_t *colour_lookup;
    int colour_code_count;
    uint32_t *used_pens;
    uint8_t *pixels;
    int row_pitch;
    int tile_pitch;
};

// Decodes every tile of the layout (fractions already resolved) in the orientation of
// machine_state.screen_rotation; null when memory runs out or the layout is out of limits.
TileSet *decode_tile_set(const uint8_t *data, const TileLayout *layout);
// Decodes one tile and its pen mask into a set made for the layout.
void decode_tile(TileSet *set, int tile, const uint8_t *data, const TileLayout *layout);
void release_tile_set(TileSet *set);

// Transparency modes of draw_tile_from_set.
enum : int {
    TRANSPARENCY_NONE = 0,
    TRANSPARENCY_PEN0 = 1,  // decoded value 0 leaves the destination unchanged
};

// Coordinates are in the machine's orientation; machine_state.screen_rotation is applied.
void draw_tile_from_set(ScreenBitmap *bitmap, const TileSet *set, unsigned code, unsigned colour, int flip_x,
                        int flip_y, int x, int y, const ClipRect *clip, int mode);
void paint_bitmap_area(ScreenBitmap *bitmap, uint16_t pen, const ClipRect *clip);
void copy_bitmap(ScreenBitmap *destination, const ScreenBitmap *source, int x, int y);
