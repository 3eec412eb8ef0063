// Board services that the setups and game records name: game start, machine
// reset, video, backup RAM and the raster interrupt.
#pragma once
#include <cstdint>

struct GameFile;
struct ScreenBitmap;

// Init functions of the game records; the interleaved one re-orders the sprite
// region of the eight early sets after loading.
void board_game_init();
void board_game_init_interleaved();
void board_reset();

int board_video_open();  // 0 ok
void board_video_close();
void board_draw_frame(ScreenBitmap *bitmap, int full_refresh);
void board_raster_frame_finish(ScreenBitmap *bitmap, int full_refresh);
int board_line_interrupt();  // frame interrupt function of the raster setup

void backup_ram_load_save(GameFile *file, int write);

void fm_chip_irq_to_sound_cpu(int state);  // the YM2610's interrupt line to the Z80

// Read by the board's ports; owned by the sound link, memory card and calendar.
extern int sound_reply;
extern int sound_command_pending;
extern int card_inserted;
extern int calendar_time_pulse;
extern int calendar_data_bit;
void calendar_frame_tick();

// Registers of the video, sound link, backup RAM, memory card and calendar.
int read_vram_port(uint32_t offset);
int read_vram_increment(uint32_t offset);
int read_palette_word(uint32_t offset);
int read_vram_window(uint32_t offset);
int read_memory_card_window(uint32_t offset);
int read_backup_ram(uint32_t offset);
void send_sound_command(uint32_t offset, uint32_t data);
void write_calendar_control(uint32_t offset, uint32_t data);
void select_board_fix_graphics(uint32_t offset, uint32_t data);
void select_cartridge_fix_graphics(uint32_t offset, uint32_t data);
void protect_backup_ram(uint32_t offset, uint32_t data);
void unprotect_backup_ram(uint32_t offset, uint32_t data);
void use_colour_bank0(uint32_t offset, uint32_t data);
void use_colour_bank1(uint32_t offset, uint32_t data);
void write_vram_pointer(uint32_t offset, uint32_t data);
void write_vram_port(uint32_t offset, uint32_t data);
void write_vram_increment(uint32_t offset, uint32_t data);
void write_palette_word(uint32_t offset, uint32_t data);
void write_vram_window(uint32_t offset, uint32_t data);
void write_memory_card_window(uint32_t offset, uint32_t data);
void write_backup_ram(uint32_t offset, uint32_t data);
extern uint8_t *backup_ram;  // the 64 KB behind 0xd00000, set by the memory build
