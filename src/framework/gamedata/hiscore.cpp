// High scores: the score areas of "hiscore.dat", their guard bytes and the ".hi" file.
#include "gamedata/hiscore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/cpuintrf.h"
#include "machine/driver.h"
#include "handheld/files.h"
#include "memory/memory.h"
#include "platform/fileio.h"

static HighScoreRange *ranges;
static int scores_loaded;

// No CPU has an address space larger than 24 bits: a longer area is a broken line.
static const uint32_t MAX_RANGE_LENGTH = 0x1000000;

const HighScoreRange *high_score_ranges() { return ranges; }
int high_score_list_exists() { return ranges != nullptr; }
int high_scores_loaded() { return ranges && scores_loaded; }

void release_score_table() {
    while (ranges) {
        HighScoreRange *next = ranges->next;
        std::free(ranges);
        ranges = next;
    }
}

static bool cpu_present(int cpu) {
    return cpu >= 0 && cpu < cpu_count && cpu < MAX_CPUS && cpu_run_state[cpu].core &&
           cpu_run_state[cpu].core->bus_read8 && cpu_run_state[cpu].core->bus_write8;
}

// The CPU's memory context is current for each byte, as when it is scheduled; then
// the running CPU's (CPU 0's when none runs) comes back.
template <typename Access>
static void with_cpu_bytes(int cpu, int length, Access access) {
    if (!cpu_present(cpu)) return;
    const CpuCore *core = cpu_run_state[cpu].core;
    int running = active_cpu;
    for (int i = 0; i < length; i++) {
        active_cpu = cpu;
        load_cpu_memory_context(cpu);
        access(core, i);
        active_cpu = running;
        load_cpu_memory_context(running >= 0 ? running : 0);
    }
}

void write_cpu_bytes(int cpu, uint32_t address, const uint8_t *bytes, int length) {
    with_cpu_bytes(cpu, length, [&](const CpuCore *core, int i) { core->bus_write8(address + i, bytes[i]); });
}

void read_cpu_bytes(int cpu, uint32_t address, uint8_t *bytes, int length) {
    if (!cpu_present(cpu)) {
        if (length > 0) std::memset(bytes, 0, length);
        return;
    }
    with_cpu_bytes(cpu, length, [&](const CpuCore *core, int i) {
        bytes[i] = static_cast<uint8_t>(core->bus_read8(address + i));
    });
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint32_t parse_hex_field(const char **cursor) {
    if (!cursor || !*cursor) return 0;
    const char *p = *cursor;
    uint32_t value = 0;
    for (int d; (d = hex_digit(*p)) >= 0; p++) value = value << 4 | static_cast<uint32_t>(d);
    *cursor = *p ? p + 1 : nullptr;
    return value;
}

static bool is_range_line(const char *line) {
    const char *colon = std::strchr(line, ':');
    return colon && hex_digit(colon[1]) >= 0;
}

// False when the line names an impossible area (it is then skipped).
static bool parse_range(const char *line, HighScoreRange *range) {
    const char *cursor = line;
    uint32_t cpu = parse_hex_field(&cursor);
    uint32_t address = parse_hex_field(&cursor);
    uint32_t length = parse_hex_field(&cursor);
    uint32_t start = parse_hex_field(&cursor);
    uint32_t end = parse_hex_field(&cursor);
    if (cpu >= MAX_CPUS || length == 0 || length > MAX_RANGE_LENGTH) return false;
    // A guard above 0xff is kept as it is: it never matches a byte.
    *range = {static_cast<int>(cpu), address, static_cast<int>(length), static_cast<int>(start),
              static_cast<int>(end), nullptr};
    return true;
}

void read_score_table(const char *short_name) {
    release_score_table();
    if (!short_name) return;
    FILE *file = handheld_fopen("hiscore.dat", "r");
    if (!file) return;
    size_t name_length = std::strlen(short_name);
    HighScoreRange **tail = &ranges;
    int mode = 0;  // 0 looking for the game, 1 in its section, 2 reading its ranges
    char line[48];
    while (std::fgets(line, sizeof line, file)) {
        if (mode == 0) {
            if (std::strncmp(line, short_name, name_length) == 0 && line[name_length] == ':') mode = 1;
            continue;
        }
        if (!is_range_line(line)) {
            if (mode == 2) break;
            continue;
        }
        HighScoreRange parsed;
        if (!parse_range(line, &parsed)) continue;
        auto *range = static_cast<HighScoreRange *>(std::malloc(sizeof(HighScoreRange)));
        if (!range) {
            release_score_table();
            break;
        }
        *range = parsed;
        *tail = range;
        tail = &range->next;
        mode = 2;
    }
    std::fclose(file);
}

void arm_score_guards() {
    scores_loaded = 0;
    for (const HighScoreRange *r = ranges; r; r = r->next) {
        uint8_t first = static_cast<uint8_t>(~r->start_value), last = static_cast<uint8_t>(~r->end_value);
        write_cpu_bytes(r->cpu, r->address, &first, 1);
        write_cpu_bytes(r->cpu, r->address + r->length - 1, &last, 1);
    }
}

int score_guards_ready() {
    for (const HighScoreRange *r = ranges; r; r = r->next) {
        if (!cpu_present(r->cpu)) return 0;
        uint8_t first, last;
        read_cpu_bytes(r->cpu, r->address, &first, 1);
        read_cpu_bytes(r->cpu, r->address + r->length - 1, &last, 1);
        if (first != r->start_value || last != r->end_value) return 0;
    }
    return 1;
}

static const char *game_name() { return machine_state.game ? machine_state.game->short_name : nullptr; }

// A file shorter than the areas leaves the rest of them as the game set them up.
void load_high_scores() {
    scores_loaded = 1;
    GameFile *file = game_file_open(game_name(), nullptr, FILE_HIGH_SCORES, 0);
    if (!file) return;
    uint8_t chunk[256];
    bool more = true;
    for (const HighScoreRange *r = ranges; r && more; r = r->next) {
        for (int done = 0; more && done < r->length;) {
            uint32_t want = static_cast<uint32_t>(r->length - done);
            if (want > sizeof chunk) want = sizeof chunk;
            uint32_t got = game_file_read(file, chunk, want);
            write_cpu_bytes(r->cpu, r->address + done, chunk, static_cast<int>(got));
            more = got == want;
            done += static_cast<int>(got);
        }
    }
    game_file_close(file);
}

// All areas are read before the file is created, so a lack of memory keeps the old
// file instead of writing one with an area missing.
void save_high_scores() {
    size_t total = 0;
    for (const HighScoreRange *r = ranges; r; r = r->next) total += static_cast<size_t>(r->length);
    auto *bytes = static_cast<uint8_t *>(std::malloc(total ? total : 1));
    if (!bytes) return;
    size_t at = 0;
    for (const HighScoreRange *r = ranges; r; r = r->next) {
        read_cpu_bytes(r->cpu, r->address, bytes + at, r->length);
        at += static_cast<size_t>(r->length);
    }
    GameFile *file = game_file_open(game_name(), nullptr, FILE_HIGH_SCORES, 1);
    if (file) {
        if (file->file && total) std::fwrite(bytes, 1, total, file->file);
        game_file_close(file);
    }
    std::free(bytes);
}
