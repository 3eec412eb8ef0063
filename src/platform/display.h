// Display output: the emulated screen bitmap, the pens and the display modes.
#pragma once
#include <cstdint>

#include "handheld/wintypes.h"

struct ScreenBitmap {
    int32_t width;
    int32_t height;
    int32_t depth;      // 8 or 16
    void *storage;
    void **rows;        // rows[y] for y in -16 .. height + 15
};

struct DisplayPaletteCache {
    int pen_count;
    uint8_t *pen_rgb;     // 3 bytes per pen
    uint32_t *pen_dirty;  // one flag per pen
    int palette_dirty;
    int rebuild_intensity;
    int dynamic_palette;
};

enum DisplayMode : int {
    DISPLAY_GAPI = 2,
    DISPLAY_RAW_FRAMEBUFFER = 3,
    DISPLAY_DIRECT_LCD = 6,
};

// Offset of the LCD controller's registers above the frame buffer.
constexpr uint32_t LCD_CONTROLLER_OFFSET = 0x3fe2000;

extern DisplayPaletteCache display_palette;
extern int display_mode;
extern uint8_t *frame_buffer_base;
extern uint32_t saved_lcd_registers[3];
extern int display_brightness;  // percent
extern float display_gamma;
extern float pause_dim;

// Opens the display for the window in the mode the ForceVideo setting asks for; 1.
int open_display_output(HWND window, int force_video);
ScreenBitmap *screen_setup(int width, int height, int depth, uint32_t video_traits);
ScreenBitmap *make_padded_bitmap(int width, int height, int depth);
void wipe_bitmap(ScreenBitmap *bitmap);
int prepare_pens(int count, const uint8_t *palette_rgb, uint16_t *pens, int dynamic);
// Releases the pen buffers that prepare_pens made.
void release_pens();
// Releases a bitmap made by make_padded_bitmap or screen_setup.
void release_bitmap(ScreenBitmap *bitmap);
