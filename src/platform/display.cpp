// Display output: opens the display (GAPI, the raw frame buffer or the LCD controller
// driven at half resolution), places the visible area of the emulated screen on it,
// rotated and scaled, and keeps the pens as RGB565.
#include "platform/display.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "platform/entry.h"
#include "platform/frame.h"
#include "platform/keys.h"
#include "settings/settings.h"
#include "ui/ui.h"

// A frame reaches the panel through tables worked out beforehand. begin_display_access turns the
// display's pitches and the rotation into an origin and two pointer steps, layout_visible_area and
// build_line_scaler turn the visible area into source column and row tables, and blit_screen walks
// both with a line writer. Geometry has to exist before layout, which is why screen_setup sets the
// orientation first. Pens run alongside: prepare_pens allocates them, changes mark them dirty, and
// upload_changed_pens converts the dirty ones for the line copier to look up.
DisplayPaletteCache display_palette;
DisplayGeometry display_geometry;
VisibleLayout display_layout;
int display_mode = DISPLAY_GAPI;
uint8_t *frame_buffer_base;
uint32_t saved_lcd_registers[3];
int display_brightness = 100;
float display_gamma = 1.0f;
float pause_dim = 1.0f;

// Every pixel value of a 16-bit bitmap indexes the pen table, so it covers all of them.
static constexpr int PEN_TABLE_ENTRIES = 0x10000;

// The offset is in bytes and counts from the frame buffer, so frame_buffer_base has to be set
// before the first call. Volatile makes each read and write really happen, in the order written.
static volatile uint32_t *lcd_register(uint32_t offset) {
    return reinterpret_cast<volatile uint32_t *>(frame_buffer_base + LCD_CONTROLLER_OFFSET + offset);
}

// A force of 2 skips the frame buffer query and goes straight to GAPI, 1 asks for the LCD
// controller, and other values take the raw frame buffer. GAPI is also the fallback when the
// driver does not report a frame buffer, even with a force of 1.
int open_display_output(HWND window, int force) {
    DisplayGeometry &g = display_geometry;
    int have_frame_buffer = 0;
    if (force != 2) {
        HDC context = GetDC(window);
        have_frame_buffer = ExtEscape(context, GETRAWFRAMEBUFFER, 0, nullptr, sizeof g.frame_info,
                                      reinterpret_cast<char *>(&g.frame_info)) > 0;
        ReleaseDC(window, context);
    }
    if (have_frame_buffer) {
        g.display_base = g.display_origin = static_cast<uint16_t *>(g.frame_info.pFramePointer);
        frame_buffer_base = static_cast<uint8_t *>(g.frame_info.pFramePointer);
        if (force != 1) {
            display_mode = DISPLAY_RAW_FRAMEBUFFER;
            return 1;
        }
        // The controller reads the panel at half resolution; the shutdown restores these three.
        static constexpr uint32_t saved[3] = {0x000, 0x040, 0x0c0};
        // The saving has to come before the writes below, both to keep the old values and because
        // the new value of register 0x000 reuses the top ten bits of the saved one.
        for (int i = 0; i < 3; i++) saved_lcd_registers[i] = *lcd_register(saved[i]);
        *lcd_register(0x154) = *lcd_register(0x154) & ~0x000f0000u;
        *lcd_register(0x040) = 0xa0000000u;
        *lcd_register(0x0c0) = 0x07400000u;
        *lcd_register(0x000) = (saved_lcd_registers[0] & 0xffc00000u) | 0x0007793fu;
        display_mode = DISPLAY_DIRECT_LCD;
        return 1;
    }
    GXOpenDisplay(window, GX_FULLSCREEN);
    g.gapi_properties = GXGetDisplayProperties();
    display_mode = DISPLAY_GAPI;
    return 1;
}

// Fills in the geometry for the current mode and rotation. In GAPI mode the pointer is fetched
// anew on each call and holds only until GXEndDraw, so each call is paired with
// end_display_access. Pitches arrive in bytes and are halved to count 16-bit pixels, as the steps
// are added to uint16_t pointers.
void begin_display_access() {
    DisplayGeometry &g = display_geometry;
    long w, h, px, row;
    if (display_mode == DISPLAY_GAPI) {
        g.display_base = static_cast<uint16_t *>(GXBeginDraw());
        w = g.gapi_properties.cxWidth;
        h = g.gapi_properties.cyHeight;
        px = g.gapi_properties.cbxPitch / 2;
        row = g.gapi_properties.cbyPitch / 2;
    } else if (display_mode == DISPLAY_RAW_FRAMEBUFFER) {
        w = g.frame_info.cxPixels;
        h = g.frame_info.cyPixels;
        px = g.frame_info.cxStride / 2;
        row = g.frame_info.cyStride / 2;
    } else {
        // Half resolution halves both sides and also the row length. A 480 by 640 panel with a row
        // stride of 960 bytes becomes 240 by 320 with 960 / 4 = 240 pixels per row.
        w = g.frame_info.cxPixels / 2;
        h = g.frame_info.cyPixels / 2;
        px = g.frame_info.cxStride / 2;
        row = g.frame_info.cyStride / 4;
    }
    // Rotation only changes the origin and the two steps, so the drawing code can work in logical
    // coordinates. For a 240 by 320 panel with px 1 and row 240, case 1 gives a 320 by 240 screen,
    // x_step -240, y_step 1 and an origin 319 * 240 = 76560 pixels in, the start of the last row.
    switch (g.rotation) {
    case 1:  // logical (x, y) is column y of row h - 1 - x
        g.screen_width = static_cast<int>(h);
        g.screen_height = static_cast<int>(w);
        g.x_step = -row;
        g.y_step = px;
        g.display_origin = g.display_base ? g.display_base + (h - 1) * row : nullptr;
        break;
    case 2:  // logical (x, y) is column w - 1 - y of row x
        g.screen_width = static_cast<int>(h);
        g.screen_height = static_cast<int>(w);
        g.x_step = row;
        g.y_step = -px;
        g.display_origin = g.display_base ? g.display_base + (w - 1) * px : nullptr;
        break;
    default:
        g.screen_width = static_cast<int>(w);
        g.screen_height = static_cast<int>(h);
        g.x_step = px;
        g.y_step = row;
        g.display_origin = g.display_base;
        break;
    }
    g.high_resolution = g.screen_width >= 640 || g.screen_height >= 640;
}

static void end_display_access() {
    if (display_mode == DISPLAY_GAPI) GXEndDraw();
}

void set_screen_orientation() {
    DisplayGeometry &g = display_geometry;
    int o = game_settings.orientation;
    bool swapped = (machine_state.screen_rotation & ORIENT_SWAP_XY) != 0;
    // Settings 0 and 1 turn the picture one way or the other unless the machine's own screen
    // already swaps its axes, in which case no turn is made. Settings 3 and 4 make the same two
    // turns regardless, and 2 or an unknown value makes none.
    if (o == 2 || ((o == 0 || o == 1) && swapped)) g.rotation = 0;
    else if (o == 0 || o == 3) g.rotation = 1;
    else if (o == 1 || o == 4) g.rotation = 2;
    else g.rotation = 0;
    // The rotation must be chosen by now, since this call derives the screen size and steps from
    // it, and the layout later relies on them.
    begin_display_access();
    if (g.display_base)
        std::memset(g.display_base, 0, static_cast<size_t>(g.screen_width) * g.screen_height * sizeof(uint16_t));
    end_display_access();
    float rate = current_setup ? current_setup->frame_rate : 60.0f;
    // The period is in ticks of performance_frequency: 1000000 ticks a second at 60 frames gives
    // 16666.
    frame_period = static_cast<int64_t>(static_cast<float>(performance_frequency) / rate);
    reset_key_tables();
}

// Returns a bitmap the caller owns, or null when it cannot be allocated, in which case the layout
// is left as it was. Brightness and pause dimming go back to full, so the gamma table is marked
// for rebuilding.
ScreenBitmap *screen_setup(int width, int height, int depth, uint32_t) {
    display_brightness = 100;
    pause_dim = 1.0f;
    display_palette.gamma_dirty = 1;
    if (frameskip_level < 0) frameskip_level = 0;
    if (frameskip_level > 11) frameskip_level = 11;
    set_screen_orientation();
    ScreenBitmap *bitmap = make_padded_bitmap(width, height, depth == 16 ? 16 : 8);
    if (!bitmap) return nullptr;
    // Before prepare_pens has run there is no dirty list. When there is one, every pen is marked
    // so that the next upload converts it with the rebuilt gamma table.
    if (display_palette.pen_dirty) {
        for (int p = 0; p < display_palette.pen_count; p++) display_palette.pen_dirty[p] = 1;
        display_palette.palette_dirty = 1;
    }
    const ClipRect &v = current_setup->visible_rect;
    layout_visible_area(v.min_x, v.min_y, v.max_x, v.max_y);
    return bitmap;
}

// --- the line copier and the line writers ---------------------------------------------

template <bool Lookup>
static void copy_line(const uint16_t *source, uint16_t *destination) {
    const VisibleLayout &l = display_layout;
    // The column table already holds the scaling, so one lookup per destination pixel is enough.
    // With Lookup the value read is a pen number and the low 16 bits of its table entry are the
    // colour; without it the value is the colour.
    const int32_t *column = l.column_offsets;
    const uint32_t *pens = display_palette.pen_table;
    const long step = l.column_step;
    const int n = l.dest_width;
    if (step == 1) {
        for (int j = 0; j < n; j++) {
            uint16_t v = source[column[j]];
            destination[j] = Lookup ? static_cast<uint16_t>(pens[v]) : v;
        }
        return;
    }
    // Four at a time: the loads do not wait on the strided stores before them.
    int j = 0;
    // A width of 10 takes two rounds here and leaves two pixels to the loop below. The steps may
    // be negative, as they are when the picture is rotated with x running up the panel.
    for (; j + 4 <= n; j += 4) {
        const uint16_t a = source[column[j]], b = source[column[j + 1]];
        const uint16_t c = source[column[j + 2]], d = source[column[j + 3]];
        destination[0] = Lookup ? static_cast<uint16_t>(pens[a]) : a;
        destination[step] = Lookup ? static_cast<uint16_t>(pens[b]) : b;
        destination[2 * step] = Lookup ? static_cast<uint16_t>(pens[c]) : c;
        destination[3 * step] = Lookup ? static_cast<uint16_t>(pens[d]) : d;
        destination += 4 * step;
    }
    for (; j < n; j++) {
        uint16_t v = source[column[j]];
        *destination = Lookup ? static_cast<uint16_t>(pens[v]) : v;
        destination += step;
    }
}

static void run_line_copier(const uint16_t *source, uint16_t *destination) {
    // Fixed-colour games have RGB565 values in the bitmap already, so they are copied unchanged.
    // The table test also covers a frame drawn while no pens are allocated.
    if (display_layout.lookup_pens && display_palette.pen_table) copy_line<true>(source, destination);
    else copy_line<false>(source, destination);
}

void write_line_normal(const uint16_t *source, uint16_t *destination) { run_line_copier(source, destination); }

// Whether the next line is skipped; each frame starts on the half the last frame skipped.
static int alternate_skip_next;
static int alternate_frame_half;

// The toggle moves on every call, so it must be called once per line, in order. A skipped line
// keeps the pixels already on the display.
void write_line_alternate(const uint16_t *source, uint16_t *destination) {
    if (!alternate_skip_next) run_line_copier(source, destination);
    alternate_skip_next = !alternate_skip_next;
}

void write_line_feedback(const uint16_t *, uint16_t *destination) {
    const long step = display_geometry.x_step;
    const uint16_t colour = display_layout.feedback_colour;
    for (int j = 0; j < display_layout.dest_width; j++) {
        *destination = colour;
        destination += step;
    }
}

// Scanlines have no writer of their own: such a frame keeps the writer it had.
static void choose_line_writer() {
    if (game_settings.fx == 0) display_layout.line_writer = write_line_normal;
    else if (game_settings.fx == 2) display_layout.line_writer = write_line_alternate;
    // An effect without a writer could otherwise leave this null when no frame has chosen one yet.
    if (!display_layout.line_writer) display_layout.line_writer = write_line_normal;
}

// Sets up the tables for a source of sw by sh drawn at dw by dh. Only the part that fits on the
// screen gets entries, but the ratios use the full dw and dh, so an oversized picture is cropped
// and not squeezed.
void build_line_scaler(int sw, int sh, int dw, int dh) {
    VisibleLayout &l = display_layout;
    const DisplayGeometry &g = display_geometry;
    int drawn_w = dw < g.screen_width ? dw : g.screen_width;
    int drawn_h = dh < g.screen_height ? dh : g.screen_height;
    if (drawn_w < 0) drawn_w = 0;
    if (drawn_h < 0) drawn_h = 0;

    std::free(l.column_offsets);
    // The extra entry keeps the request above zero bytes, so a null result means failure and not
    // an empty table.
    l.column_offsets = static_cast<int32_t *>(std::calloc(static_cast<size_t>(drawn_w) + 1, sizeof(int32_t)));
    const float a = static_cast<float>(sw) / static_cast<float>(dw);
    float t = 0.0f;
    // Pixel j >= 1 takes trunc(t(j - 1)) + 1, t(k) being k steps added up one by one.
    for (int j = 1; j < drawn_w && l.column_offsets; j++) {
        // Drawing 320 source pixels at 160 makes a 2, and the columns run 0, 1, 3, 5, 7. A dw of 0
        // makes a infinite, but drawn_w is then 0 and the loop does not run.
        l.column_offsets[j] = static_cast<int32_t>(t) + 1;
        t += a;
    }
    // One screen pixel along the logical x axis, whatever the rotation.
    l.column_step = g.x_step;
    l.lookup_pens = current_setup && (current_setup->video_flags & VIDEO_DYNAMIC_PALETTE) != 0;

    std::free(l.line_offsets);
    l.line_offsets = static_cast<uint16_t *>(std::calloc(static_cast<size_t>(drawn_h) + 1, sizeof(uint16_t)));
    const float b = static_cast<float>(sh) / static_cast<float>(dh);
    float m = 0.0f;
    for (int i = 0; i < drawn_h && l.line_offsets; i++) {
        // Rows are simply truncated: 240 lines at 480 make b 0.5 and repeat each one, 0, 0, 1, 1;
        // at 120 they run 0, 2, 4.
        l.line_offsets[i] = static_cast<uint16_t>(m);
        m += b;
    }
    // With either table missing the size becomes zero, so the copy loops never index a null table.
    if (!l.column_offsets || !l.line_offsets) drawn_w = drawn_h = 0;
    l.dest_width = drawn_w;
    l.dest_height = drawn_h;
}

// Takes the visible area with inclusive corners in the machine's own orientation and moves it into
// the bitmap's. The axes are swapped before the flips, because each flip mirrors within the
// swapped bitmap size.
void layout_visible_area(int left, int top, int right, int bottom) {
    VisibleLayout &l = display_layout;
    const DisplayGeometry &g = display_geometry;
    const uint32_t orientation = machine_state.screen_rotation;
    int wb = current_setup->bitmap_width, hb = current_setup->bitmap_height;
    int x0 = left, x1 = right, y0 = top, y1 = bottom;
    if (orientation & ORIENT_SWAP_XY) {
        x0 = top;
        x1 = bottom;
        y0 = left;
        y1 = right;
        int t = wb;
        wb = hb;
        hb = t;
    }
    if (orientation & ORIENT_FLIP_X) {
        // Mirroring exchanges the two ends and keeps the width: in a bitmap 320 wide, 10 to 299
        // becomes 20 to 309.
        int a = wb - 1 - x1, b = wb - 1 - x0;
        x0 = a;
        x1 = b;
    }
    if (orientation & ORIENT_FLIP_Y) {
        int a = hb - 1 - y1, b = hb - 1 - y0;
        y0 = a;
        y1 = b;
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;

    int dw, dh;
    if (game_settings.scaling == 2) {
        dw = g.screen_width;
        dh = g.screen_height;
    } else if (game_settings.scaling == 1) {
        dw = w;
        dh = h;
    } else {
        // The larger side shrinks one pixel at a time; the ratio stays the source's.
        float sx, sy;
        if (w > h) {
            sx = 1.0f;
            sy = static_cast<float>(h) / static_cast<float>(w);
        } else {
            sx = static_cast<float>(w) / static_cast<float>(h);
            sy = 1.0f;
        }
        // The search starts at four times the source size, which is also the largest enlargement.
        // For 320 by 240 on a screen of that size it goes from 1280 by 960 down in steps of 1 and
        // 0.75, and after 960 steps stops at 320 by 240. The tests against zero end it when
        // nothing fits.
        float fx = 4.0f * static_cast<float>(w), fy = 4.0f * static_cast<float>(h);
        while ((static_cast<int>(fx) > g.screen_width || static_cast<int>(fy) > g.screen_height) && fx > 0.0f &&
               fy > 0.0f) {
            fx -= sx;
            fy -= sy;
        }
        dw = fx > 0.0f ? static_cast<int>(fx) : 0;
        dh = fy > 0.0f ? static_cast<int>(fy) : 0;
    }
    build_line_scaler(w, h, dw, dh);
    choose_line_writer();

    // A smaller picture is centred: 256 pixels on a 320 screen start at 32. A larger one comes
    // from scaling 1, where source and screen pixels match, so skipping half the excess in the
    // source shows its middle; 400 pixels on 320 skip 40.
    if (dw <= g.screen_width) {
        l.dest_x = (g.screen_width - dw) / 2;
        l.source_x = x0;
    } else {
        l.dest_x = 0;
        l.source_x = x0 + (dw - g.screen_width) / 2;
    }
    if (dh <= g.screen_height) {
        l.dest_y = (g.screen_height - dh) / 2;
        l.source_y = y0;
    } else {
        l.dest_y = 0;
        l.source_y = y0 + (dh - g.screen_height) / 2;
    }
    l.source_width = w;
    l.source_height = h;
    fit_ui_to_visible_area(l.source_x, l.source_y, l.source_x + w - 1, l.source_y + h - 1);
}

void blit_screen() {
    const DisplayGeometry &g = display_geometry;
    VisibleLayout &l = display_layout;
    // The geometry is refreshed for each frame because the drawing pointer may differ. If there is
    // no pointer or the bitmap is not 16 bits deep, nothing is drawn, but the access is still
    // ended below.
    begin_display_access();
    const ScreenBitmap *bitmap = machine_state.screen;
    if (g.display_origin && bitmap && bitmap->depth == 16) {
        const uint16_t *const *rows = reinterpret_cast<const uint16_t *const *>(bitmap->rows);
        const uint16_t *source = rows[l.source_y] + l.source_x;
        // Rows lie at equal distances in one allocation, so the gap between the first two, in
        // pixels, reaches any line. The padding rows make the second one exist even for a bitmap
        // one line high.
        const long pitch = rows[1] - rows[0];
        uint16_t *destination = g.display_origin + l.dest_x * g.x_step + l.dest_y * g.y_step;
        // Chosen again here so that a changed effect setting takes hold on the next frame without
        // a new layout.
        choose_line_writer();
        LineWriter writer = l.line_writer;
        // Feedback replaces the writer for this frame only, so the chosen one is back once the
        // counter reaches zero.
        if (l.feedback_frames > 0) {
            l.feedback_frames--;
            writer = write_line_feedback;
        }
        if (writer == write_line_alternate) {
            // With an even number of lines a running toggle would refresh the same half every frame.
            alternate_skip_next = alternate_frame_half;
            alternate_frame_half = !alternate_frame_half;
        }
        for (int i = 0; i < l.dest_height; i++) writer(source + l.line_offsets[i] * pitch, destination + i * g.y_step);
    }
    end_display_access();
}

// --- bitmaps ------------------------------------------------------------------------------

ScreenBitmap *make_padded_bitmap(int width, int height, int depth) {
    if (machine_state.screen_rotation & ORIENT_SWAP_XY) {
        int t = width;
        width = height;
        height = t;
    }
    // Tested before the conversions to size_t, where a negative size would turn into a huge one.
    if (width < 0 || height < 0) return nullptr;
    depth = depth == 16 ? 16 : 8;
    const size_t bytes_per_pixel = depth / 8;
    // The width is rounded up to a multiple of 8 and given 32 more pixels: 241 becomes 248 + 32 =
    // 280.
    const size_t pitch = (static_cast<size_t>(width) + 7) / 8 * 8 + 32;
    const size_t row_count = static_cast<size_t>(height) + 32;
    ScreenBitmap *b = static_cast<ScreenBitmap *>(std::calloc(1, sizeof(ScreenBitmap)));
    uint8_t *storage = static_cast<uint8_t *>(std::calloc(pitch * row_count, bytes_per_pixel));
    void **row_table = static_cast<void **>(std::calloc(row_count, sizeof(void *)));
    if (!b || !storage || !row_table) {
        std::free(b);
        std::free(storage);
        std::free(row_table);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->depth = depth;
    b->storage = storage;
    for (size_t r = 0; r < row_count; r++) row_table[r] = storage + (r * pitch + 16) * bytes_per_pixel;
    // Rows -16 to height + 15 can be indexed through this shifted pointer. release_bitmap has to
    // take the 16 off again to free the table.
    b->rows = row_table + 16;
    wipe_bitmap(b);
    return b;
}

void wipe_bitmap(ScreenBitmap *bitmap) {
    if (!bitmap) return;
    const size_t bytes = static_cast<size_t>(bitmap->width) * (bitmap->depth / 8);
    for (int y = 0; y < bitmap->height; y++) std::memset(bitmap->rows[y], 0, bytes);
    // Clearing the live screen bypasses whatever tracks changes to it, so a full refresh is
    // requested; other bitmaps do not need one.
    if (bitmap == machine_state.screen) full_refresh_request = 1;
}

void release_bitmap(ScreenBitmap *bitmap) {
    if (!bitmap) return;
    std::free(bitmap->storage);
    std::free(bitmap->rows - 16);
    std::free(bitmap);
}

// --- pens ---------------------------------------------------------------------------------

static uint16_t rgb565(int r, int g, int b) {
    // The low bits are dropped to leave 5, 6 and 5: red 255, green 128 and blue 64 give 0xf800,
    // 0x0400 and 0x0008, together 0xfc08.
    return static_cast<uint16_t>(((r & 0xf8) << 8) | ((g & 0xfc) << 3) | ((b & 0xff) >> 3));
}

// Clearing the pointers and the count makes a repeated call harmless and lets the pen loops
// elsewhere find nothing to do. prepare_pens uses it both to drop the old pens and to clean up
// after a failed allocation.
void release_pens() {
    DisplayPaletteCache &p = display_palette;
    std::free(p.pen_dirty);
    std::free(p.pen_rgb);
    std::free(p.pen_table);
    p.pen_dirty = nullptr;
    p.pen_rgb = nullptr;
    p.pen_table = nullptr;
    p.pen_count = 0;
    p.palette_dirty = 0;
}

// Returns 0, or 1 with no pens left allocated when memory runs out. The screen bitmap should be in
// place first, since its depth decides between n + 2 pens and a plain 256.
int prepare_pens(int n, const uint8_t *palette, uint16_t *pen_of_colour, int dynamic) {
    DisplayPaletteCache &p = display_palette;
    release_pens();
    const bool wide = machine_state.screen && machine_state.screen->depth == 16;
    p.dynamic_palette = dynamic;
    p.pen_count = wide ? n + 2 : 256;
    if (p.pen_count < 2) p.pen_count = 2;
    const size_t table_entries = p.pen_count > PEN_TABLE_ENTRIES ? p.pen_count : PEN_TABLE_ENTRIES;
    p.pen_dirty = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * p.pen_count));
    p.pen_rgb = static_cast<uint8_t *>(std::calloc(p.pen_count, 3));
    p.pen_table = static_cast<uint32_t *>(std::calloc(table_entries, sizeof(uint32_t)));
    if (!p.pen_dirty || !p.pen_rgb || !p.pen_table) {
        release_pens();
        return 1;
    }
    for (int i = 0; i < p.pen_count; i++) p.pen_dirty[i] = 1;
    p.palette_dirty = 1;
    if (!wide) return 0;
    uint16_t *ui_colours = machine_state.ui_font ? machine_state.ui_font->colour_lookup : nullptr;
    if (dynamic) {
        p.pen_rgb[3] = p.pen_rgb[4] = p.pen_rgb[5] = 255;
        for (int i = 0; i < n; i++) {
            // Colours are numbered from the top down, which keeps pens 0 and 1 free for the
            // interface's black and white. With 256 colours there are 258 pens: colour 0 gets pen
            // 257 and colour 255 gets pen 2.
            const int pen = p.pen_count - 1 - i;
            if (pen_of_colour) pen_of_colour[i] = static_cast<uint16_t>(pen);
            if (palette) std::memcpy(p.pen_rgb + 3 * pen, palette + 3 * i, 3);
        }
        if (ui_colours) {
            const uint16_t interface_pens[4] = {0, 1, 1, 0};
            std::memcpy(ui_colours, interface_pens, sizeof interface_pens);
        }
        return 0;
    }
    // Fixed colours: each colour is its own RGB565 value, corrected once.
    const double exponent = 1.0 / display_gamma;
    // At gamma 1 and brightness 50, 255 becomes 127 (127.5 truncated).
    auto correct = [&](int c) {
        return static_cast<int>(display_brightness * 255 * std::pow(c / 255.0, exponent) * 0.01);
    };
    for (int i = 0; i < n && pen_of_colour && palette; i++)
        pen_of_colour[i] = rgb565(correct(palette[3 * i]), correct(palette[3 * i + 1]), correct(palette[3 * i + 2]));
    if (ui_colours) {
        const uint16_t interface_colours[4] = {0x0000, 0xffff, 0xffff, 0x0000};
        std::memcpy(ui_colours, interface_colours, sizeof interface_colours);
    }
    return 0;
}

// Only marks the work; the colours change at the next upload_changed_pens.
void display_colours_changed() {
    DisplayPaletteCache &p = display_palette;
    for (int i = 0; i < p.pen_count && p.pen_dirty; i++) p.pen_dirty[i] = 1;
    p.palette_dirty = 1;
    p.gamma_dirty = 1;
}

void upload_changed_pens() {
    DisplayPaletteCache &p = display_palette;
    // The gamma table comes first because the pens below are read through it. With brightness 100,
    // pause_dim 0.5 and gamma 1, entry 200 becomes 100.
    if (p.gamma_dirty) {
        p.gamma_dirty = 0;
        const float f = 1.0f / display_gamma;
        const float g = static_cast<float>(display_brightness) * pause_dim;
        for (int c = 0; c < 256; c++) {
            const float level = static_cast<float>(g * std::pow(c / 255.0, static_cast<double>(f)) * 0.01);
            p.gamma_table[c] = static_cast<int>(255.0 * level + 0.5);
        }
    }
    if (!p.palette_dirty || !p.pen_dirty || !p.pen_table) return;
    p.palette_dirty = 0;
    const uint16_t *ui_colours = machine_state.ui_font ? machine_state.ui_font->colour_lookup : nullptr;
    // The interface's white pen skips the gamma table, so its text stays at full brightness while
    // the game is dimmed. Without a font, -1 matches no pen.
    const int white = ui_colours ? ui_colours[1] : -1;
    for (int pen = 0; pen < p.pen_count; pen++) {
        if (!p.pen_dirty[pen]) continue;
        p.pen_dirty[pen] = 0;
        int r = p.pen_rgb[3 * pen], g = p.pen_rgb[3 * pen + 1], b = p.pen_rgb[3 * pen + 2];
        if (pen != white) {
            r = p.gamma_table[r];
            g = p.gamma_table[g];
            b = p.gamma_table[b];
        }
        // The multiplication puts the colour in both halves of the entry, 0xfc08 becoming
        // 0xfc08fc08; copy_line uses the lower half.
        p.pen_table[pen] = rgb565(r, g, b) * 0x10001u;
    }
}
