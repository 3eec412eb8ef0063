// The platform layer's services, as the framework's tests need them.
#include <cstdlib>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "machine/osdepend.h"
#include "ui/ui.h"
#include "video/tiles.h"
#include "support/doubles.h"

DisplayPaletteCache display_palette;
int display_mode = DISPLAY_GAPI;
uint8_t *frame_buffer_base;
uint32_t saved_lcd_registers[3];
int display_brightness = 100;
float display_gamma = 1.0f;
float pause_dim = 1.0f;

FrameAudioOutput frame_audio;
int output_master_volume = 256;
int output_attenuation_db;

int frameskip_level;
int frameskip_position;
// Only the top level skips: 11 of every 12 frames, as on the platform.
const int frameskip_table[12][12] = {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};

// Freeing and then resetting the whole cache leaves null pointers behind, so a second release, or
// one before any prepare_pens, frees nothing.
static void release_pens_buffers() {
    std::free(display_palette.pen_rgb);
    std::free(display_palette.pen_dirty);
    display_palette = DisplayPaletteCache{};
}

int platform_start() {
    note_call("platform_start");
    display_mode = doubles.platform_display_mode;
    return 0;
}

// The colour settings return to their defaults and the interface is laid out before the failure
// check, so both happen even when the test makes this return null.
ScreenBitmap *screen_setup(int width, int height, int depth, uint32_t) {
    note_call("screen_setup");
    display_brightness = 100;
    pause_dim = 1.0f;
    display_gamma = 1.0f;
    if (doubles.lay_out_ui) {
        const ClipRect &v = machine_state.setup->visible_rect;
        fit_ui_to_visible_area(v.min_x, v.min_y, v.max_x, v.max_y);
    }
    if (doubles.screen_fails) return nullptr;
    ScreenBitmap *b = static_cast<ScreenBitmap *>(std::calloc(1, sizeof(ScreenBitmap)));
    b->width = width;
    b->height = height;
    b->depth = depth;
    // 16 pixels of margin on every side, rows reached through the table.
    const size_t pitch = size_t(width) + 32, rows = size_t(height) + 32;
    // Pixels take 16 bits here whatever depth is asked for; calloc leaves the picture and its
    // margin at pen 0.
    b->storage = std::calloc(pitch * rows, sizeof(uint16_t));
    void **table = static_cast<void **>(std::calloc(rows, sizeof(void *)));
    // Each entry points 16 pixels into its row, and b->rows starts 16 entries into the table, so x
    // and y may run from -16 to width + 15 and height + 15. With width 320 the pitch is 352, and
    // pixel (0, 0) is storage element 16 * 352 + 16 = 5648.
    for (size_t r = 0; r < rows; r++) table[r] = static_cast<uint16_t *>(b->storage) + r * pitch + 16;
    b->rows = table + 16;
    return b;
}
// Going through screen_setup, this too notes "screen_setup", resets the colour settings and obeys
// screen_fails.
ScreenBitmap *make_padded_bitmap(int width, int height, int depth) { return screen_setup(width, height, depth, 0); }
// As the display's: every row cleared, and a wiped screen is drawn in full next.
void wipe_bitmap(ScreenBitmap *bitmap) {
    if (!bitmap || !bitmap->rows) return;
    for (int y = 0; y < bitmap->height; y++)
        std::memset(bitmap->rows[y], 0, size_t(bitmap->width) * sizeof(uint16_t));
    // Other bitmaps are cleared without asking for a full redraw.
    if (bitmap == machine_state.screen) full_refresh_request = 1;
}
void display_colours_changed() {
    DisplayPaletteCache &p = display_palette;
    for (int i = 0; i < p.pen_count && p.pen_dirty; i++) p.pen_dirty[i] = 1;
    p.palette_dirty = 1;
    p.gamma_dirty = 1;
}
// As the display's pen set-up: pen 0 black and pen 1 white for the user interface,
// palette entry i on pen count + 1 - i.
int prepare_pens(int count, const uint8_t *palette_rgb, uint16_t *pens, int dynamic) {
    note_call("prepare_pens");
    // Failing before the release keeps the previous pens and their buffers intact.
    if (doubles.pens_fail) return 1;
    // Buffers of an earlier call are freed first, through the helper so that no "release_pens" is
    // noted.
    release_pens_buffers();
    DisplayPaletteCache &c = display_palette;
    c.pen_count = count + 2;
    c.pen_rgb = static_cast<uint8_t *>(std::calloc(size_t(c.pen_count), 3));
    c.pen_dirty = static_cast<uint32_t *>(std::calloc(size_t(c.pen_count), sizeof(uint32_t)));
    for (int p = 0; p < c.pen_count; p++) c.pen_dirty[p] = 1;
    c.palette_dirty = 1;
    c.dynamic_palette = dynamic;
    // Pen 0 is already black from calloc; pen 1's three bytes start at offset 3.
    std::memset(c.pen_rgb + 3, 0xff, 3);
    for (int i = 0; i < count; i++) {
        // With count 4096, entry 0 gets pen 4097 and entry 4095 gets pen 2, so pens 0 and 1 stay
        // free for the interface.
        pens[i] = static_cast<uint16_t>(count + 1 - i);
        std::memcpy(c.pen_rgb + pens[i] * 3, palette_rgb + i * 3, 3);
    }
    if (machine_state.ui_font && machine_state.ui_font->colour_lookup) {
        static const uint16_t font_pens[4] = {0, 1, 1, 0};
        std::memcpy(machine_state.ui_font->colour_lookup, font_pens, sizeof font_pens);
    }
    return 0;
}
void release_pens() {
    note_call("release_pens");
    release_pens_buffers();
}
void release_bitmap(ScreenBitmap *bitmap) {
    note_call("release_bitmap");
    if (!bitmap) return;
    std::free(bitmap->storage);
    // The table was allocated 16 entries before rows, and free needs that first address.
    if (bitmap->rows) std::free(bitmap->rows - 16);
    std::free(bitmap);
}

// The output's frame bookkeeping without voices.
int audio_out_start(int stereo) {
    note_call("audio_out_start");
    frame_audio.stereo = stereo != 0;
    // At a rate of 22050 and 60 frames a second, exact is 367.5: next_count becomes 367, carry 0.5
    // and ring_length 1122.
    frame_audio.exact = machine_state.audio_rate / static_cast<double>(machine_state.setup->frame_rate);
    frame_audio.next_count = static_cast<uint32_t>(frame_audio.exact);
    frame_audio.carry = frame_audio.exact - frame_audio.next_count;
    frame_audio.ring_length = static_cast<int>(frame_audio.exact * 3.0 + 20.0);
    return machine_state.audio_rate ? static_cast<int>(frame_audio.next_count) : 0;
}
void audio_out_stop() { note_call("audio_out_stop"); }
// As the sound output's: the level kept, the master volume handed to the audio kit.
void audio_out_set_level_db(int db) {
    // The level is held to -32 to 0 before it is stored, so output_attenuation_db keeps the
    // limited value.
    if (db < -32) db = -32;
    if (db > 0) db = 0;
    output_attenuation_db = db;
    float v = 256.0f;
    // Each pass lowers the volume by 1 dB, a factor of about 0.891: -6 gives 128 out of 256, and
    // -32 gives 6.
    for (int i = 0; i < -db; i++) v = static_cast<float>(v * 0x1.c8520b01b018cp-1);
    output_master_volume = static_cast<int>(v);
    audio_kit_set_mixer_value(AUDIO_MASTER_VOLUME, output_master_volume);
}

int platform_frame_tick() {
    note_call("platform_frame_tick");
    if (doubles.frame_tick) doubles.frame_tick();
    return 0;
}

int is_key_held(int code) {
    if (doubles.note_key_queries) note_call("is_key_held " + std::to_string(code));
    return doubles.key_held ? doubles.key_held(code) : 0;
}
void adapt_default_keys(DefaultInputEntry *) {}
