/*
 * Writes test files into a temporary folder, builds zip archives in memory and redirects the log
 * stream so that a test can read it back. make_zip appends little-endian fields through add16 and
 * add32, which grow the buffer and then write with put16 and put32, the same calls that overwrite
 * a field at a known offset. LogCapture works through the shared log_file pointer, so the capture
 * made last receives the output.
 */
#include "framework/rom/fixtures.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include "platform/entry.h"
#include "platform/fileio.h"

Bytes bytes_of(const std::string &text) { return Bytes(text.begin(), text.end()); }

void write_file(const std::string &path, const Bytes &data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X's in place, so the name has to be a writable array and not a
    // string literal.
    char name[] = "/tmp/romload-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    path_ = std::string(name) + "/";
}

TempFolder::~TempFolder() { std::filesystem::remove_all(path_); }

void put16(Bytes &b, size_t at, uint16_t v) {
    b[at] = v & 0xff;
    b[at + 1] = v >> 8;
}
void put32(Bytes &b, size_t at, uint32_t v) {
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}
static void add16(Bytes &b, uint16_t v) {
    b.resize(b.size() + 2);
    put16(b, b.size() - 2, v);
}
static void add32(Bytes &b, uint32_t v) {
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}

// Negative window bits make zlib leave out its header and checksum trailer, the bare form a zip
// member holds. The buffer has deflateBound bytes, so one Z_FINISH call reaches the end of the
// stream.
Bytes raw_deflate(const Bytes &data) {
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    Bytes out(deflateBound(&s, data.size()));
    s.next_in = const_cast<uint8_t *>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

ZipImage make_zip(const std::vector<ZipMember> &members, const std::string &comment) {
    ZipImage z;
    Bytes &b = z.bytes;
    std::vector<Bytes> stored;
    for (const ZipMember &m : members) {
        Bytes data = m.deflate ? raw_deflate(m.data) : m.data;
        // The CRC and the uncompressed size come from the original bytes, the other size field
        // from what is stored.
        uint32_t crc = crc32_block(0, m.data.data(), static_cast<uint32_t>(m.data.size()));
        z.local_offsets.push_back(static_cast<uint32_t>(b.size()));
        add32(b, 0x04034b50);
        add16(b, 20);
        add16(b, 0);
        add16(b, m.deflate ? 8 : 0);
        add16(b, 0);
        add16(b, 0);
        add32(b, crc);
        add32(b, static_cast<uint32_t>(data.size()));
        add32(b, static_cast<uint32_t>(m.data.size()));
        add16(b, static_cast<uint16_t>(m.name.size()));
        add16(b, 0);
        b.insert(b.end(), m.name.begin(), m.name.end());
        b.insert(b.end(), data.begin(), data.end());
        stored.push_back(data);
    }
    z.directory_offset = static_cast<uint32_t>(b.size());
    for (size_t i = 0; i < members.size(); i++) {
        const ZipMember &m = members[i];
        z.directory_entry_offsets.push_back(static_cast<uint32_t>(b.size()));
        add32(b, 0x02014b50);
        add16(b, 20);
        add16(b, 20);
        add16(b, 0);
        add16(b, m.deflate ? 8 : 0);
        add16(b, 0);
        add16(b, 0);
        add32(b, crc32_block(0, m.data.data(), static_cast<uint32_t>(m.data.size())));
        add32(b, static_cast<uint32_t>(stored[i].size()));
        add32(b, static_cast<uint32_t>(m.data.size()));
        add16(b, static_cast<uint16_t>(m.name.size()));
        add16(b, 0);
        add16(b, 0);
        add16(b, 0);
        add16(b, 0);
        add32(b, 0);
        add32(b, z.local_offsets[i]);
        b.insert(b.end(), m.name.begin(), m.name.end());
    }
    z.end_offset = static_cast<uint32_t>(b.size());
    add32(b, 0x06054b50);
    add16(b, 0);
    add16(b, 0);
    add16(b, static_cast<uint16_t>(members.size()));
    add16(b, static_cast<uint16_t>(members.size()));
    add32(b, z.end_offset - z.directory_offset);
    add32(b, z.directory_offset);
    add16(b, static_cast<uint16_t>(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return z;
}

LogCapture::LogCapture() { log_file = std::tmpfile(); }
// Destroying a later capture leaves log_file null, so an earlier one must check before closing.
LogCapture::~LogCapture() {
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
}
std::string LogCapture::text() {
    std::fflush(log_file);
    long end = std::ftell(log_file);
    std::string out(static_cast<size_t>(end), '\0');
    std::rewind(log_file);
    size_t n = std::fread(out.data(), 1, out.size(), log_file);
    out.resize(n);
    // Reading moved the position. Seeking to the end makes the next log line append, and C
    // requires such a call between a read and a write.
    std::fseek(log_file, 0, SEEK_END);
    return out;
}
