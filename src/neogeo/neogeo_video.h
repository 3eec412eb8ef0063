// The board's video: video memory with its register triple, the two palette
// banks, the fix-graphics select, and the renderer of sprites and fix layer.
// The graphics viewer draws sprite tiles with draw_zoomed_tile_16bit.
#pragma once
#include <cstdint>

struct ClipRect;
struct ScreenBitmap;
struct TileSet;

struct BoardVideoState {
    uint16_t *vram;  // 65,536 words, host order
    uint16_t vram_address;
    uint16_t vram_increment;  // 0xffff steps backwards
    uint16_t *palette_banks[2];  // 4,096 words each
    int current_bank;
    uint16_t *palette;  // the current bank's words
    int palette_bank_dirty;  // the whole palette is reloaded before the next drawing
    int fix_from_board;      // 1: fix layer from tile set 1, 0: from set 0
    uint8_t *sprite_graphics;  // region 0x8a; tiles are converted in place when first drawn
    int sprite_tile_count;     // 128-byte tiles of the sprite region
    int tiles_above_64k, tiles_above_128k, tiles_above_256k;  // which tile-bank bits count
    // The sprite walk's working tables for the tile being drawn.
    uint8_t column_mask[16];  // 1: this column (in drawing order) is drawn
    int8_t line_steps[17];    // source rows before the first drawn row, then from row to row
    int next_band_line;       // first screen line of the next raster band
};
extern BoardVideoState board_video;

// Every column drawn, every row on its own line.
extern const uint8_t full_tile_columns[16];
extern const int8_t unshrunk_line_steps[17];

// Video memory and palette (neogeo_video.cpp).
void reload_palette_bank();
void convert_sprite_tile(int tile);  // only for a tile whose pen mask is still 0

// The renderer (neogeo_sprites.cpp).
extern int sprite_rows_vector;  // 1: tile rows are drawn with the host's vector instructions
void draw_screen_area(ScreenBitmap *bitmap, const ClipRect *clip);
void draw_raster_band(ScreenBitmap *bitmap, int line);
void refresh_used_pens(const ClipRect *clip);
// One 16x16 sprite tile into a 16-bit bitmap given by its row pointers: `width`
// columns (those set in column_mask, packed from x) on `lines` lines (rows chosen by
// line_steps); pen 0 is transparent; lines are clipped to the clip's top and bottom,
// columns are not (the bitmap's margin takes what sticks out): no pixel outside
// x .. x + 15 is touched. The tile number is taken modulo the sprite tile count;
// nothing is drawn for x < -15.
void draw_zoomed_tile_16bit(void *const *rows, const TileSet *sprites, unsigned code, unsigned colour, int flip_x,
                            int flip_y, int x, int y, int width, int lines, const uint8_t *column_mask,
                            const int8_t *line_steps, const ClipRect *clip);
