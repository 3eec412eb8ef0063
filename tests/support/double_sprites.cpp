// The board's sprite tile drawer, for tests that run the framework without the board: each
// call is noted, and the tile is drawn as the framework's tile drawer draws it with pen 0
// transparent.
#include <string>

#include "machine/driver.h"
#include "machine/osdepend.h"
#include "neogeo/neogeo_video.h"
#include "support/doubles.h"
#include "video/tiles.h"

const uint8_t full_tile_columns[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int8_t unshrunk_line_steps[17] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

void draw_zoomed_tile_16bit(void *const *rows, const TileSet *sprites, unsigned code, unsigned colour, int flip_x,
                            int flip_y, int x, int y, int width, int lines, const uint8_t *column_mask,
                            const int8_t *line_steps, const ClipRect *clip) {
    note_call("draw_zoomed_tile_16bit " + std::to_string(code) + " colour " + std::to_string(colour) + " at " +
              std::to_string(x) + "," + std::to_string(y) + " flips " + std::to_string(flip_x) +
              std::to_string(flip_y) + " size " + std::to_string(width) + "x" + std::to_string(lines) +
              (column_mask == full_tile_columns && line_steps == unshrunk_line_steps ? " unshrunk" : " shrunk") +
              (clip ? " clip " + std::to_string(clip->min_x) + "-" + std::to_string(clip->max_x) + "," +
                          std::to_string(clip->min_y) + "-" + std::to_string(clip->max_y)
                    : " no clip"));
    ScreenBitmap *screen = machine_state.screen;
    if (screen && rows == screen->rows)
        draw_tile_from_set(screen, sprites, code, colour, flip_x, flip_y, x, y, clip, TRANSPARENCY_PEN0);
}
