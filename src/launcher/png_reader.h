// The launcher's own PNG reader for the screenshot pane: chunks checked with zlib's
// crc32, the image data joined and inflated with one uncompress, the rows unfiltered.
// Interlaced files are not de-interlaced; the pane shows only 8-bit RGB.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct PngImage {
    // IHDR; only the bit depth and colour type are used
    uint32_t width;
    uint32_t height;
    uint8_t bit_depth;
    uint8_t colour_type;
    uint8_t compression_method;
    uint8_t filter_method;
    uint8_t interlace_method;
    // Kept from the file, not used by the pane
    std::vector<uint8_t> palette;  // PLTE
    uint32_t palette_entries;
    std::vector<uint8_t> transparency;  // tRNS
    uint32_t transparency_length;
    double gamma;  // gAMA x 0.00001
    uint32_t x_pixels_per_unit;
    uint32_t y_pixels_per_unit;
    uint8_t unit;
    // Decoding
    uint8_t bytes_per_pixel;  // for the filters, at least 1
    int row_bytes;
    std::vector<uint8_t> compressed_data;  // the IDAT chunks joined, only during a decode
    int compressed_size;
    std::vector<uint8_t> inflated_data;  // height x (filter byte + row), only during a decode
    std::vector<uint8_t> pixels;         // height x row bytes, handed to the pane
};

// Largest side the reader takes: far beyond any screenshot, small enough that the
// buffers of a picture stay a few hundred megabytes at most.
constexpr uint32_t PNG_MAX_SIDE = 4096;

// 1 when the file was decoded into pixels, 0 on any failure (the record then holds
// no pixels).
int png_read_file(FILE *file, PngImage *image);
// 1 when the next 8 bytes are the PNG signature.
int png_check_signature(FILE *file);
// 1 when the compressed data inflated to exactly height x (row bytes + 1) bytes.
int png_inflate_image_data(PngImage *image);
// 1 when the pixels were produced from the inflated rows.
int png_unfilter_rows(PngImage *image);
