// A small PNG encoder for the launcher's tests: any filter per row, the image data cut
// into as many IDAT chunks as asked, extra chunks, and hooks to damage the result.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace png_fixture {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data and the CRC over type and data.
inline void chunk(Bytes &out, const std::string &type, const Bytes &data) {
    put32(out, static_cast<uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline Bytes ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
    Bytes h;
    put32(h, width);
    put32(h, height);
    h.insert(h.end(), {depth, colour, 0, 0, interlace});
    return h;
}

inline int channels(uint8_t colour) {
    switch (colour) {
        case 0:
        case 3:
            return 1;
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
    }
}

inline int predict_paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

struct Picture {
    uint32_t width = 1, height = 1;
    uint8_t depth = 8, colour = 2;
    Bytes pixels;  // height rows of row_bytes() each, unfiltered

    size_t row_bytes() const { return (static_cast<size_t>(depth) * channels(colour) * width + 7) / 8; }
    size_t bpp() const {
        size_t b = static_cast<size_t>(depth) * channels(colour) / 8;
        return b ? b : 1;
    }
};

// Deterministic pixel bytes that exercise every filter's carries and Paeth's ties.
inline Picture make_picture(uint32_t width, uint32_t height, uint8_t depth = 8, uint8_t colour = 2, uint32_t seed = 1) {
    Picture p{width, height, depth, colour, {}};
    p.pixels.resize(p.row_bytes() * height);
    uint32_t s = seed;
    for (size_t i = 0; i < p.pixels.size(); i++) {
        s = s * 1103515245u + 12345u;
        // Mostly smooth gradients (as screenshots are) with some noise.
        uint8_t smooth = static_cast<uint8_t>(i / 3 + (i / p.row_bytes()) * 7);
        p.pixels[i] = (s >> 28) < 4 ? static_cast<uint8_t>(s >> 16) : smooth;
    }
    return p;
}

// The filtered rows: each row's filter byte is filters[y % size] (0 when empty);
// filter values above 4 are written as given with the bytes unchanged.
inline Bytes filter_rows(const Picture &p, const Bytes &filters) {
    const size_t row = p.row_bytes(), bpp = p.bpp();
    Bytes out;
    for (uint32_t y = 0; y < p.height; y++) {
        uint8_t f = filters.empty() ? 0 : filters[y % filters.size()];
        out.push_back(f);
        const uint8_t *cur = &p.pixels[y * row];
        const uint8_t *up = y ? cur - row : nullptr;
        for (size_t i = 0; i < row; i++) {
            int a = i >= bpp ? cur[i - bpp] : 0, b = up ? up[i] : 0, c = up && i >= bpp ? up[i - bpp] : 0;
            int pred = 0;
            switch (f) {
                case 1:
                    pred = a;
                    break;
                case 2:
                    pred = b;
                    break;
                case 3:
                    pred = (a + b) / 2;
                    break;
                case 4:
                    pred = predict_paeth(a, b, c);
                    break;
            }
            out.push_back(static_cast<uint8_t>(cur[i] - pred));
        }
    }
    return out;
}

inline Bytes deflate(const Bytes &raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) std::abort();
    packed.resize(size);
    return packed;
}

struct Extra {
    std::string type;
    Bytes data;
};

struct Options {
    Bytes filters;           // per row, cycled
    size_t idat_chunks = 1;  // the zlib stream cut into this many IDAT chunks (at least one byte each)
    std::vector<Extra> before_idat;
    std::vector<Extra> after_idat;
    uint8_t interlace = 0;
};

inline Bytes signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }

// A whole file whose image data is the given zlib stream.
inline Bytes file_with_stream(const Picture &p, const Bytes &stream, const Options &o = {}) {
    Bytes f = signature();
    chunk(f, "IHDR", ihdr(p.width, p.height, p.depth, p.colour, o.interlace));
    for (const Extra &e : o.before_idat) chunk(f, e.type, e.data);
    size_t pieces = o.idat_chunks ? o.idat_chunks : 1;
    if (pieces > stream.size()) pieces = stream.size();
    size_t at = 0;
    for (size_t k = 0; k < pieces; k++) {
        size_t end = stream.size() * (k + 1) / pieces;
        chunk(f, "IDAT", Bytes(stream.begin() + at, stream.begin() + end));
        at = end;
    }
    for (const Extra &e : o.after_idat) chunk(f, e.type, e.data);
    chunk(f, "IEND", {});
    return f;
}

inline Bytes encode(const Picture &p, const Options &o = {}) {
    return file_with_stream(p, deflate(filter_rows(p, o.filters)), o);
}

// An open file holding the bytes, positioned at the start; the caller closes it.
inline FILE *open_bytes(const Bytes &bytes) {
    FILE *f = std::tmpfile();
    if (!f) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

inline bool write_file(const std::string &host_path, const Bytes &bytes) {
    FILE *f = std::fopen(host_path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Offset of the first chunk of that type (its length field), or 0 when there is none.
inline size_t find_chunk(const Bytes &file, const std::string &type) {
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = static_cast<uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == type) return at;
        at += 12 + static_cast<size_t>(length);
    }
    return 0;
}

}  // namespace png_fixture
