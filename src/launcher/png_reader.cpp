// Every length a file gives is checked against what is left of the file before it is
// read, and the picture's buffers against what its image data can inflate to, so a
// damaged or hostile screenshot costs nothing but its own bytes.
#include "launcher/png_reader.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t CHUNK_IHDR = 0x49484452;
constexpr uint32_t CHUNK_PLTE = 0x504C5445;
constexpr uint32_t CHUNK_IDAT = 0x49444154;
constexpr uint32_t CHUNK_IEND = 0x49454E44;
constexpr uint32_t CHUNK_TRNS = 0x74524E53;
constexpr uint32_t CHUNK_GAMA = 0x67414D41;
constexpr uint32_t CHUNK_PHYS = 0x70485973;

// A chunk is never longer than this (the format's own limit).
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7fffffff;
// Deflate gives at most 1032 bytes for each byte it reads (a 258-byte match in two bits).
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

uint32_t be32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

int channels_of(uint8_t colour_type) {
    switch (colour_type) {
        case 0:
            return 1;  // grey
        case 2:
            return 3;  // RGB
        case 3:
            return 1;  // palette
        case 4:
            return 2;  // grey and alpha
        case 6:
            return 4;  // RGB and alpha
        default:
            return 0;
    }
}

bool read_exact(FILE *file, void *buffer, size_t length) {
    return length == 0 || std::fread(buffer, 1, length, file) == length;
}

// Bytes from the current position to the end of the file; -1 when it cannot be told.
long bytes_left(FILE *file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

int paeth(int left, int up, int upper_left) {
    int p = left + up - upper_left;
    int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upper_left);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upper_left;
}

// Reads the chunks up to IEND; false on a short read, a bad CRC or a length the file
// cannot hold.
bool read_chunks(FILE *file, PngImage *image, long left) {
    std::vector<uint8_t> data;
    for (;;) {
        uint8_t head[8];
        if (left < 12 || !read_exact(file, head, 8)) return false;
        left -= 8;
        uint32_t length = be32(head), type = be32(head + 4);
        if (length > MAX_CHUNK_LENGTH || static_cast<uint64_t>(length) + 4 > static_cast<uint64_t>(left)) return false;
        data.resize(length);
        if (!read_exact(file, data.data(), length)) return false;
        uint8_t stored[4];
        if (!read_exact(file, stored, 4)) return false;
        left -= static_cast<long>(length) + 4;
        uLong crc = crc32(0, head + 4, 4);
        if (length) crc = crc32(crc, data.data(), length);
        if (static_cast<uint32_t>(crc) != be32(stored)) return false;

        switch (type) {
            case CHUNK_IDAT:
                if (static_cast<uint64_t>(image->compressed_data.size()) + length > INT_MAX) return false;
                image->compressed_data.insert(image->compressed_data.end(), data.begin(), data.end());
                break;
            case CHUNK_IEND:
                image->compressed_size = static_cast<int>(image->compressed_data.size());
                return true;
            case CHUNK_IHDR:
                if (length < 13) return false;
                image->width = be32(&data[0]);
                image->height = be32(&data[4]);
                image->bit_depth = data[8];
                image->colour_type = data[9];
                image->compression_method = data[10];
                image->filter_method = data[11];
                image->interlace_method = data[12];
                break;
            case CHUNK_PLTE:
                image->palette = data;
                image->palette_entries = length / 3;
                break;
            case CHUNK_TRNS:
                image->transparency = data;
                image->transparency_length = length;
                break;
            case CHUNK_GAMA:
                if (length >= 4) image->gamma = be32(&data[0]) * 0.00001;
                break;
            case CHUNK_PHYS:
                if (length >= 9) {
                    image->x_pixels_per_unit = be32(&data[0]);
                    image->y_pixels_per_unit = be32(&data[4]);
                    image->unit = data[8];
                }
                break;
            default:  // every other chunk, critical or not, is passed over
                break;
        }
    }
}

// Sets the row geometry; false when the header is missing or gives a picture the reader
// does not take, or more rows than the image data can hold.
bool plan_rows(PngImage *image) {
    int channels = channels_of(image->colour_type);
    if (image->width == 0 || image->height == 0 || image->width > PNG_MAX_SIDE || image->height > PNG_MAX_SIDE ||
        channels == 0 || image->bit_depth == 0 || image->bit_depth > 16)
        return false;
    int bytes_per_pixel = image->bit_depth * channels / 8;
    image->bytes_per_pixel = static_cast<uint8_t>(bytes_per_pixel < 1 ? 1 : bytes_per_pixel);
    uint64_t bits = static_cast<uint64_t>(image->bit_depth) * channels * image->width;
    image->row_bytes = static_cast<int>((bits + 7) / 8);
    uint64_t inflated = static_cast<uint64_t>(image->height) * (image->row_bytes + 1);
    return inflated <= static_cast<uint64_t>(image->compressed_size) * MAX_INFLATE_RATIO;
}

void release(PngImage *image) {
    image->compressed_data = {};
    image->inflated_data = {};
    image->pixels = {};
}

}  // namespace

int png_check_signature(FILE *file) {
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[8];
    if (!read_exact(file, head, 8)) return 0;
    for (int i = 0; i < 8; i++)
        if (head[i] != signature[i]) return 0;
    return 1;
}

int png_inflate_image_data(PngImage *image) {
    size_t size = static_cast<size_t>(image->height) * (static_cast<size_t>(image->row_bytes) + 1);
    image->inflated_data.resize(size);
    uLongf produced = static_cast<uLongf>(size);
    int result = uncompress(image->inflated_data.data(), &produced, image->compressed_data.data(),
                            static_cast<uLong>(image->compressed_data.size()));
    image->compressed_data = {};
    // A stream that ends early would leave rows of nothing: the file is damaged.
    return result == Z_OK && produced == size ? 1 : 0;
}

int png_unfilter_rows(PngImage *image) {
    const size_t row = static_cast<size_t>(image->row_bytes);
    const size_t bpp = image->bytes_per_pixel;
    if (image->inflated_data.size() != image->height * (row + 1)) return 0;
    image->pixels.resize(image->height * row);
    const uint8_t *in = image->inflated_data.data();
    uint8_t *out = image->pixels.data();
    for (uint32_t y = 0; y < image->height; y++, in += row + 1, out += row) {
        const uint8_t filter = in[0];
        const uint8_t *src = in + 1;
        const uint8_t *up = y ? out - row : nullptr;
        for (size_t i = 0; i < row; i++) {
            int left = i >= bpp ? out[i - bpp] : 0;
            int above = up ? up[i] : 0;
            int upper_left = up && i >= bpp ? up[i - bpp] : 0;
            int add;
            switch (filter) {
                case 1:
                    add = left;
                    break;
                case 2:
                    add = above;
                    break;
                case 3:
                    add = (left + above) >> 1;
                    break;
                case 4:
                    add = paeth(left, above, upper_left);
                    break;
                default:
                    add = 0;
                    break;  // none, or a filter the format does not know
            }
            out[i] = static_cast<uint8_t>(src[i] + add);
        }
    }
    image->inflated_data = {};
    return 1;
}

int png_read_file(FILE *file, PngImage *image) {
    // Nothing of the previous picture survives: a file without its own header must not
    // decode with the last one's.
    *image = PngImage{};
    if (!file) return 0;
    try {
        if (!png_check_signature(file)) return 0;
        long left = bytes_left(file);
        bool ok = left >= 0 && read_chunks(file, image, left) && plan_rows(image) && png_inflate_image_data(image) &&
                  png_unfilter_rows(image);
        if (!ok) release(image);
        return ok ? 1 : 0;
    } catch (const std::bad_alloc &) {
        release(image);
        return 0;
    }
}
