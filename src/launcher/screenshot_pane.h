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

#include "handheld/dialog.h"

// Loads the picture of the selected game ("default.png" with none selected, else the
// game's, else "noshot.png"); the pane has no picture when none decodes.
void load_screenshot();
// A memory context holding a top-down 16-bit RGB565 section (a negative height) of
// the given size, compatible with the window's; the pixels, null when none is made.
uint16_t *create_rgb565_dib(HWND window, int width, int height);
// Procedure of the screenshot pane (dialog 205, 10205 on the 480-wide layout).
INT_PTR screenshot_pane_proc(HWND pane, UINT message, WPARAM wparam, LPARAM lparam);
