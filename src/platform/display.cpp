// Display output (not written yet: the display opens nothing and no bitmap is made).
#include "platform/display.h"

DisplayPaletteCache display_palette;
int display_mode = DISPLAY_GAPI;
uint8_t *frame_buffer_base;
uint32_t saved_lcd_registers[3];
int display_brightness = 100;
float display_gamma = 1.0f;
float pause_dim = 1.0f;

int open_display_output(HWND, int) { return 1; }
ScreenBitmap *screen_setup(int, int, int, uint32_t) { return nullptr; }
ScreenBitmap *make_padded_bitmap(int, int, int) { return nullptr; }
void wipe_bitmap(ScreenBitmap *) {}
int prepare_pens(int, const uint8_t *, uint16_t *, int) { return 1; }
void release_pens() {}
void release_bitmap(ScreenBitmap *) {}
