// Zip archive reader: the end record, the central directory in memory, and stored
// or raw-deflated members. Archives are outside input: every length, count and
// offset is checked against the file or the directory before it is used.
#include "rom/unzip.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "handheld/files.h"

// Slot 0 holds the archive used last, slot 1 the one before it. A cached archive keeps its
// directory in memory, while its file is closed between loads.
ZipArchiveCache zip_cache;

static constexpr uint32_t END_RECORD_SIGNATURE = 0x06054b50;
static constexpr uint32_t END_RECORD_SIZE = 22;
static constexpr uint32_t DIRECTORY_ENTRY_SIZE = 46;
static constexpr uint32_t LOCAL_HEADER_SIZE = 30;
static constexpr uint32_t INFLATE_CHUNK = 16384;
// Deflate cannot expand data by more than this factor.
static constexpr uint64_t MAX_DEFLATE_RATIO = 1032;

// Zip fields are little-endian and may lie at odd addresses, so they are put together byte by byte
// instead of through a wider pointer.
static uint16_t read16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t read32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

static ZipFailure failures[MAX_ZIP_FAILURES];
static int failure_count;

void clear_zip_failures() { failure_count = 0; }
int zip_failure_count() { return failure_count; }
// The pointer leads into the static table; after clear_zip_failures the same element is filled
// again by the next failure.
const ZipFailure *zip_failure(int i) { return i >= 0 && i < failure_count ? &failures[i] : nullptr; }

static void note_failure(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Keeps the first reason for each archive name and ignores later ones, so repeated lookups in a
// bad archive add nothing. The comparison stops at the length the table can store, because a
// longer name was cut when it was noted. Once the table is full, further failures are dropped.
static void note_failure(const char *path, const char *format, ...) {
    const char *slash = std::strrchr(path, '/'), *backslash = std::strrchr(path, '\\');
    const char *name = slash > backslash ? slash + 1 : backslash ? backslash + 1 : path;
    for (int i = 0; i < failure_count; i++)
        if (std::strncmp(failures[i].archive, name, sizeof failures[i].archive - 1) == 0) return;
    if (failure_count == MAX_ZIP_FAILURES) return;
    ZipFailure &f = failures[failure_count++];
    std::snprintf(f.archive, sizeof f.archive, "%s", name);
    va_list args;
    va_start(args, format);
    std::vsnprintf(f.reason, sizeof f.reason, format, args);
    va_end(args);
}

static bool seek_to(FILE *file, uint32_t offset) { return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0; }

// Works on a half-built archive as well as on a cached one: calloc left the unset pointers null,
// which free accepts, and a slot that holds the archive is emptied so that the cache keeps no
// dangling pointer.
static void close_zip_archive(ZipArchive *zip) {
    for (ZipArchive *&slot : zip_cache.slot)
        if (slot == zip) slot = nullptr;
    std::free(zip->entry_name);
    std::free(zip->directory);
    std::free(zip->end_record);
    std::free(zip->path);
    if (zip->file) std::fclose(zip->file);
    std::free(zip);
}

// Null when found, else why not.
static const char *find_end_of_central_directory(ZipArchive *zip) {
    // A comment of varying length may follow the record, so the search covers a tail of the file
    // that doubles until the record turns up or the whole file has been seen. For a 5000-byte file
    // the tails are 1024, 2048, 4096 and 5000 bytes.
    uint32_t window = 1024;
    for (;;) {
        uint32_t size = window < zip->length ? window : zip->length;
        uint8_t *buffer = static_cast<uint8_t *>(std::malloc(size));
        if (!buffer) return "out of memory";
        if (!seek_to(zip->file, zip->length - size) || std::fread(buffer, 1, size, zip->file) != size) {
            std::free(buffer);
            return "its end cannot be read";
        }
        if (size >= END_RECORD_SIZE) {
            // Runs backwards, so the signature nearest the end wins. The first i tried is size -
            // 22, which guarantees that the copied record has all its fixed fields;
            // open_zip_archive reads them without another length check.
            for (uint32_t i = size - END_RECORD_SIZE + 1; i-- > 0;) {
                if (read32(buffer + i) != END_RECORD_SIGNATURE) continue;
                zip->end_record_length = size - i;
                zip->end_record = static_cast<uint8_t *>(std::malloc(zip->end_record_length));
                if (zip->end_record) std::memcpy(zip->end_record, buffer + i, zip->end_record_length);
                std::free(buffer);
                return zip->end_record ? nullptr : "out of memory";
            }
        }
        std::free(buffer);
        if (size == zip->length) return "it has no end of central directory record (truncated, or not a zip archive)";
        // Doubling a size above 0x7fffffff would overflow 32 bits, so the next tail is then the
        // whole file.
        window = size > 0x7fffffff ? zip->length : 2 * size;
    }
}

// Takes ownership of the unfinished archive and returns null, so that open_zip_archive can leave
// at any stage with one statement.
static ZipArchive *refuse(ZipArchive *zip, const char *path, const char *reason) {
    note_failure(path, "%s", reason);
    close_zip_archive(zip);
    return nullptr;
}

static ZipArchive *open_zip_archive(const char *path) {
    // Zeroed memory matters here: refuse may close the archive before most of its pointers are
    // set.
    ZipArchive *zip = static_cast<ZipArchive *>(std::calloc(1, sizeof(ZipArchive)));
    if (!zip) {
        note_failure(path, "out of memory");
        return nullptr;
    }
    zip->file = handheld_fopen(path, "rb");
    if (!zip->file || std::fseek(zip->file, 0, SEEK_END) != 0) return refuse(zip, path, "it cannot be opened");
    long length = std::ftell(zip->file);
    if (length <= 0) return refuse(zip, path, length == 0 ? "it is empty" : "it cannot be opened");
    if (static_cast<unsigned long>(length) > 0xffffffffu) return refuse(zip, path, "it is larger than 4 GB");
    zip->length = static_cast<uint32_t>(length);
    if (const char *why = find_end_of_central_directory(zip)) return refuse(zip, path, why);
    const uint8_t *e = zip->end_record;
    zip->this_disk = read16(e + 4);
    zip->directory_disk = read16(e + 6);
    zip->entries_on_disk = read16(e + 8);
    zip->entries_total = read16(e + 10);
    zip->directory_size = read32(e + 12);
    zip->directory_offset = read32(e + 16);
    // The comment is only kept; one longer than the file is cut to what is there.
    uint32_t comment_room = zip->end_record_length - END_RECORD_SIZE;
    zip->comment_length = read16(e + 20);
    if (zip->comment_length > comment_room) zip->comment_length = static_cast<uint16_t>(comment_room);
    // Points into end_record and is released with it, so it must not be freed on its own.
    zip->comment = e + END_RECORD_SIZE;
    if (zip->this_disk != zip->directory_disk || zip->entries_on_disk != zip->entries_total)
        return refuse(zip, path, "it spans several disks");
    if (zip->entries_total == 0) return refuse(zip, path, "it has no members");
    // The size is compared with the room left after the offset, since a 32-bit sum could wrap:
    // 0xfffffff0 + 0x20 would give 0x10. The subtraction relies on the first test having passed.
    if (zip->directory_offset > zip->length || zip->directory_size > zip->length - zip->directory_offset)
        return refuse(zip, path, "its central directory lies outside the file (truncated)");
    // malloc(0) may return null, which would be taken for lack of memory; hence at least one byte.
    zip->directory = static_cast<uint8_t *>(std::malloc(zip->directory_size ? zip->directory_size : 1));
    if (!zip->directory) return refuse(zip, path, "out of memory");
    if (!seek_to(zip->file, zip->directory_offset) ||
        std::fread(zip->directory, 1, zip->directory_size, zip->file) != zip->directory_size)
        return refuse(zip, path, "its central directory cannot be read");
    // The archive needs its own copy of the path, both as the key for cache lookups and for
    // reopening the file after close_file.
    zip->path = strdup(path);
    if (!zip->path) return refuse(zip, path, "out of memory");
    zip->cursor = 0;
    return zip;
}

// Decodes the directory entry at the cursor into zip->entry and moves the cursor past it. False
// means the end, an entry cut off by the directory's end, or no memory; the caller treats them
// alike and stops. The fixed 46 bytes must be present before any field is read.
static bool next_zip_entry(ZipArchive *zip) {
    if (zip->cursor >= zip->directory_size || zip->directory_size - zip->cursor < DIRECTORY_ENTRY_SIZE) return false;
    const uint8_t *h = zip->directory + zip->cursor;
    ZipEntryFields &f = zip->entry;
    f.signature = read32(h);
    f.version_made_by = h[4];
    f.made_by_host = h[5];
    f.version_needed = h[6];
    f.needed_host = h[7];
    f.flags = read16(h + 8);
    f.method = read16(h + 10);
    f.time = read16(h + 12);
    f.date = read16(h + 14);
    f.crc32 = read32(h + 16);
    f.compressed_size = read32(h + 20);
    f.uncompressed_size = read32(h + 24);
    f.name_length = read16(h + 28);
    f.extra_length = read16(h + 30);
    f.comment_length = read16(h + 32);
    f.disk_number_start = read16(h + 34);
    f.internal_attributes = read16(h + 36);
    f.external_attributes = read32(h + 38);
    f.local_header_offset = read32(h + 42);
    if (zip->directory_size - zip->cursor - DIRECTORY_ENTRY_SIZE < f.name_length) return false;
    // The name in the directory has no terminating zero, so a terminated copy is made. It replaces
    // the previous entry's name, and a pointer to that one is invalid from here on.
    char *name = static_cast<char *>(std::malloc(f.name_length + 1u));
    if (!name) return false;
    std::memcpy(name, h + DIRECTORY_ENTRY_SIZE, f.name_length);
    name[f.name_length] = 0;
    std::free(zip->entry_name);
    zip->entry_name = name;
    // Three 16-bit lengths from the archive are added in 64 bits and the result is capped at the
    // directory's end. With an 8-byte name and nothing else, the cursor moves by 54. An entry
    // whose extra field or comment overruns the directory still counts, but is the last.
    uint64_t next = uint64_t(zip->cursor) + DIRECTORY_ENTRY_SIZE + f.name_length + f.extra_length + f.comment_length;
    zip->cursor = next > zip->directory_size ? zip->directory_size : static_cast<uint32_t>(next);
    return true;
}

// Positions the file at the current entry's data; -1 when it is not inside the file.
static int seek_zip_entry_data(ZipArchive *zip) {
    // load_zipped_file closes the file after each lookup that leaves the archive cached, so a
    // cache hit arrives here without one.
    if (!zip->file) {
        zip->file = handheld_fopen(zip->path, "rb");
        if (!zip->file) return -1;
    }
    uint8_t local[LOCAL_HEADER_SIZE];
    uint64_t header = zip->entry.local_header_offset;
    if (header + LOCAL_HEADER_SIZE > zip->length || !seek_to(zip->file, static_cast<uint32_t>(header)) ||
        std::fread(local, 1, sizeof local, zip->file) != sizeof local)
        return -1;
    // The local header carries its own name and extra lengths, which may differ from those in the
    // directory, so the data position must come from here. A header at 0 with an 8-byte name and
    // no extra field puts the data at 38.
    uint64_t data = header + LOCAL_HEADER_SIZE + read16(local + 26) + read16(local + 28);
    if (data + zip->entry.compressed_size > zip->length) return -1;
    return seek_to(zip->file, static_cast<uint32_t>(data)) ? 0 : -1;
}

// Gives 0 only when the deflate stream ends in the last chunk and has filled the output exactly; a
// stream that stops early, runs on or yields too little gives -1.
static int inflate_zip_entry(FILE *file, uint32_t in_size, uint8_t *out, uint32_t out_size) {
    z_stream stream{};
    // Negative window bits select raw deflate: zip members carry no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return -1;
    stream.next_out = out;
    stream.avail_out = out_size;
    // One byte more than a chunk: the last chunk is offered with a spare zero byte.
    uint8_t *input = static_cast<uint8_t *>(std::calloc(INFLATE_CHUNK + 1, 1));
    if (!input) {
        inflateEnd(&stream);
        return -1;
    }
    int result = -1;
    while (in_size > 0) {
        uint32_t want = in_size < INFLATE_CHUNK ? in_size : INFLATE_CHUNK;
        if (std::fread(input, 1, want, file) != want) break;
        // Must come before avail_in is set, because zero left over is what marks the last chunk.
        // For 20000 compressed bytes, inflate is offered 16384 and then 3616 + 1.
        in_size -= want;
        stream.next_in = input;
        stream.avail_in = in_size == 0 ? want + 1 : want;
        int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            int end = inflateEnd(&stream);
            std::free(input);
            return end == Z_OK && stream.avail_out == 0 && in_size == 0 ? 0 : -1;
        }
        if (status != Z_OK) break;
    }
    inflateEnd(&stream);
    std::free(input);
    return result;
}

static int read_zip_entry(ZipArchive *zip, uint8_t *buffer) {
    const ZipEntryFields &f = zip->entry;
    if (f.method == 0) {
        // The buffer was sized by the uncompressed size while the read uses the compressed one, so
        // the two must agree or the read could overrun it.
        if (f.compressed_size != f.uncompressed_size || seek_zip_entry_data(zip) != 0) return -1;
        return std::fread(buffer, 1, f.compressed_size, zip->file) == f.compressed_size ? 0 : -1;
    }
    if (f.method == 8) {
        if (f.version_needed > 20 || f.needed_host != 0 || f.disk_number_start != zip->this_disk) return -1;
        if (seek_zip_entry_data(zip) != 0) return -1;
        return inflate_zip_entry(zip->file, f.compressed_size, buffer, f.uncompressed_size);
    }
    return -1;
}

// Returns the archive with its cursor at the first entry and moves it to slot 0; without the
// rewind, a search would start behind the previous match. The caller must not free the result,
// which belongs to the cache.
static ZipArchive *open_cached_zip_archive(const char *path) {
    for (int i = 0; i < 2; i++) {
        ZipArchive *zip = zip_cache.slot[i];
        if (zip && std::strcmp(zip->path, path) == 0) {
            zip->cursor = 0;
            if (i == 1) {
                zip_cache.slot[1] = zip_cache.slot[0];
                zip_cache.slot[0] = zip;
            }
            return zip;
        }
    }
    // Opened before anything is evicted, so a failed open leaves both cached archives in place.
    ZipArchive *zip = open_zip_archive(path);
    if (!zip) return nullptr;
    if (zip_cache.slot[1]) close_zip_archive(zip_cache.slot[1]);
    zip_cache.slot[1] = zip_cache.slot[0];
    zip_cache.slot[0] = zip;
    return zip;
}

// Gives up only the file handle; the directory stays in memory for the next lookup.
static void close_file(ZipArchive *zip) {
    if (zip->file) std::fclose(zip->file);
    zip->file = nullptr;
}

// Ignores case and any folder inside the archive: an entry "sub/ABC.BIN" matches "abc.bin".
static bool name_matches(const char *entry_name, const char *name) {
    const char *base = std::strrchr(entry_name, '/');
    return strcasecmp(base ? base + 1 : entry_name, name) == 0;
}

// A member that claims more data than its archive could hold, or that could not be
// read anyway, is refused before its buffer is allocated.
static bool sizes_plausible(const ZipArchive *zip) {
    const ZipEntryFields &f = zip->entry;
    if (f.compressed_size > zip->length) return false;
    if (f.method == 0) return f.uncompressed_size == f.compressed_size;
    // The product needs 64 bits, as a large compressed size times 1032 exceeds 32. For 100
    // compressed bytes the limit is 101 * 1032 = 104232.
    if (f.method == 8) return f.uncompressed_size <= (uint64_t(f.compressed_size) + 1) * MAX_DEFLATE_RATIO;
    return false;
}

// On success the caller owns the buffer and releases it with free. On failure *buffer is left
// untouched, but *size may already have been overwritten.
int load_zipped_file(const char *archive_path, const char *name, void **buffer, uint32_t *size) {
    if (!archive_path || !name || !buffer || !size) return -1;
    ZipArchive *zip = open_cached_zip_archive(archive_path);
    if (!zip) return -1;
    while (next_zip_entry(zip)) {
        char crc_text[9];
        std::snprintf(crc_text, sizeof crc_text, "%08x", zip->entry.crc32);
        // Besides its file name, a member can be asked for by its CRC as eight lowercase hex
        // digits, which is how load_file finds renamed ROMs. A zero CRC is left out of this, so
        // "00000000" does not match such entries. The first match in directory order is taken.
        bool match = name_matches(zip->entry_name, name) ||
                     (zip->entry.crc32 != 0 && std::strcmp(crc_text, name) == 0);
        if (!match) continue;
        if (!sizes_plausible(zip)) {
            if (zip->entry.method != 0 && zip->entry.method != 8)
                note_failure(archive_path, "member %s is compressed by method %u (only stored or deflated is read)",
                             zip->entry_name, zip->entry.method);
            else
                note_failure(archive_path, "member %s gives sizes its archive cannot hold", zip->entry_name);
            // The failure has to be noted first, since closing frees entry_name. It also takes the
            // archive out of the cache, so a later request opens it afresh.
            close_zip_archive(zip);
            return -1;
        }
        *size = zip->entry.uncompressed_size;
        // An empty member still gets a real buffer, so a null pointer can only mean that memory
        // ran out.
        uint8_t *data = static_cast<uint8_t *>(std::malloc(*size ? *size : 1));
        if (!data) {
            std::printf("load_zipped_file(): Unable to allocate %d bytes of RAM\n", static_cast<int>(*size));
            note_failure(archive_path, "out of memory for member %s", zip->entry_name);
            close_zip_archive(zip);
            return -1;
        }
        if (read_zip_entry(zip, data) != 0) {
            note_failure(archive_path, "member %s is damaged or truncated", zip->entry_name);
            std::free(data);
            close_zip_archive(zip);
            return -1;
        }
        close_file(zip);
        *buffer = data;
        return 0;
    }
    // A name that is not in the archive is an ordinary miss: no failure is noted and the archive
    // stays cached for the next name.
    close_file(zip);
    return -1;
}

void close_zip_cache() {
    // The loop variable is a copy of the slot's pointer, so close_zip_archive can clear the slot
    // itself during the walk.
    for (ZipArchive *zip : zip_cache.slot)
        if (zip) close_zip_archive(zip);
}
