// The PNG writer: chunk layout, CRCs, the deflated rows and the pens' colours.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "platform/display.h"
#include "platform/fileio.h"
#include "video/png.h"

namespace {

// Checks write_png and write_png_chunk by what reaches the stream. A test fills the global pen
// cache through PenCache, draws into a bitmap and hands it to write, which returns the bytes of a
// temporary file. chunks_of then splits those bytes and checks each chunk's CRC, and the picture
// data is inflated and compared with the pens' colours pixel by pixel. The failure test covers a
// GameFile with no stream and a stream that refuses every byte.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
    bool crc_ok;
};

uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The file's bytes after the signature, split into chunks.
std::vector<Chunk> chunks_of(const std::vector<uint8_t> &file) {
    std::vector<Chunk> out;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        uint32_t n = be32(&file[at]);
        // A length that runs past the end stops the walk with at short of the file's size, so the
        // check after the loop reports the cut chunk.
        if (at + 12 + n > file.size()) break;
        Chunk c{std::string(reinterpret_cast<const char *>(&file[at + 4]), 4),
                std::vector<uint8_t>(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + n), false};
        // The CRC covers the four type bytes and the data but not the length, hence 4 + n bytes
        // from at + 4.
        c.crc_ok = crc32(0, &file[at + 4], 4 + n) == be32(&file[at + 8 + n]);
        out.push_back(c);
        at += 12 + n;
    }
    EXPECT_EQ(at, file.size());
    return out;
}

// The global palette points into these vectors, so the object must outlive every write that uses
// it; the destructor clears the pointers before the vectors go.
struct PenCache {
    std::vector<uint8_t> rgb;
    std::vector<uint32_t> dirty;
    explicit PenCache(int pens) : rgb(size_t(pens) * 3), dirty(size_t(pens)) {
        display_palette.pen_count = pens;
        display_palette.pen_rgb = rgb.data();
        display_palette.pen_dirty = dirty.data();
    }
    ~PenCache() { display_palette = DisplayPaletteCache{}; }
};

std::vector<uint8_t> write(const ScreenBitmap &b, int *result) {
    GameFile f{};
    f.file = std::tmpfile();
    *result = write_png(&f, &b);
    // The position after writing is the byte count, so it has to be read before the rewind.
    std::vector<uint8_t> bytes(size_t(std::ftell(f.file)));
    std::rewind(f.file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f.file), bytes.size());
    std::fclose(f.file);
    return bytes;
}

TEST(Png, WritesTheVisibleAreaAsTruecolourRows) {
    PenCache cache(8);
    const uint8_t colours[8][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 128}, {1, 2, 3}, {9, 8, 7}, {0, 0, 0}, {0, 0, 0}, {40, 50, 60}};
    std::memcpy(cache.rgb.data(), colours, sizeof colours);
    TestBitmap b(304, 224);
    // The pen moves by 1 along a row and by 3 from row to row, so shifted or swapped pixels show:
    // pixel 4,1 has pen 7.
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 304; x++) b.at(x, y) = uint16_t((x + 3 * y) % 8);
    b.at(0, 0) = 1000;  // a pen the cache does not hold is written black
    int result = 0;
    std::vector<uint8_t> file = write(b.bitmap, &result);
    EXPECT_EQ(result, 1);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<uint8_t>{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a}));
    std::vector<Chunk> chunks = chunks_of(file);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 304 is 1 * 256 + 48; after the height come 8 bits a channel and colour type 2,
    // truecolour.
    EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 1, 48, 0, 0, 0, 224, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "tEXt");
    const char text[] = "Software\0ZOLT 0.5wip (Oct 15 2006)";
    EXPECT_EQ(chunks[2].data, std::vector<uint8_t>(text, text + 34));
    for (const Chunk &c : chunks) EXPECT_TRUE(c.crc_ok) << c.type;
    // IEND is the 12 fixed bytes.
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 12, file.end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82}));

    // A row is a filter byte and 304 * 3 colour bytes, 913 in all. The spare byte lets a stream
    // one byte too long show up in n.
    std::vector<uint8_t> rows(224 * 913 + 1);
    uLongf n = uLongf(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &n, chunks[1].data.data(), uLong(chunks[1].data.size())), Z_OK);
    ASSERT_EQ(n, 224u * 913u);
    for (int y = 0; y < 224; y++) {
        ASSERT_EQ(rows[size_t(y) * 913], 0) << y;
        for (int x = 0; x < 304; x++) {
            int pen = x == 0 && y == 0 ? 0 : (x + 3 * y) % 8;
            const uint8_t *p = &rows[size_t(y) * 913 + 1 + size_t(x) * 3];
            ASSERT_EQ(std::vector<uint8_t>(p, p + 3), std::vector<uint8_t>(colours[pen], colours[pen] + 3)) << x << "," << y;
        }
    }
}

TEST(Png, FailsOnAnythingButAWritablePlainFile) {
    PenCache cache(2);
    TestBitmap b(4, 4);
    GameFile image{};
    image.source = 1;
    EXPECT_EQ(write_png(&image, &b.bitmap), 0);
    // A stream that takes no bytes.
    GameFile full{};
    full.file = std::fopen("/dev/full", "wb");
    ASSERT_NE(full.file, nullptr);
    // Without a buffer the device's refusal reaches the write itself; buffered bytes would seem
    // written until a flush.
    std::setvbuf(full.file, nullptr, _IONBF, 0);
    EXPECT_EQ(write_png(&full, &b.bitmap), 0);
    EXPECT_EQ(write_png_chunk(&full, "IEND", nullptr, 0), 0);
    std::fclose(full.file);
}

}  // namespace
