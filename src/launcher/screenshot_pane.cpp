// The screenshot pane.
#include "launcher/screenshot_pane.h"

#include <algorithm>

RECT screenshot_placement(int pane_width, int pane_height, int image_width, int image_height, bool deform) {
    if (deform) return {0, 0, pane_width, pane_height};
    // Shrinking both sides by one pixel at a time until both fit: the difference of
    // the sides stays that of the picture.
    int dw = image_width + 640, dh = image_height + 640;
    int over = std::max(dw - pane_width, dh - pane_height);
    if (over > 0) {
        dw -= over;
        dh -= over;
    }
    if (dw < 1 || dh < 1) {
        // A picture so long and thin that the shorter side would vanish: keep its
        // aspect instead of drawing it mirrored or not at all.
        double scale = std::min(static_cast<double>(pane_width) / image_width,
                                static_cast<double>(pane_height) / image_height);
        dw = std::max(1, static_cast<int>(image_width * scale));
        dh = std::max(1, static_cast<int>(image_height * scale));
    }
    int x = (pane_width - dw) / 2, y = (pane_height - dh) / 2;
    return {x, y, x + dw, y + dh};
}

bool convert_to_rgb565(const PngImage &image, uint16_t *out) {
    if (image.bit_depth != 8 || image.colour_type != 2 || image.interlace_method != 0) return false;
    const size_t w = image.width, row = static_cast<size_t>(image.row_bytes);
    if (row < w * 3 || image.pixels.size() < row * image.height) return false;
    for (size_t y = 0; y < image.height; y++) {
        const uint8_t *src = &image.pixels[y * row];
        uint16_t *dst = out + y * w;
        for (size_t x = 0; x < w; x++, src += 3)
            dst[x] = static_cast<uint16_t>((src[0] >> 3) << 11 | (src[1] >> 2) << 5 | (src[2] >> 3));
    }
    return true;
}
