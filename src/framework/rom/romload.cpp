// ROM loading: the game's RomModule list declares the memory regions and the files
// that fill them; each file is looked for along the parent chain, first by name,
// then by its CRC-32 written as text. A ROM set is outside input: nothing written
// here lands outside its region, whatever the files hold. The report goes to the log
// a line each, so that a terminal or an editor shows every line.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "machine/driver.h"
#include "machine/osdepend.h"
#include "rom/romload.h"
#include "rom/unzip.h"

static constexpr size_t REPORT_SIZE = 4096;
// File lines stop short of the end so that the closing verdict always fits.
static constexpr size_t VERDICT_ROOM = 64;

static char report[REPORT_SIZE];
static size_t report_length;
static bool report_full;
static bool warning_noted, error_noted;
static int interleave_lane_count;  // for the process: lanes 1, 0, 3, 2 in turn
static uint32_t random_state = 0x2545f491;

static void log_text(const char *format, ...) {
    if (!log_file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log_file, format, args);
    va_end(args);
}

// Appends a line to the report. The report is cut between whole lines: from the first
// line that does not fit, no later one is added, so what is there reads in order.
static void report_line(const char *format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n <= 0 || report_full) return;
    size_t length = std::min(static_cast<size_t>(n), sizeof line - 1);
    line[length - 1] = '\n';  // a line cut to its buffer still ends as a line
    if (report_length + length >= REPORT_SIZE - VERDICT_ROOM) {
        report_full = true;
        return;
    }
    std::memcpy(report + report_length, line, length + 1);
    report_length += length;
}

static void report_verdict(const char *text) {
    size_t n = std::strlen(text);
    if (report_length + n < REPORT_SIZE) {
        std::memcpy(report + report_length, text, n + 1);
        report_length += n;
    }
}

static uint8_t random_byte() {
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    return static_cast<uint8_t>(random_state >> 24);
}

static bool is_header(const RomEntry &e) { return !e.name && e.length == 0; }
static bool is_end(const RomEntry &e) { return is_header(e) && e.offset == 0; }
static bool is_reload(const RomEntry &e) { return e.name == ROM_RELOAD_NAME; }
static bool is_continuation(const RomEntry &e) { return !e.name && e.length != 0; }
// The entries after a file entry that belong to it.
static bool belongs_to_file(const RomEntry &e) { return is_continuation(e) || is_reload(e); }
static uint32_t length_of(const RomEntry &e) { return e.length & ROM_LENGTH_MASK; }

struct Region {
    uint8_t *base;
    uint32_t size;
};

static void release_all_regions() {
    for (int i = 0; i < MAX_REGIONS; i++) {
        if (machine_state.region_base[i]) release_region_pages(machine_state.region_base[i], machine_state.region_size[i]);
        machine_state.region_base[i] = nullptr;
        machine_state.region_size[i] = 0;
    }
}

// Ends loading: the message, the closing line, no regions.
static int fatal(GameFile *file, const char *format, ...) {
    if (file) game_file_close(file);
    if (log_file) {
        va_list args;
        va_start(args, format);
        std::vfprintf(log_file, format, args);
        va_end(args);
        std::fprintf(log_file, "\n%20s\n", "");
        std::fflush(log_file);
    }
    release_all_regions();
    return 1;
}

// The root record that ends every chain has no name: it is no set, and "roms" itself
// must not stand in for one.
static GameFile *open_along_chain(const char *name, const GameEntry **found_in = nullptr) {
    for (const GameEntry *set = machine_state.game; set; set = set->parent)
        if (set->short_name && *set->short_name)
            if (GameFile *f = game_file_open(set->short_name, name, FILE_ROM, 0)) {
                if (found_in) *found_in = set;
                return f;
            }
    return nullptr;
}

// The sets that gave files of unknown checksum, each named once in the report.
static const GameEntry *unchecked_sets[8];
static int unchecked_set_count;

static void note_unchecked_set(const GameEntry *set) {
    for (int i = 0; i < unchecked_set_count; i++)
        if (unchecked_sets[i] == set) return;
    if (unchecked_set_count < 8) unchecked_sets[unchecked_set_count++] = set;
}

// Archives that could not be read are named once, before the files they hid.
static int zip_failures_reported;

static void report_zip_failures() {
    for (; zip_failures_reported < zip_failure_count(); zip_failures_reported++) {
        const ZipFailure *f = zip_failure(zip_failures_reported);
        report_line("%s could not be read: %s\n", f->archive, f->reason);
    }
}

// Pseudo-random bytes for a file that is missing but has no good dump anyway.
static void fill_missing(const Region &r, const RomEntry *entry) {
    for (const RomEntry *e = entry; e == entry || belongs_to_file(*e); e++) {
        uint32_t length = length_of(*e);
        bool every_other = e->length & ROM_EVERY_OTHER_BYTE;
        uint64_t at = every_other ? e->offset ^ 1u : e->offset;
        for (uint32_t k = 0; k < length; k++, at += every_other ? 2 : 1)
            if (at < r.size) r.base[at] = random_byte();
    }
}

static void merge_nibbles(uint8_t *dest, const uint8_t *src, uint32_t n, bool high) {
    for (uint32_t k = 0; k < n; k++)
        dest[k] = high ? static_cast<uint8_t>((dest[k] & 0x0f) | (src[k] << 4))
                       : static_cast<uint8_t>((dest[k] & 0xf0) | (src[k] & 0x0f));
}

// Loads one file entry and the entries that belong to it; 1 on a fatal error.
static int load_file(const Region &r, const RomEntry *&entry) {
    const RomEntry *first = entry;
    const char *name = first->name;
    log_text("loading %-12s\n", name);
    const bool unknown = first->checksum_unknown;
    const GameEntry *found_in = nullptr;
    GameFile *file = open_along_chain(name, &found_in);
    if (!file && !unknown) {
        char crc_name[9];
        std::snprintf(crc_name, sizeof crc_name, "%08x", first->crc);
        file = open_along_chain(crc_name);
    }
    report_zip_failures();
    if (!file) {
        if (first->crc == 0 && !unknown) {
            report_line("%-12s NOT FOUND (NO GOOD DUMP KNOWN)\n", name);
            warning_noted = true;
        } else {
            report_line("%-12s NOT FOUND\n", name);
            error_noted = true;
        }
        if (!error_noted) fill_missing(r, first);
        for (entry++; belongs_to_file(*entry); entry++) {
        }
        return 0;
    }

    uint32_t expected = 0;
    bool read_short = false;
    for (; entry == first || belongs_to_file(*entry); entry++) {
        const RomEntry &e = *entry;
        uint32_t length = length_of(e);
        uint32_t flags = e.length & ~ROM_LENGTH_MASK;
        if (is_reload(e))
            file->position = 0;
        else
            expected += length;
        // The last byte each mode writes must lie inside the region.
        uint64_t end = uint64_t(e.offset) + length;
        if ((flags & ROM_EVERY_OTHER_BYTE) && !(flags & ROM_NIBBLES))
            end = std::max<uint64_t>(end, uint64_t(e.offset & ~1u) + 2ull * length);
        int lane = 0;
        if ((flags & ROM_FOUR_WAY) && !(flags & (ROM_NIBBLES | ROM_EVERY_OTHER_BYTE))) {
            static constexpr int lanes[4] = {1, 0, 3, 2};
            lane = lanes[interleave_lane_count % 4];
            if (length) end = std::max<uint64_t>(end, uint64_t(e.offset) + lane + 4ull * (length - 1) + 1);
        }
        if (end > r.size) return fatal(file, "Error in RomModule definition: %s out of memory region space\r", name);
        uint8_t *dest = r.base + e.offset;
        uint32_t got = 0;
        if (flags & ROM_NIBBLES) {
            uint8_t *temp = static_cast<uint8_t *>(std::malloc(length ? length : 1));
            if (!temp) return fatal(file, "Out of memory reading ROM %s\r", name);
            got = game_file_read(file, temp, length);
            merge_nibbles(dest, temp, got, flags & ROM_EVERY_OTHER_BYTE);
            std::free(temp);
        } else if (flags & ROM_EVERY_OTHER_BYTE) {
            got = game_file_read_strided(file, r.base + (e.offset ^ 1u), length, 2);
        } else if (flags & ROM_FOUR_WAY) {
            uint8_t *temp = static_cast<uint8_t *>(std::malloc(length ? length : 1));
            if (!temp) return fatal(file, "Out of memory reading ROM %s\r", name);
            got = game_file_read(file, temp, length);
            interleave_lane_count++;
            for (uint32_t k = 0; k < got; k++) dest[lane + 4 * size_t(k)] = temp[k];
            std::free(temp);
            got = length;  // a short interleaved read shows as a wrong length
        } else {
            got = game_file_read(file, dest, length);
            if ((flags & ROM_SWAP_PAIRS) && !(flags & ROM_KEEP_PAIRS))
                for (uint32_t k = 0; k + 1 < length; k += 2) std::swap(dest[k], dest[k + 1]);
            got = length;
        }
        if (got < length && !unknown) read_short = true;  // a file of unknown checksum may be short
    }
    // A line among the others, once for the file, however many of its entries came short.
    if (read_short) {
        report_line("Unable to read ROM %s\n", name);
        warning_noted = true;
    }
    if (unknown) note_unchecked_set(found_in);
    // of a file of unknown checksum only a length too long for its slot is known to be wrong
    if (unknown ? file->size > expected : file->size != expected) {
        report_line("%-12s WRONG LENGTH (expected: %08x found: %08x)\n", name, expected, file->size);
        warning_noted = true;
    }
    if (file->crc != first->crc && !unknown) {
        warning_noted = true;
        if (first->crc == 0)
            report_line("%-12s NO GOOD DUMP KNOWN\n", name);
        else if (first->crc == ~file->crc)
            report_line("%-12s ROM NEEDS REDUMP\n", name);
        else
            report_line("%-12s WRONG CRC (expected: %08x found: %08x)\n", name, first->crc, file->crc);
    }
    game_file_close(file);
    return 0;
}

int readroms() {
    const RomEntry *entry = machine_state.game ? machine_state.game->rom_list : nullptr;
    if (!entry) return 0;
    for (int i = 0; i < MAX_REGIONS; i++) machine_state.region_base[i] = nullptr;
    report[0] = 0;
    report_length = 0;
    report_full = false;
    warning_noted = error_noted = false;
    unchecked_set_count = 0;
    clear_zip_failures();
    zip_failures_reported = 0;

    int slot = 0;
    while (!is_end(*entry)) {
        if (!is_header(*entry)) return fatal(nullptr, "Error in RomModule definition: expecting ROM_REGION\r");
        if (slot >= MAX_REGIONS) return fatal(nullptr, "Error in RomModule definition: too many ROM_REGIONs\r");
        uint32_t size = entry->offset, kind = entry->crc;
        entry++;
        if (machine_state.audio_rate == 0 && (kind & REGION_SOUND_ONLY)) {
            machine_state.region_kind[slot++] = kind;
            while (!is_header(*entry)) entry++;
            continue;
        }
        uint8_t *base = allocate_region_pages(size);
        if (!base) return fatal(nullptr, "readroms():  Unable to allocate %d bytes of RAM\r", static_cast<int>(size));
        machine_state.region_base[slot] = base;
        machine_state.region_size[slot] = size;
        machine_state.region_kind[slot] = kind;
        Region region{base, size};
        while (!is_header(*entry)) {
            if (is_continuation(*entry))
                return fatal(nullptr, "Error in RomModule definition: ROM_CONTINUE not preceded by ROM_LOAD\r");
            if (is_reload(*entry))
                return fatal(nullptr, "Error in RomModule definition: ROM_RELOAD not preceded by ROM_LOAD\r");
            if (load_file(region, entry)) return 1;
        }
        slot++;
    }
    log_text("%20s\n", "");
    // in place of a line for each file whose checksum is not known
    for (int i = 0; i < unchecked_set_count; i++)
        report_line("%-12s CHECKSUMS NOT KNOWN: its files are loaded unchecked\n", unchecked_sets[i]->short_name);
    if (!warning_noted && !error_noted) {
        log_text("%s", report);
        if (log_file) std::fflush(log_file);
        return 0;
    }
    if (error_noted) {
        report_verdict("ERROR: required files are missing, the game cannot be run.\n");
        first_failure_logged = 1;
    } else {
        report_verdict("WARNING: the game might not run correctly.\n");
    }
    log_text("%s", report);
    if (log_file) std::fflush(log_file);
    return error_noted ? 1 : 0;
}
