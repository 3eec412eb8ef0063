// The platform layer's services, as the framework's tests need them.
#include <cstdlib>
#include <cstring>

#include "osdepend.h"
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

int frameskip_level;
int frameskip_position;
const int frameskip_table[12][12] = {};

int platform_start() {
    note_call("platform_start");
    display_mode = doubles.platform_display_mode;
    return 0;
}

ScreenBitmap *screen_setup(int width, int height, int depth, uint32_t) {
    note_call("screen_setup");
    if (doubles.screen_fails) return nullptr;
    ScreenBitmap *b = static_cast<ScreenBitmap *>(std::calloc(1, sizeof(ScreenBitmap)));
    b->width = width;
    b->height = height;
    b->depth = depth;
    return b;
}
ScreenBitmap *make_padded_bitmap(int width, int height, int depth) { return screen_setup(width, height, depth, 0); }
void wipe_bitmap(ScreenBitmap *) {}
int prepare_pens(int, const uint8_t *, uint16_t *, int) { return 0; }
void release_pens() { note_call("release_pens"); }
void release_bitmap(ScreenBitmap *bitmap) {
    note_call("release_bitmap");
    std::free(bitmap);
}

int audio_out_start(int) { return 0; }
void audio_out_stop() {}
void audio_out_set_level_db(int) {}
void audio_kit_set_mixer_value(int, int) {}

int platform_frame_tick() {
    note_call("platform_frame_tick");
    return 0;
}

int is_key_held(int) { return 0; }
void adapt_default_keys(DefaultInputEntry *) {}
