// The screen as a PNG file: 8-bit RGB, one deflate stream, no filtering.
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "handheld/device.h"
#include "handheld/framebuffer.h"

// Encodes the panel's RGB565 pixels as a PNG held in memory, then writes it to the host file in
// one go, so a failed compression leaves no file behind. handheld_save_png builds the raw rows,
// compresses them and appends the chunks; chunk adds length and checksum, and put32 writes the
// big-endian numbers.
static void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

static void chunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data) {
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, hence `start` is taken after put32.
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

int handheld_save_png(const char *host_path) {
    // What the panel shows, which is not always the memory as it lies.
    const HandheldScreen s = handheld_panel_view();
    if (!host_path || !s.pixels) return 0;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(s.height) * (1 + 3 * s.width));
    for (int y = 0; y < s.height; y++) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < s.width; x++) {
            uint16_t p = s.pixels[static_cast<size_t>(y) * s.pitch + x];
            int r = p >> 11, g = (p >> 5) & 0x3f, b = p & 0x1f;
            // The top bits are repeated below so that full scale stays full: 31 gives 248 + 7 =
            // 255, where a plain shift would stop at 248.
            raw.push_back(static_cast<uint8_t>(r << 3 | r >> 2));
            raw.push_back(static_cast<uint8_t>(g << 2 | g >> 4));
            raw.push_back(static_cast<uint8_t>(b << 3 | b >> 2));
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    // compress reads the buffer's size from packed_size and puts the real size there, which the
    // resize below needs.
    if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return 0;
    packed.resize(packed_size);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(s.width));
    put32(header, static_cast<uint32_t>(s.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});

    FILE *f = std::fopen(host_path, "wb");
    if (!f) return 0;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose stands first so that the file is closed even after a short write; buffered data may
    // fail only here.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 1 : 0;
}
