// fuzz-libs: launcher
// Arbitrary bytes as a screenshot: the reader decodes them or refuses them, never
// reading or writing past a buffer. Each input is read as it is and once more with
// every chunk's CRC made right, so the fuzzer gets past the checksums.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "launcher/png_reader.h"

static void check(bool ok) {
    if (!ok) std::abort();
}

static void read_one(const std::vector<uint8_t> &bytes) {
    if (bytes.empty()) return;
    FILE *f = fmemopen(const_cast<uint8_t *>(bytes.data()), bytes.size(), "rb");
    if (!f) return;
    static PngImage image;
    int ok = png_read_file(f, &image);
    std::fclose(f);
    check(image.compressed_data.empty() && image.inflated_data.empty());
    if (ok) {
        check(image.width && image.height && image.width <= PNG_MAX_SIDE && image.height <= PNG_MAX_SIDE);
        check(image.pixels.size() == static_cast<size_t>(image.height) * image.row_bytes);
    } else {
        check(image.pixels.empty());
    }
}

static std::vector<uint8_t> with_crcs_mended(std::vector<uint8_t> f) {
    for (size_t at = 8; at + 12 <= f.size();) {
        size_t length = static_cast<size_t>(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3];
        if (length > f.size() - at - 12) break;
        uint32_t crc = static_cast<uint32_t>(crc32(0, &f[at + 4], static_cast<uInt>(4 + length)));
        for (int i = 0; i < 4; i++) f[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    read_one(bytes);
    read_one(with_crcs_mended(bytes));
    return 0;
}
