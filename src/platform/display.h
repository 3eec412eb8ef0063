// Display output: the emulated screen bitmap, the pens and the display modes.
#pragma once
#include <cstdint>

#include "handheld/framebuffer.h"
#include "handheld/gx.h"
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
    int gamma_dirty;      // gamma_table must be rebuilt before the next upload
    int dynamic_palette;
    uint32_t *pen_table;  // RGB565 of each pen in both halves; what the blit reads
    int gamma_table[256];
};

enum DisplayMode : int {
    DISPLAY_GAPI = 2,
    DISPLAY_RAW_FRAMEBUFFER = 3,
    DISPLAY_DIRECT_LCD = 6,
};

// Offset of the LCD controller's registers above the frame buffer.
constexpr uint32_t LCD_CONTROLLER_OFFSET = 0x3fe2000;
static_assert(LCD_CONTROLLER_OFFSET == HANDHELD_LCD_REGISTERS);

// Where the display is and how logical pixels (after rotation) map onto it; steps in pixels.
struct DisplayGeometry {
    RawFrameBufferInfo frame_info;
    GXDisplayProperties gapi_properties;
    uint16_t *display_base;
    uint16_t *display_origin;  // logical pixel (0, 0)
    int screen_width, screen_height;
    long x_step, y_step;
    int rotation;  // 0 none, 1 clockwise, 2 counter-clockwise
    int high_resolution;
};

using LineWriter = void (*)(const uint16_t *source, uint16_t *destination);

// How the visible area of the bitmap is placed on the screen.
struct VisibleLayout {
    int source_x, source_y, source_width, source_height;
    int dest_width, dest_height;  // the drawn size
    int dest_x, dest_y;
    int32_t *column_offsets;  // the line copier: source pixel of each destination pixel
    long column_step;         // screen pixels from one destination pixel to the next
    int lookup_pens;          // pixels are pens (dynamic palette)
    uint16_t *line_offsets;   // source row (from source_y) of each destination line
    LineWriter line_writer;
    int feedback_frames;
    uint16_t feedback_colour;
};

extern DisplayPaletteCache display_palette;
extern DisplayGeometry display_geometry;
extern VisibleLayout display_layout;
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

void begin_display_access();
void set_screen_orientation();
void layout_visible_area(int left, int top, int right, int bottom);
void build_line_scaler(int source_width, int source_height, int dest_width, int dest_height);
// Copies the visible area of the screen bitmap to the display.
void blit_screen();
// Brings the pen table up to date with changed pens, brightness and gamma.
void upload_changed_pens();
// After brightness, gamma or the dim factor changed: every pen is converted again.
void display_colours_changed();

void write_line_normal(const uint16_t *source, uint16_t *destination);
void write_line_alternate(const uint16_t *source, uint16_t *destination);
void write_line_feedback(const uint16_t *source, uint16_t *destination);
