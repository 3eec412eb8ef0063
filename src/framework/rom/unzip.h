// Reading single members of zip archives (stored or deflated), with a cache of
// the two archives used last: a ROM set is read member after member.
#pragma once
#include <cstdint>
#include <cstdio>

// The current central-directory entry.
struct ZipEntryFields {
    uint32_t signature;
    uint8_t version_made_by, made_by_host;
    uint8_t version_needed, needed_host;
    uint16_t flags;
    uint16_t method;
    uint16_t time, date;
    uint32_t crc32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
    uint16_t name_length, extra_length, comment_length;
    uint16_t disk_number_start;
    uint16_t internal_attributes;
    uint32_t external_attributes;
    uint32_t local_header_offset;
};

struct ZipArchive {
    char *path;  // the cache key
    FILE *file;  // closed after each member read, reopened on demand
    uint32_t length;
    uint8_t *end_record;  // from the end record's signature to the end of the file
    uint32_t end_record_length;
    uint16_t this_disk, directory_disk, entries_on_disk, entries_total;
    uint32_t directory_size, directory_offset;
    uint16_t comment_length;
    const uint8_t *comment;  // inside end_record
    uint8_t *directory;      // the whole central directory
    uint32_t cursor;         // offset in directory of the next entry
    ZipEntryFields entry;
    char *entry_name;
};

// The archives used last, most recent first.
struct ZipArchiveCache {
    ZipArchive *slot[2];
};
extern ZipArchiveCache zip_cache;

// 0 and a new malloc'd buffer holding the member named `name` (its part after the
// last '/', any case) or whose CRC-32 reads as `name` in "%08x"; -1 otherwise.
int load_zipped_file(const char *archive_path, const char *name, void **buffer, uint32_t *size);
// Closes every cached archive (tests and shutdown).
void close_zip_cache();

// Why archives could not be read since the last clear: each archive (by its file name)
// once, with the first reason found. A ROM set's report names them.
struct ZipFailure {
    char archive[64];
    char reason[128];
};
inline constexpr int MAX_ZIP_FAILURES = 8;
void clear_zip_failures();
int zip_failure_count();
const ZipFailure *zip_failure(int i);
