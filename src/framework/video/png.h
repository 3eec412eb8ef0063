// Writing a 16-bit pen bitmap as a truecolour PNG image.
#pragma once
#include <cstdint>

struct GameFile;
struct ScreenBitmap;

// 1 on success, 0 on failure (a partial file may be left); the caller opens and closes the file.
int write_png(GameFile *file, const ScreenBitmap *bitmap);
// 1 when the 12 + length bytes of the chunk were written.
int write_png_chunk(GameFile *file, const char type[4], const uint8_t *data, uint32_t length);
