// PNG writer: the pens' display colours as 8-bit RGB rows, deflated into one IDAT chunk.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/fileio.h"
#include "video/png.h"

// Turns a bitmap of pens into a complete PNG stream. write_png first expands the pens to RGB rows
// and deflates them in memory, so a failure there leaves the file untouched. It then writes the
// signature and the IHDR, IDAT, tEXt and IEND chunks in that order, each through write_png_chunk,
// which adds length and checksum.
static const char VERSION_TEXT[] = "0.5wip (Oct 15 2006)";

// PNG stores integers with the high byte first, whatever the host's order.
static void put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

int write_png_chunk(GameFile *file, const char type[4], const uint8_t *data, uint32_t length) {
    if (!file || !file->file) return 0;
    uint8_t head[8], tail[4];
    // The length counts the data alone, while the checksum covers type and data. A 13 byte IHDR
    // therefore takes 25 bytes in the file. With length 0, data may be null.
    put32(head, length);
    std::memcpy(head + 4, type, 4);
    uint32_t crc = crc32_block(0, head + 4, 4);
    if (length) crc = crc32_block(crc, data, length);
    put32(tail, crc);
    return std::fwrite(head, 1, 8, file->file) == 8 && (!length || std::fwrite(data, 1, length, file->file) == length) &&
           std::fwrite(tail, 1, 4, file->file) == 4;
}

// Filter byte 0 and R, G, B of each pen from the display cache; pens it does not hold are black.
static bool filtered_rows(const ScreenBitmap *b, std::vector<uint8_t> &out) {
    // One filter byte precedes each row, so 320 pixels take 961 bytes.
    const size_t row_bytes = size_t(b->width) * 3 + 1;
    // The zero fill supplies both the filter bytes and the black pixels, leaving the loop to write
    // only pens found in the cache.
    out.assign(row_bytes * size_t(b->height), 0);
    const DisplayPaletteCache &cache = display_palette;
    for (int y = 0; y < b->height; y++) {
        const uint16_t *row = static_cast<const uint16_t *>(b->rows[y]);
        uint8_t *o = out.data() + row_bytes * size_t(y) + 1;
        for (int x = 0; x < b->width; x++, o += 3) {
            const uint16_t pen = row[x];
            if (cache.pen_rgb && pen < cache.pen_count) std::memcpy(o, cache.pen_rgb + pen * 3, 3);
        }
    }
    return true;
}

static bool compress_png_data(const std::vector<uint8_t> &raw, std::vector<uint8_t> &out) {
    // Room as the format's writers have always reserved, and never less than zlib's bound.
    uLongf room = uLongf(double(raw.size()) * 1.1 + 12);
    const uLong bound = compressBound(uLong(raw.size()));
    if (room < bound) room = bound;
    out.resize(room);
    // compress takes room as the capacity and replaces it with the size used, hence the second
    // resize.
    if (compress(out.data(), &room, raw.data(), uLong(raw.size())) != Z_OK) return false;
    out.resize(room);
    return true;
}

int write_png(GameFile *file, const ScreenBitmap *bitmap) {
    if (!file || !bitmap || file->source != 0 || !file->file) return 0;
    if (bitmap->width <= 0 || bitmap->height <= 0) return 0;
    std::vector<uint8_t> raw, packed;
    if (!filtered_rows(bitmap, raw) || !compress_png_data(raw, packed)) return 0;

    static const uint8_t signature[8] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};
    if (std::fwrite(signature, 1, 8, file->file) != 8) return 0;
    // The three bytes left at zero select deflate, the standard filter method and no interlacing.
    uint8_t header[13] = {};
    put32(header, uint32_t(bitmap->width));
    put32(header + 4, uint32_t(bitmap->height));
    header[8] = 8;  // bits per channel
    header[9] = 2;  // truecolour
    char text[64];
    // The %c puts a zero byte between keyword and text, as tEXt requires. The length must come
    // from snprintf, because strlen would stop after the 8 letters of the keyword.
    int n = std::snprintf(text, sizeof text, "Software%cZOLT %s", 0, VERSION_TEXT);
    return write_png_chunk(file, "IHDR", header, sizeof header) &&
           write_png_chunk(file, "IDAT", packed.data(), uint32_t(packed.size())) &&
           write_png_chunk(file, "tEXt", reinterpret_cast<const uint8_t *>(text), uint32_t(n)) &&
           write_png_chunk(file, "IEND", nullptr, 0);
}
