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

TileSet *decode_tile_set(const uint8_t *data, const TileLayout *layout);
void release_tile_set(TileSet *set);
