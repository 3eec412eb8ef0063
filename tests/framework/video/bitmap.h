// A 16-bit bitmap with margins, as the screen set-up makes them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"

struct TestBitmap {
    ScreenBitmap bitmap{};
    std::vector<uint16_t> pixels;
    std::vector<void *> rows;
    TestBitmap(int w, int h, uint16_t fill = 0) {
        const int pitch = w + 32;
        pixels.assign(size_t(pitch) * (h + 32), fill);
        rows.resize(size_t(h) + 32);
        for (int y = -16; y < h + 16; y++) rows[size_t(y + 16)] = &pixels[size_t(y + 16) * pitch + 16];
        bitmap.width = w;
        bitmap.height = h;
        bitmap.depth = 16;
        bitmap.rows = rows.data() + 16;
    }
    uint16_t &at(int x, int y) { return static_cast<uint16_t *>(bitmap.rows[y])[x]; }
    // Everything, margins included, so that writes outside the bitmap show.
    const std::vector<uint16_t> &all() const { return pixels; }
};
