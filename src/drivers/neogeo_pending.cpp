// The board services that are not written yet: nothing is prepared, drawn or saved,
// and no interrupt is raised. Each goes as its real code lands in this folder.
#include "drivers/neogeo_board.h"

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
