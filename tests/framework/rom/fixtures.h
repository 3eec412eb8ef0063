// Fixtures of the ROM loading tests: temporary folders, files and zip archives.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string &text);
void write_file(const std::string &path, const Bytes &data);

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string &path() const { return path_; }  // ends with '/'
private:
    std::string path_;
};

struct ZipMember {
    std::string name;
    Bytes data;
    bool deflate = false;
};

// A single-disk archive as the usual tools write it. The offsets of each part are
// kept so that tests can damage exactly one field.
struct ZipImage {
    Bytes bytes;
    std::vector<uint32_t> local_offsets, directory_entry_offsets;
    uint32_t directory_offset = 0, end_offset = 0;
};
ZipImage make_zip(const std::vector<ZipMember> &members, const std::string &comment = "");
Bytes raw_deflate(const Bytes &data);

void put16(Bytes &b, size_t at, uint16_t v);
void put32(Bytes &b, size_t at, uint32_t v);

// The log stream, captured for a test.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text();
};
