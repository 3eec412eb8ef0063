// The launcher's PNG reader on files the tests encode themselves, and on damaged ones.
#include "launcher/png_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "png_fixture.h"

namespace {

using namespace png_fixture;

// Decodes the bytes; 1 or 0 as png_read_file says.
int decode(const Bytes &file, PngImage *image) {
    // The handle is closed before the result goes back, so a refused file leaves nothing open and
    // the image is examined with its source already gone.
    FILE *f = open_bytes(file);
    int result = png_read_file(f, image);
    std::fclose(f);
    return result;
}

// Each row encodes a generated picture, decodes it and compares header fields and pixels, so one
// table covers filters, bit depths, colour types and the splitting of the stream into IDAT chunks.
TEST(PngReader, DecodesEveryFilterWidthAndChunking) {
    struct Row {
        const char *what;
        uint32_t width, height;
        uint8_t depth, colour;
        // May hold fewer entries than the picture has rows: a single entry serves 9 rows, and five
        // entries serve 25.
        Bytes filters;
        size_t idat_chunks;
    };
    // 13 pixels of 1 bit take 2 bytes and 7 pixels of 4 bits take 4, so those rows end in a partly
    // used byte and test the rounding up of the row size.
    const Row rows[] = {
        {"no filter", 17, 9, 8, 2, {0}, 1},
        {"sub", 17, 9, 8, 2, {1}, 1},
        {"up", 17, 9, 8, 2, {2}, 1},
        {"average", 17, 9, 8, 2, {3}, 1},
        {"paeth", 17, 9, 8, 2, {4}, 1},
        {"every filter in turn", 31, 25, 8, 2, {0, 1, 2, 3, 4}, 1},
        {"unknown filter takes the bytes", 5, 4, 8, 2, {7, 2}, 1},
        {"one pixel", 1, 1, 8, 2, {4}, 1},
        {"one row", 301, 1, 8, 2, {4}, 1},
        {"one column", 1, 57, 8, 2, {1, 2, 3, 4}, 1},
        {"odd width", 3, 5, 8, 2, {3, 4}, 3},
        {"three chunks", 64, 40, 8, 2, {4, 1}, 3},
        {"a chunk per byte, more than 256", 40, 30, 8, 2, {2, 3}, 100000},
        {"screenshot size", 304, 224, 8, 2, {0, 1, 2, 3, 4}, 7},
        {"grey", 13, 6, 8, 0, {1, 3, 4}, 1},
        {"grey and alpha", 13, 6, 8, 4, {1, 3, 4}, 1},
        {"RGBA", 13, 6, 8, 6, {1, 3, 4}, 1},
        {"16-bit RGB", 9, 6, 16, 2, {1, 3, 4}, 2},
        {"1-bit grey, odd width", 13, 6, 1, 0, {1, 3, 4}, 1},
        {"4-bit palette", 7, 3, 4, 3, {4}, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // 17 x 9 gives 17 * 31 + 9 = 536, so the first five rows pass the same arguments here and
        // differ just in their filter.
        Picture p = make_picture(r.width, r.height, r.depth, r.colour, r.width * 31 + r.height);
        Options o;
        o.filters = r.filters;
        o.idat_chunks = r.idat_chunks;
        // Colour type 3 needs a palette ahead of the image data. 48 bytes make 16 entries of
        // three, as many as a 4-bit index can address.
        if (r.colour == 3) o.before_idat = {{"PLTE", Bytes(48, 7)}};
        PngImage image{};
        // A failed assertion ends the whole test, not just this row, since the fields checked
        // below mean nothing without a decoded picture.
        ASSERT_EQ(decode(encode(p, o), &image), 1);
        EXPECT_EQ(image.width, r.width);
        EXPECT_EQ(image.height, r.height);
        EXPECT_EQ(image.bit_depth, r.depth);
        EXPECT_EQ(image.colour_type, r.colour);
        EXPECT_EQ(static_cast<size_t>(image.row_bytes), p.row_bytes());
        EXPECT_EQ(image.bytes_per_pixel, p.bpp());
        EXPECT_TRUE(image.pixels == p.pixels);
        // The working buffers must be empty again after a success; the pixels alone stay with the
        // caller.
        EXPECT_TRUE(image.compressed_data.empty() && image.inflated_data.empty());
    }
}

// Filtered bytes worked out by hand: Paeth's ties go to left, then up.
TEST(PngReader, PaethPrefersLeftThenUp) {
    // The pixels stay empty because the filtered rows are given by hand below; the picture
    // supplies the size and the format, one byte per pixel.
    Picture p{2, 2, 8, 0, {}};
    // Row 0 (no filter): 10 20.  Row 1 (Paeth): first byte: left 0, up 10, upper-left 0:
    // p = 10, |p-left| 10, |p-up| 0 -> up = 10, +5 = 15.  Second byte: left 15, up 20,
    // upper-left 10: p = 25, distances 10, 5, 15 -> up = 20, +1 = 21.
    Bytes raw = {0, 10, 20, 4, 5, 1};
    // One image serves three decodes in a row, so each must also replace the pixels of the one
    // before.
    PngImage image{};
    ASSERT_EQ(decode(file_with_stream(p, deflate(raw)), &image), 1);
    EXPECT_EQ(image.pixels, (Bytes{10, 20, 15, 21}));
    // All three equal: left wins (left 3, up 3, upper-left 3 -> 3).
    raw = {0, 3, 3, 4, 0, 0};
    ASSERT_EQ(decode(file_with_stream(p, deflate(raw)), &image), 1);
    // The first byte of row 1 has left 0, up 3, upper-left 0: p = 3, distances 3, 0, 3, so up
    // gives 3. The second byte is the tie.
    EXPECT_EQ(image.pixels, (Bytes{3, 3, 3, 3}));
    // Average rounds down and wraps: (0 + 200) >> 1 = 100; (100 + 255) >> 1 = 177, + 100 = 21 (mod 256).
    raw = {0, 200, 255, 3, 0, 100};
    ASSERT_EQ(decode(file_with_stream(p, deflate(raw)), &image), 1);
    EXPECT_EQ(image.pixels, (Bytes{200, 255, 100, 21}));
}

TEST(PngReader, KeepsAncillaryChunksAndPassesOverOthers) {
    Picture p = make_picture(6, 4);
    Options o;
    Bytes gama, phys;
    // gAMA stores the gamma times 100000, so 45455 must come back as 0.45455.
    put32(gama, 45455);
    // The two densities differ by one, so an exchange of x and y would show.
    put32(phys, 2835);
    put32(phys, 2836);
    phys.push_back(1);
    o.before_idat = {
        {"tEXt", {'a', 0, 'b'}},    {"gAMA", gama}, {"pHYs", phys}, {"PLTE", {1, 2, 3, 4, 5, 6, 7}}, {"tRNS", {9, 8}},
        {"prVt", Bytes(100, 0xee)}, {"zzZZ", {}}};
    o.after_idat = {{"tIME", Bytes(7, 1)}};
    o.idat_chunks = 2;
    PngImage image{};
    ASSERT_EQ(decode(encode(p, o), &image), 1);
    EXPECT_TRUE(image.pixels == p.pixels);
    // Seven palette bytes hold two whole entries of three: 7 / 3 = 2. The odd byte is not counted
    // as an entry but stays in the stored palette.
    EXPECT_EQ(image.palette_entries, 2u);
    EXPECT_EQ(image.palette.size(), 7u);
    EXPECT_EQ(image.transparency_length, 2u);
    EXPECT_NEAR(image.gamma, 0.45455, 1e-9);
    EXPECT_EQ(image.x_pixels_per_unit, 2835u);
    EXPECT_EQ(image.y_pixels_per_unit, 2836u);
    EXPECT_EQ(image.unit, 1);
}

// Patches a big-endian word of the file.
Bytes with_word(Bytes f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    return f;
}

// Recomputes the CRC of the chunk at `at` after its data was patched.
Bytes fix_crc(Bytes f, size_t at) {
    // The first byte is widened before its shift, because a promoted int could not hold a top bit
    // moved up by 24.
    uint32_t length = static_cast<uint32_t>(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3];
    // A chunk's CRC covers the four type bytes and the data but not the length, hence the start at
    // 4 and the size of 4 + length.
    uLong crc = crc32(0, &f[at + 4], 4 + length);
    // Length and type take 8 bytes, so the CRC of a 13-byte IHDR lies at + 21. The length field
    // must still be right when this runs.
    return with_word(f, at + 8 + length, static_cast<uint32_t>(crc));
}

TEST(PngReader, RefusesDamagedFiles) {
    Picture p = make_picture(20, 10);
    const Bytes good = encode(p, {{1, 4}, 2, {}, {}, 0});
    const size_t ihdr_at = find_chunk(good, "IHDR"), idat_at = find_chunk(good, "IDAT"),
                 iend_at = find_chunk(good, "IEND");
    const Bytes stream = deflate(filter_rows(p, {}));

    // Changes one bit and leaves the stored CRC as it was, so the two no longer agree.
    auto flip = [&](size_t at) {
        Bytes f = good;
        f[at] ^= 0x40;
        return f;
    };
    // The CRC is made to match the new header, so the refusal has to come from the values
    // themselves and not from the checksum.
    auto header = [&](uint32_t w, uint32_t h, uint8_t depth, uint8_t colour) {
        Bytes f = good;
        Bytes hd = ihdr(w, h, depth, colour);
        std::copy(hd.begin(), hd.end(), f.begin() + ihdr_at + 8);
        return fix_crc(f, ihdr_at);
    };
    Bytes no_idat = signature();
    chunk(no_idat, "IHDR", ihdr(20, 10, 8, 2));
    chunk(no_idat, "IEND", {});
    Bytes no_ihdr = signature();
    chunk(no_ihdr, "IDAT", stream);
    chunk(no_ihdr, "IEND", {});
    Bytes short_ihdr = signature();
    Bytes twelve = ihdr(20, 10, 8, 2);
    // IHDR has 13 bytes of data; this one has 12.
    twelve.pop_back();
    chunk(short_ihdr, "IHDR", twelve);
    chunk(short_ihdr, "IDAT", stream);
    chunk(short_ihdr, "IEND", {});
    Bytes no_iend(good.begin(), good.begin() + static_cast<long>(iend_at));
    Picture fewer = p;
    // The header will still say 10 rows. A filtered row is 1 + 20 * 3 = 61 bytes, so the reader
    // expects 610 and gets 549 here, or 671 from the picture with 11 rows.
    fewer.height = 9;
    fewer.pixels.resize(fewer.row_bytes() * 9);
    Picture more = p;
    more.height = 11;
    more.pixels.resize(more.row_bytes() * 11);

    struct Row {
        const char *what;
        Bytes file;
    };
    const Row rows[] = {
        {"empty file", {}},
        {"bad signature", flip(1)},
        {"CRC of IHDR", flip(ihdr_at + 8)},
        {"CRC of image data", flip(idat_at + 20)},
        {"CRC of IEND", flip(iend_at + 8)},
        {"chunk type changed", flip(iend_at + 5)},
        {"chunk longer than the file", with_word(good, idat_at, static_cast<uint32_t>(good.size()))},
        {"chunk length beyond the format's limit", with_word(good, idat_at, 0xfffffff0u)},
        {"no IEND", no_iend},
        {"no image data", no_idat},
        {"no header", no_ihdr},
        {"header too short", short_ihdr},
        {"huge width", header(0x7fffffff, 10, 8, 2)},
        {"huge height", header(20, 0xffffffff, 8, 2)},
        {"width beyond the largest side", header(PNG_MAX_SIDE + 1, 1, 8, 2)},
        {"more rows than the data can inflate to", header(PNG_MAX_SIDE, PNG_MAX_SIDE, 16, 6)},
        {"zero width", header(0, 10, 8, 2)},
        {"unknown colour type", header(20, 10, 8, 5)},
        {"bit depth 0", header(20, 10, 0, 2)},
        {"bit depth 32", header(20, 10, 32, 2)},
        {"stream ends a row early", file_with_stream(p, deflate(filter_rows(fewer, {})))},
        {"stream has a row too many", file_with_stream(p, deflate(filter_rows(more, {})))},
        {"stream is not zlib", file_with_stream(p, Bytes(200, 0x55))},
        {"stream cut short", file_with_stream(p, Bytes(stream.begin(), stream.end() - 8))},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        PngImage image{};
        EXPECT_EQ(decode(r.file, &image), 0);
        // Pixels must be empty even where the header was good and the failure came late, as with a
        // bad CRC in IEND.
        EXPECT_TRUE(image.pixels.empty());
    }
    // Cut anywhere, the file fails cleanly.
    for (size_t n = 0; n < good.size(); n++) {
        PngImage image{};
        // The lengths run from nothing to one byte short of the whole, so cuts fall inside the
        // signature, lengths, types, data and CRCs.
        ASSERT_EQ(decode(Bytes(good.begin(), good.begin() + static_cast<long>(n)), &image), 0) << n << " bytes";
    }
    PngImage image{};
    // A null file, as a failed open gives, is refused like a damaged one.
    EXPECT_EQ(png_read_file(nullptr, &image), 0);
}

TEST(PngReader, ForgetsThePreviousPicture) {
    Picture p = make_picture(8, 8);
    Options o;
    // Nine bytes are three palette entries, which the second decode has to clear.
    o.before_idat = {{"PLTE", Bytes(9, 1)}};
    PngImage image{};
    ASSERT_EQ(decode(encode(p, o), &image), 1);
    // Without a header of its own the next file has no size, whatever the last one had.
    Bytes no_ihdr = signature();
    chunk(no_ihdr, "IDAT", deflate(filter_rows(p, {})));
    chunk(no_ihdr, "IEND", {});
    // The same image goes in again without being reset by the test; the reader itself must clear
    // the old size, palette and pixels, even for a file it refuses.
    EXPECT_EQ(decode(no_ihdr, &image), 0);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.palette_entries, 0u);
    EXPECT_TRUE(image.palette.empty() && image.pixels.empty());
}

TEST(PngReader, SignatureIsTheFirstEightBytes) {
    Bytes f = signature();
    FILE *file = open_bytes(f);
    EXPECT_EQ(png_check_signature(file), 1);
    std::fclose(file);
    // Seven correct bytes are a short read and count as no signature.
    f.pop_back();
    file = open_bytes(f);
    EXPECT_EQ(png_check_signature(file), 0);
    std::fclose(file);
}

}  // namespace
