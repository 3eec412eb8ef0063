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
