// Video memory as the 68000 sees it, the palette banks and their colours, and the
// in-place conversion of sprite tiles into packed pixels.
#include "neogeo/neogeo_video.h"

#include <cstdlib>
#include <cstring>

#include "machine/driver.h"
#include "neogeo/neogeo_board.h"
#include "rom/romload.h"
#include "video/palette.h"

// Serves the processor's accesses to video memory and the palette from one shared state. Video
// memory is reached either through an address, increment and data port or through a directly
// mapped window. A colour write goes to the current bank and on to the host palette, while a bank
// switch only marks the palette for reload_palette_bank. The handlers use the buffers without a
// null test, so board_video_open must have succeeded first.
BoardVideoState board_video;

constexpr int VRAM_WORDS = 0x10000;
constexpr int PALETTE_WORDS = 4096;
constexpr int SPRITE_TILE_BYTES = 128;

// v.palette is an alias of one bank, so it is cleared but not freed. The frees accept null, which
// lets a partly failed open come here too.
static void release_video_buffers() {
    BoardVideoState &v = board_video;
    std::free(v.palette_banks[0]);
    std::free(v.palette_banks[1]);
    std::free(v.vram);
    v.palette_banks[0] = v.palette_banks[1] = v.palette = v.vram = nullptr;
    release_work_ram();
}

int board_video_open() {
    BoardVideoState &v = board_video;
    v.sprite_graphics = region_base_of(REGION_GFX2);
    // The division drops a partial tile at the end. A region of 0x800000 bytes holds 65,536 tiles,
    // which is not above 64K, so all three flags stay 0.
    v.sprite_tile_count = v.sprite_graphics ? static_cast<int>(region_size_of(REGION_GFX2) / SPRITE_TILE_BYTES) : 0;
    v.tiles_above_64k = v.sprite_tile_count > 0x10000;
    v.tiles_above_128k = v.sprite_tile_count > 0x20000;
    v.tiles_above_256k = v.sprite_tile_count > 0x40000;

    bool ok = true;
    if (TileSet *sprites = machine_state.tile_sets[2]) {
        // Each tile's pen mask stays 0 until the tile is converted.
        std::free(sprites->used_pens);
        sprites->tile_count = v.sprite_tile_count;
        // At least one entry is requested, because calloc of nothing may return null and an empty
        // sprite region would then look like a failed allocation.
        sprites->used_pens =
            static_cast<uint32_t *>(std::calloc(v.sprite_tile_count ? size_t(v.sprite_tile_count) : 1, 4));
        ok = sprites->used_pens != nullptr;
    }
    v.palette_banks[0] = static_cast<uint16_t *>(std::calloc(PALETTE_WORDS, 2));
    v.palette_banks[1] = static_cast<uint16_t *>(std::calloc(PALETTE_WORDS, 2));
    v.vram = static_cast<uint16_t *>(std::calloc(VRAM_WORDS, 2));
    if (!ok || !v.palette_banks[0] || !v.palette_banks[1] || !v.vram) {
        release_video_buffers();
        return 1;
    }
    v.vram_address = 0;
    v.vram_increment = 1;
    v.current_bank = 0;
    v.palette = v.palette_banks[0];
    v.palette_bank_dirty = 0;
    v.fix_from_board = 0;
    v.next_band_line = 0;
    return 0;
}

void board_video_close() { release_video_buffers(); }

// --- the register triple and the window -----------------------------------------

void write_vram_pointer(uint32_t, uint32_t data) { board_video.vram_address = static_cast<uint16_t>(data); }

int read_vram_port(uint32_t) { return board_video.vram[board_video.vram_address]; }

// A byte write leaves zero in the other lane.
void write_vram_port(uint32_t, uint32_t data) {
    BoardVideoState &v = board_video;
    v.vram[v.vram_address] = static_cast<uint16_t>(data);
    // The cast wraps the address at 16 bits, which keeps it inside video memory and makes an
    // increment of 0xffff a step back: 5 + 0xffff becomes 4. Reads leave the address alone.
    v.vram_address = static_cast<uint16_t>(v.vram_address + v.vram_increment);
}

void write_vram_increment(uint32_t, uint32_t data) { board_video.vram_increment = static_cast<uint16_t>(data); }

int read_vram_increment(uint32_t) { return board_video.vram_increment; }

int read_vram_window(uint32_t offset) { return board_video.vram[(offset >> 1) & (VRAM_WORDS - 1)]; }

// The upper half of data marks the bits to keep, the lower half holds the new bits. Old 0x1234
// with data 0xff000056 gives 0x1256.
static inline uint16_t merge_lanes(uint16_t old, uint32_t data) {
    return static_cast<uint16_t>((old & (data >> 16)) | (data & 0xffff));
}

void write_vram_window(uint32_t offset, uint32_t data) {
    uint16_t &word = board_video.vram[(offset >> 1) & (VRAM_WORDS - 1)];
    word = merge_lanes(word, data);
}

// --- palette ------------------------------------------------------------------------

static inline uint8_t widen5(unsigned c5) { return static_cast<uint8_t>((c5 << 3 | c5 >> 2) & 0xff); }

// Bits 14, 13 and 12 are the low bits of red, green and blue; bit 15 is not used.
static void set_colour_from_word(int index, uint16_t w) {
    const MachineSetup *setup = machine_state.setup;
    if (!setup || !(setup->video_flags & VIDEO_DYNAMIC_PALETTE) || index >= setup->colour_count) return;
    if (palette_state.palette_mode != PALETTE_OWN_PENS) return;
    // Four high bits join their separate low bit: 0x4f00 gives red 31, which widen5 turns into
    // 255, with green and blue 0.
    unsigned r5 = ((w >> 8) & 0xf) << 1 | ((w >> 14) & 1);
    unsigned g5 = ((w >> 4) & 0xf) << 1 | ((w >> 13) & 1);
    unsigned b5 = (w & 0xf) << 1 | ((w >> 12) & 1);
    set_color_own_pen_mode(index, widen5(r5), widen5(g5), widen5(b5));
}

int read_palette_word(uint32_t offset) { return board_video.palette[(offset >> 1) & (PALETTE_WORDS - 1)]; }

void write_palette_word(uint32_t offset, uint32_t data) {
    const int index = static_cast<int>((offset >> 1) & (PALETTE_WORDS - 1));
    uint16_t &word = board_video.palette[index];
    word = merge_lanes(word, data);
    set_colour_from_word(index, word);
}

void reload_palette_bank() {
    BoardVideoState &v = board_video;
    for (int i = 0; i < PALETTE_WORDS; i++) set_colour_from_word(i, v.palette[i]);
    v.palette_bank_dirty = 0;
}

static void select_colour_bank(int bank) {
    BoardVideoState &v = board_video;
    // Selecting the same bank again must not cost a reload of all 4,096 colours.
    if (v.current_bank == bank) return;
    v.current_bank = bank;
    v.palette = v.palette_banks[bank];
    v.palette_bank_dirty = 1;
}

void use_colour_bank0(uint32_t, uint32_t) { select_colour_bank(0); }
void use_colour_bank1(uint32_t, uint32_t) { select_colour_bank(1); }

void select_board_fix_graphics(uint32_t, uint32_t) { board_video.fix_from_board = 1; }
void select_cartridge_fix_graphics(uint32_t, uint32_t) { board_video.fix_from_board = 0; }

// --- sprite tiles ---------------------------------------------------------------------

// Bit x of a plane byte goes to the nibble of pixel x, the leftmost pixel on top.
static constexpr struct SpreadTable {
    uint32_t of[256];
    constexpr SpreadTable() : of() {
        // For example, of[0x81] is 0x10000001: bit 0 lands in the top nibble and bit 7 in the
        // lowest.
        for (int b = 0; b < 256; b++)
            for (int x = 0; x < 8; x++)
                if (b >> x & 1) of[b] |= 1u << (4 * (7 - x));
    }
} spread;

// Planes of a half-row in byte order 0, 2, 1, 3 give pen bits 0 to 3.
static inline uint32_t half_row(const uint8_t *b) {
    // Table entries use only the lowest bit of each nibble, so shifts up to 3 never spill into the
    // neighbouring pixel.
    return spread.of[b[0]] | spread.of[b[2]] << 1 | spread.of[b[1]] << 2 | spread.of[b[3]] << 3;
}

// Converting a tile twice would scramble it. The pen mask tells the caller: every pixel sets a
// bit, pen 0 included, so a converted tile's mask is never 0.
void convert_sprite_tile(int tile) {
    BoardVideoState &v = board_video;
    TileSet *sprites = machine_state.tile_sets[2];
    if (tile < 0 || tile >= v.sprite_tile_count || !sprites || !sprites->used_pens) return;
    uint8_t *data = v.sprite_graphics + size_t(tile) * SPRITE_TILE_BYTES;
    uint8_t source[SPRITE_TILE_BYTES];
    // The packed words overwrite the planes they are made from, so a copy is read instead.
    std::memcpy(source, data, sizeof source);
    uint32_t words[32];
    uint32_t pens = 0;
    for (int y = 0; y < 16; y++) {
        // The first word of a row comes from the second 64 bytes: row 3 reads bytes 76 to 79, then
        // 12 to 15.
        words[2 * y] = half_row(source + 64 + 4 * y);
        words[2 * y + 1] = half_row(source + 4 * y);
        for (int k = 0; k < 2; k++)
            for (int x = 0; x < 8; x++) pens |= 1u << (words[2 * y + k] >> (4 * x) & 15);
    }
    std::memcpy(data, words, sizeof words);
    sprites->used_pens[tile] = pens;
}
