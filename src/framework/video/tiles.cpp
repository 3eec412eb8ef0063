// Tile decoding: bit-plane graphics into one byte per pixel plus a pen mask per tile.
#include <cstdlib>

#include "machine/driver.h"
#include "video/tiles.h"

// Unpacks tiles stored as bit planes into one byte per pixel and records which pen values each
// tile uses. decode_tile_set sizes and allocates the set, computes the bit offset of each pixel
// once, and decodes tile after tile with that table; decode_tile does the same for one tile of an
// existing set. Bits are numbered from the top of each byte, so bit 0 is 0x80. A swapped screen is
// handled here by transposing the pixels, which leaves only flips for drawing.
static inline unsigned bit_at(const uint8_t *data, uint64_t bit) {
    return (data[bit >> 3] >> (7 - (bit & 7))) & 1u;
}

// Bit offset of every output pixel within a tile, row by row; swapped output is the
// transpose: row y, column x reads source row x, column y.
static void pixel_offsets(const TileSet *set, const TileLayout *layout, uint64_t *offsets) {
    const bool swap = machine_state.screen_rotation & ORIENT_SWAP_XY;
    for (int y = 0; y < set->tile_height; y++)
        for (int x = 0; x < set->tile_width; x++)
            *offsets++ = swap ? uint64_t(layout->row_bit[x]) + layout->column_bit[y]
                              : uint64_t(layout->row_bit[y]) + layout->column_bit[x];
}

static void decode_with_offsets(TileSet *set, int tile, const uint8_t *data, const TileLayout *layout,
                                const uint64_t *offsets) {
    const int planes = layout->bitplanes;
    uint64_t plane_at[8];
    // Computed in 64 bits, as bit positions in large graphics data can exceed 32 bits.
    const uint64_t base = uint64_t(uint32_t(tile)) * layout->tile_stride_bits;
    for (int k = 0; k < planes; k++) plane_at[k] = base + layout->plane_bit[k];
    uint8_t *out = set->pixels + size_t(tile) * size_t(set->tile_pitch);
    uint32_t mask = 0;
    for (int i = 0; i < set->tile_pitch; i++) {
        unsigned v = 0;
        // The first plane gives the highest bit: plane bits 1, 0, 1 make pen value 5.
        for (int k = 0; k < planes; k++) v = (v << 1) | bit_at(data, plane_at[k] + offsets[i]);
        out[i] = static_cast<uint8_t>(v);
        // The mask has room for values 0 to 31, and shifting by 32 or more would be undefined.
        if (v < 32) mask |= 1u << v;
    }
    // Drawing skips tiles or transparency tests by this mask, so it must be renewed whenever the
    // pixels are.
    if (set->used_pens) set->used_pens[tile] = mask;
}

void decode_tile(TileSet *set, int tile, const uint8_t *data, const TileLayout *layout) {
    uint64_t offsets[64 * 64];
    pixel_offsets(set, layout, offsets);
    decode_with_offsets(set, tile, data, layout, offsets);
}

TileSet *decode_tile_set(const uint8_t *data, const TileLayout *layout) {
    // The fixed-size offset tables bound every layout.
    if (layout->tile_width > 64 || layout->tile_height > 64 || layout->bitplanes > 8 ||
        layout->tile_count > 0x7fffffffu)
        return nullptr;
    // The zeroed structure has null pointers, so release_tile_set can also free a set that is only
    // half built.
    TileSet *set = static_cast<TileSet *>(std::calloc(1, sizeof(TileSet)));
    if (!set) return nullptr;
    const bool swap = machine_state.screen_rotation & ORIENT_SWAP_XY;
    // The set has the transposed size, and the drawing code takes these as bitmap axes.
    set->tile_width = swap ? layout->tile_height : layout->tile_width;
    set->tile_height = swap ? layout->tile_width : layout->tile_height;
    set->tile_count = static_cast<int>(layout->tile_count);
    set->pens_per_colour = 1 << layout->bitplanes;
    set->row_pitch = set->tile_width;
    set->tile_pitch = set->tile_width * set->tile_height;
    size_t bytes = size_t(set->tile_count) * size_t(set->tile_pitch);
    set->pixels = static_cast<uint8_t *>(std::malloc(bytes ? bytes : 1));
    if (!set->pixels) {
        std::free(set);
        return nullptr;
    }
    // Without the masks drawing simply tests every pixel.
    if (set->pens_per_colour <= 32)
        set->used_pens = static_cast<uint32_t *>(std::calloc(size_t(set->tile_count) + 1, sizeof(uint32_t)));
    // Missing data is accepted only for a set without tiles.
    if (set->tile_count && !data) {
        release_tile_set(set);
        return nullptr;
    }
    uint64_t offsets[64 * 64];
    // The offsets are relative to a tile's start, so one table serves the whole set.
    pixel_offsets(set, layout, offsets);
    for (int t = 0; t < set->tile_count; t++) decode_with_offsets(set, t, data, layout, offsets);
    return set;
}

void release_tile_set(TileSet *set) {
    if (!set) return;
    std::free(set->pixels);
    std::free(set->used_pens);
    std::free(set);
}
