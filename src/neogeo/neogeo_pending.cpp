// The board services that are not written yet: nothing is drawn and no raster
// interrupt is raised. Each goes as its real code lands in this folder.
#include "neogeo/neogeo_board.h"

int board_video_open() { return 0; }
void board_video_close() { release_work_ram(); }
void board_draw_frame(ScreenBitmap *, int) {}
void board_raster_frame_finish(ScreenBitmap *, int) {}
int board_line_interrupt() { return 0; }

int read_vram_port(uint32_t) { return 0; }
int read_vram_increment(uint32_t) { return 0; }
int read_palette_word(uint32_t) { return 0; }
int read_vram_window(uint32_t) { return 0; }
void select_board_fix_graphics(uint32_t, uint32_t) {}
void select_cartridge_fix_graphics(uint32_t, uint32_t) {}
void use_colour_bank0(uint32_t, uint32_t) {}
void use_colour_bank1(uint32_t, uint32_t) {}
void write_vram_pointer(uint32_t, uint32_t) {}
void write_vram_port(uint32_t, uint32_t) {}
void write_vram_increment(uint32_t, uint32_t) {}
void write_palette_word(uint32_t, uint32_t) {}
void write_vram_window(uint32_t, uint32_t) {}
