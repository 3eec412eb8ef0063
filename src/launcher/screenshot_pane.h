// The screenshot pane under the game list: the selected game's PNG from the
// "screenshots" folder, shown through a 16-bit RGB565 bitmap, shrunk to fit the pane or
// stretched over it.
#pragma once
#include <cstdint>

#include "handheld/wintypes.h"
#include "launcher/png_reader.h"

// Where the picture goes in a pane of W x H pixels: stretched over it with Deform, else
// both sides shrunk (or grown) by the same number of pixels until it fits, centred.
RECT screenshot_placement(int pane_width, int pane_height, int image_width, int image_height, bool deform);

// Converts decoded 8-bit RGB rows into RGB565 rows of width x 2 bytes; false (nothing
// written) for any other kind of picture.
bool convert_to_rgb565(const PngImage &image, uint16_t *out);
