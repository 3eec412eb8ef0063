/*
 * Checks a drawn picture against a stored PNG and keeps the drawn one on disk when they disagree.
 * matches_golden loads the reference with read_png_file, compares sizes and then pixels, and on
 * failure hands the drawn picture to write_png_file. zlib does the compression and checksums,
 * while chunk framing and row filters are handled here. The writer's form is one the reader
 * accepts, so a .got.png can be renamed to become the golden picture.
 */
#include "golden.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Widening comes before the shift because a byte of 0x80 or more shifted by 24 does not fit an
// int.
uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length counts the data alone but the checksum covers type and data, so start is taken after
// the length is written.
void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. For a = 50, b = 60, c = 50
// the estimate is 60, so b wins.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

bool read_png_file(const std::string &path, Picture *picture) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return false;
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> packed;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t n = be32(&file[at]);
        // The loop condition keeps this subtraction from going below zero, and no sum with a huge
        // n can overflow.
        if (n > file.size() - at - 12) return false;
        const std::string type(reinterpret_cast<const char *>(&file[at + 4]), 4);
        const uint8_t *data = &file[at + 8];
        if (type == "IHDR" && n >= 13) {
            width = int(be32(data));
            height = int(be32(data + 4));
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) return false;
            channels = data[9] == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            // The compressed stream may be split over several chunks, so the pieces are joined
            // before unpacking.
            packed.insert(packed.end(), data, data + n);
        }
        at += 12 + n;
    }
    // Zero also means that no header was found; a size of 2^31 or more has turned negative in the
    // cast.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
    const size_t stride = size_t(width) * size_t(channels);
    // Each row has a filter byte in front: 2 x 2 RGB pixels take (6 + 1) * 2 = 14 bytes.
    std::vector<uint8_t> raw((stride + 1) * size_t(height));
    uLongf size = uLongf(raw.size());
    // A stream too long for raw fails in uncompress, one too short shows in size. Up to here
    // *picture is untouched.
    if (uncompress(raw.data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != raw.size()) return false;
    // The zeros in previous stand for the row above the first.
    std::vector<uint8_t> line(stride), previous(stride);
    picture->width = width;
    picture->height = height;
    picture->rgb.assign(size_t(width) * size_t(height) * 3, 0);
    for (int y = 0; y < height; y++) {
        const uint8_t *src = &raw[size_t(y) * (stride + 1)];
        const int filter = src[0];
        for (size_t i = 0; i < stride; i++) {
            const int a = i >= size_t(channels) ? line[i - size_t(channels)] : 0, b = previous[i];
            const int c = i >= size_t(channels) ? previous[i - size_t(channels)] : 0;
            const int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
            // The sum wraps at 256: 250 + 10 gives 4.
            line[i] = uint8_t(src[1 + i] + predictor);
        }
        for (int x = 0; x < width; x++)
            for (int k = 0; k < 3; k++)
                picture->rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(k)] = line[size_t(x) * size_t(channels) + size_t(k)];
        // line now holds old bytes, but each is overwritten before it is read as a left neighbour.
        previous.swap(line);
    }
    return true;
}

bool write_png_file(const std::string &path, const Picture &picture) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < picture.height; y++) {
        // Filter 0 stores the row's bytes unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), picture.at(0, y), picture.at(0, y) + size_t(picture.width) * 3);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
    packed.resize(size);
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, header;
    put32(header, uint32_t(picture.width));
    put32(header, uint32_t(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

std::string golden_path(const std::string &name) { return std::string(GOLDEN_DIR) + "/" + name + ".png"; }

::testing::AssertionResult matches_golden(const Picture &got, const std::string &name) {
    const std::string path = golden_path(name), got_path = std::string(GOLDEN_DIR) + "/" + name + ".got.png";
    Picture want;
    std::string problem;
    if (!read_png_file(path, &want)) {
        problem = "no readable golden picture " + path;
    } else if (want.width != got.width || want.height != got.height) {
        problem = "the golden picture is " + std::to_string(want.width) + " x " + std::to_string(want.height) +
                  ", the drawn one " + std::to_string(got.width) + " x " + std::to_string(got.height);
    } else {
        int differing = 0, first_x = -1, first_y = -1;
        // The count rises only at a differing pixel, so the position kept is the first in row
        // order.
        for (int y = 0; y < got.height; y++)
            for (int x = 0; x < got.width; x++)
                if (!std::equal(got.at(x, y), got.at(x, y) + 3, want.at(x, y)) && differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
        if (differing == 0) {
            // Drops the picture left by an earlier failure, which no longer applies.
            std::remove(got_path.c_str());
            return ::testing::AssertionSuccess();
        }
        problem = std::to_string(differing) + " pixels differ from " + path + ", the first at (" +
                  std::to_string(first_x) + ", " + std::to_string(first_y) + ")";
    }
    write_png_file(got_path, got);
    return ::testing::AssertionFailure() << problem << "; the drawn picture is " << got_path;
}
