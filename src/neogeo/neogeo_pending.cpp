// The board services that are not written yet: nothing is prepared, drawn or saved,
// and no interrupt is raised. Each goes as its real code lands in this folder.
#include "neogeo/neogeo_board.h"

void board_game_init() {}
void board_game_init_interleaved() {}
void board_reset() {}
int board_video_open() { return 0; }
void board_video_close() {}
void board_draw_frame(ScreenBitmap *, int) {}
void board_raster_frame_finish(ScreenBitmap *, int) {}
int board_line_interrupt() { return 0; }
void backup_ram_load_save(GameFile *, int) {}
void fm_chip_irq_to_sound_cpu(int) {}

int sound_reply;
int sound_command_pending;
int card_inserted;
int calendar_time_pulse;
int calendar_data_bit;
uint8_t *backup_ram;
void calendar_frame_tick() {}

int read_vram_port(uint32_t) { return 0; }
int read_vram_increment(uint32_t) { return 0; }
int read_palette_word(uint32_t) { return 0; }
int read_vram_window(uint32_t) { return 0; }
int read_memory_card_window(uint32_t) { return 0; }
int read_backup_ram(uint32_t) { return 0; }
void send_sound_command(uint32_t, uint32_t) {}
void write_calendar_control(uint32_t, uint32_t) {}
void select_board_fix_graphics(uint32_t, uint32_t) {}
void select_cartridge_fix_graphics(uint32_t, uint32_t) {}
void protect_backup_ram(uint32_t, uint32_t) {}
void unprotect_backup_ram(uint32_t, uint32_t) {}
void use_colour_bank0(uint32_t, uint32_t) {}
void use_colour_bank1(uint32_t, uint32_t) {}
void write_vram_pointer(uint32_t, uint32_t) {}
void write_vram_port(uint32_t, uint32_t) {}
void write_vram_increment(uint32_t, uint32_t) {}
void write_palette_word(uint32_t, uint32_t) {}
void write_vram_window(uint32_t, uint32_t) {}
void write_memory_card_window(uint32_t, uint32_t) {}
void write_backup_ram(uint32_t, uint32_t) {}
