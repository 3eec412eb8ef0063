// Video memory, its registers and window, the palette banks and their colours, the
// fix select, and the conversion of sprite tiles.
#include <gtest/gtest.h>

#include "video_fixture.h"

namespace {

using VideoMemory = VideoFixture;

const uint8_t *rgb_of_colour(int c) { return machine_state.game_palette_rgb + c * 3; }
std::array<int, 3> rgb(int c) { return {rgb_of_colour(c)[0], rgb_of_colour(c)[1], rgb_of_colour(c)[2]}; }
// The upper half of the data word names the bits to keep and the lower half carries the new ones,
// so even_byte(0xab) is 0x00ffab00: low byte kept, 0xab for the high byte. A plain word such as
// 0x1234 has an empty upper half and keeps nothing.
uint32_t even_byte(uint8_t b) { return 0x00ff0000u | uint32_t(b) << 8; }  // keep-mask of the odd lane
uint32_t odd_byte(uint8_t b) { return 0xff000000u | b; }

TEST_F(VideoMemory, OpensWithClearedMemoryAndTheRegistersAtRest) {
    open();
    const BoardVideoState &v = board_video;
    EXPECT_EQ(v.vram_address, 0);
    EXPECT_EQ(v.vram_increment, 1);
    EXPECT_EQ(v.current_bank, 0);
    EXPECT_EQ(v.palette_bank_dirty, 0);
    EXPECT_EQ(v.fix_from_board, 0);
    // The fixture's default region is 64 * 128 bytes and a tile takes 128, hence 64 tiles.
    EXPECT_EQ(v.sprite_tile_count, 64);
    EXPECT_EQ(machine_state.tile_sets[2]->tile_count, 64);
    // An empty pen mask is also what an unconverted tile shows, so opening alone must convert
    // none.
    for (int t = 0; t < 64; t++) ASSERT_EQ(machine_state.tile_sets[2]->used_pens[t], 0u) << t;
    for (int a = 0; a < 0x10000; a++) ASSERT_EQ(v.vram[a], 0) << a;
    for (int i = 0; i < 4096; i++) ASSERT_EQ(v.palette_banks[0][i] | v.palette_banks[1][i], 0) << i;
}

TEST_F(VideoMemory, ClosingReleasesTheBuffersAndTheWorkRam) {
    open();
    // The buffer comes from malloc because closing the video takes it over and nulls the pointer.
    // TearDown closes again, which does nothing to the video since close() has cleared `opened`.
    work_ram = static_cast<uint8_t *>(std::malloc(0x10000));
    close();
    EXPECT_EQ(board_video.vram, nullptr);
    EXPECT_EQ(board_video.palette_banks[0], nullptr);
    EXPECT_EQ(board_video.palette_banks[1], nullptr);
    EXPECT_EQ(work_ram, nullptr);
}

TEST_F(VideoMemory, SpriteRegionSizeGivesTheTileCountAndTheBankFlags) {
    // Each size sits on or one tile past a limit: 0x800000 / 128 is exactly 0x10000 tiles and sets
    // no flag, while 0x80 bytes more makes 0x10001 and sets the first. 0x7f bytes hold no whole
    // tile.
    struct Row { uint32_t bytes; int tiles, above_64k, above_128k, above_256k; } rows[] = {
        {0x800000, 0x10000, 0, 0, 0}, {0x800080, 0x10001, 1, 0, 0}, {0x1000080, 0x20001, 1, 1, 0},
        {0x2000080, 0x40001, 1, 1, 1}, {0x7f, 0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bytes);
        // The size has to be set before open(), which allocates by it, and stay unchanged until
        // close(), which releases by it.
        sprite_bytes = r.bytes;
        open();
        EXPECT_EQ(board_video.sprite_tile_count, r.tiles);
        EXPECT_EQ(machine_state.tile_sets[2]->tile_count, r.tiles);
        EXPECT_EQ(board_video.tiles_above_64k, r.above_64k);
        EXPECT_EQ(board_video.tiles_above_128k, r.above_128k);
        EXPECT_EQ(board_video.tiles_above_256k, r.above_256k);
        close();
    }
}

TEST_F(VideoMemory, DataPortStepsByTheIncrementAndWraps) {
    open();
    write_vram_pointer(0, 0xffff);
    write_vram_port(2, 0x1111);
    write_vram_port(2, 0x2222);
    EXPECT_EQ(board_video.vram[0xffff], 0x1111);
    EXPECT_EQ(board_video.vram[0x0000], 0x2222);
    EXPECT_EQ(board_video.vram_address, 1);

    // Added in 16 bits, 0xffff acts as -1: from 1 the three writes land on 1, 0 and 0xffff,
    // leaving the address at 0xfffe.
    write_vram_increment(4, 0xffff);  // counts down
    EXPECT_EQ(read_vram_increment(4), 0xffff);
    write_vram_pointer(0, 1);
    write_vram_port(2, 0x3333);
    write_vram_port(2, 0x4444);
    write_vram_port(2, 0x5555);
    EXPECT_EQ(board_video.vram[1], 0x3333);
    EXPECT_EQ(board_video.vram[0], 0x4444);
    EXPECT_EQ(board_video.vram[0xffff], 0x5555);
    EXPECT_EQ(board_video.vram_address, 0xfffe);

    // Reads of either port and of 0x3c000a return the word without moving on.
    write_vram_pointer(0, 0xffff);
    for (uint32_t offset : {0u, 2u, 0u}) EXPECT_EQ(read_vram_port(offset), 0x5555);
    EXPECT_EQ(board_video.vram_address, 0xffff);
}

TEST_F(VideoMemory, ByteWritesToThePortClearTheOtherLaneAndToTheWindowKeepIt) {
    open();
    write_vram_pointer(0, 0x100);
    write_vram_port(2, 0xffff);
    // The write just made moved the address on to 0x101, so it is set back to hit the same word.
    write_vram_pointer(0, 0x100);
    // Over a word of 0xffff, a kept low lane would give 0xabff; the port gives 0xab00 and still
    // steps.
    write_vram_port(2, even_byte(0xab));
    EXPECT_EQ(board_video.vram[0x100], 0xab00);
    EXPECT_EQ(board_video.vram_address, 0x101);

    // Window offsets count bytes, so word 0x200 lies at 0x400 and its odd byte at 0x401.
    write_vram_window(0x200 * 2, 0x1234);
    write_vram_window(0x200 * 2 + 1, odd_byte(0xcd));
    EXPECT_EQ(board_video.vram[0x200], 0x12cd);
    EXPECT_EQ(read_vram_window(0x200 * 2), 0x12cd);
    write_vram_window(0x1fffe, 0x7777);  // the last word of the window
    EXPECT_EQ(board_video.vram[0xffff], 0x7777);
}

TEST_F(VideoMemory, PaletteWordsBecomeColoursAtOnce) {
    open();
    // Each channel has five bits: four in its nibble and the lowest in bit 14, 13 or 12 for red,
    // green and blue. 0x0f00 is red 30 of 31, widened to 0xf7, and 0x4000 is red 1, widened to
    // 0x08. Bit 15 changes none of these colours: 0x7fff and 0xffff are both white.
    struct Row { uint16_t word; std::array<int, 3> rgb; } rows[] = {
        {0x8000, {0, 0, 0}},       {0x7fff, {255, 255, 255}}, {0x0f00, {0xf7, 0, 0}},
        {0x4000, {0x08, 0, 0}},    {0x2000, {0, 0x08, 0}},    {0x1000, {0, 0, 0x08}},
        {0x00f0, {0, 0xf7, 0}},    {0x000f, {0, 0, 0xf7}},    {0xffff, {255, 255, 255}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.word);
        palette_word(77, r.word);
        EXPECT_EQ(read_palette_word(77 * 2), r.word);
        EXPECT_EQ(rgb(77), r.rgb);
        // The display keeps its colours by pen, so the same entry is looked up again through its
        // pen to show that the write reached the screen's palette too.
        const uint8_t *pen = display_palette.pen_rgb + machine_state.pen_of_colour[77] * 3;
        EXPECT_EQ((std::array<int, 3>{pen[0], pen[1], pen[2]}), r.rgb);
    }
    // A byte write changes its lane and still sets the colour from the whole word.
    palette_word(5, 0x0f00);
    write_palette_word(5 * 2 + 1, odd_byte(0x0f));
    EXPECT_EQ(read_palette_word(10), 0x0f0f);
    EXPECT_EQ(rgb(5), (std::array<int, 3>{0xf7, 0, 0xf7}));
}

TEST_F(VideoMemory, ABankSwitchMarksThePaletteOnceAndTheNextDrawingReloadsIt) {
    open();
    palette_word(1, 0x0f00);  // bank 0
    use_colour_bank1(0, 0);
    EXPECT_EQ(board_video.palette_bank_dirty, 1);
    // Cleared by hand so that a second select of the same bank would show if it raised the mark
    // again.
    board_video.palette_bank_dirty = 0;
    use_colour_bank1(0, 0);  // already selected
    EXPECT_EQ(board_video.palette_bank_dirty, 0);
    // The mark is put back because the drawing below has to find it set to reload the bank.
    board_video.palette_bank_dirty = 1;

    // Writes go to bank 1 and show at once; the rest of bank 1 reaches the colours
    // only at the next drawing.
    palette_word(2, 0x00f0);
    EXPECT_EQ(board_video.palette_banks[1][2], 0x00f0);
    EXPECT_EQ(board_video.palette_banks[0][2], 0);
    EXPECT_EQ(rgb(2), (std::array<int, 3>{0, 0xf7, 0}));
    // Entry 1 of bank 1 is 0, yet the colour is still bank 0's red until the reload.
    EXPECT_EQ(rgb(1), (std::array<int, 3>{0xf7, 0, 0}));
    draw();
    EXPECT_EQ(board_video.palette_bank_dirty, 0);
    EXPECT_EQ(rgb(1), (std::array<int, 3>{0, 0, 0}));

    use_colour_bank0(0, 0);
    EXPECT_EQ(board_video.palette_bank_dirty, 1);
    // Offsets are in bytes: 2 is entry 1 and 4 is entry 2, both now read from bank 0.
    EXPECT_EQ(read_palette_word(2), 0x0f00);
    EXPECT_EQ(read_palette_word(4), 0);
    // Called directly here, the reload needs no drawing to bring bank 0's colours back.
    reload_palette_bank();
    EXPECT_EQ(rgb(1), (std::array<int, 3>{0xf7, 0, 0}));
    EXPECT_EQ(rgb(2), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(VideoMemory, FixSelectChoosesTheBoardOrTheCartridgeSet) {
    open();
    select_board_fix_graphics(0, 0);
    EXPECT_EQ(board_video.fix_from_board, 1);
    // The value written plays no part in the choice; the call itself selects the set.
    select_cartridge_fix_graphics(0, 0x1234);
    EXPECT_EQ(board_video.fix_from_board, 0);
}

TEST_F(VideoMemory, ConvertsATileInPlaceAndRecordsItsPens) {
    // Row y: pens 0-15 left to right, shifted by y; rows 8 and up use only pens 0 and 9.
    sprite_tile(3, [](int x, int y) { return y < 8 ? (x + y) & 15 : (x & 1) * 9; });
    // The tile was written before opening; open() reuses the region already allocated, so its
    // bytes are still there to convert.
    open();
    convert_sprite_tile(3);
    uint32_t words[32];
    std::memcpy(words, sprites + 3 * 128, sizeof words);
    // Two words make a row, eight pixels each, with the leftmost pixel in the top nibble. Row 0 is
    // pens 0-7 then 8-15; row 1 starts at pen 1 and wraps to 0 at its right end.
    const uint32_t golden[32] = {
        0x01234567, 0x89abcdef, 0x12345678, 0x9abcdef0, 0x23456789, 0xabcdef01, 0x3456789a, 0xbcdef012,
        0x456789ab, 0xcdef0123, 0x56789abc, 0xdef01234, 0x6789abcd, 0xef012345, 0x789abcde, 0xf0123456,
        0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909,
        0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909, 0x09090909,
    };
    for (int i = 0; i < 32; i++) EXPECT_EQ(words[i], golden[i]) << "word " << i;
    // One bit per pen: the first eight rows use all sixteen, so the low 16 bits are set.
    EXPECT_EQ(machine_state.tile_sets[2]->used_pens[3], 0xffffu);

    // The helper only sets bits and never clears them, so this needs a tile not written before.
    sprite_tile(4, [](int x, int) { return x == 5 ? 12 : 0; });
    convert_sprite_tile(4);
    // Pen 0 is recorded like the others, giving 0x1001 for pens 0 and 12.
    EXPECT_EQ(machine_state.tile_sets[2]->used_pens[4], 1u << 0 | 1u << 12);
    EXPECT_EQ(machine_state.tile_sets[2]->used_pens[5], 0u);  // not converted
    // Valid tiles are 0 to 63, so 64 and -1 are the nearest numbers outside on either side; the
    // calls only have to return.
    convert_sprite_tile(64);  // past the region: nothing
    convert_sprite_tile(-1);
}

}  // namespace
