// Reading single values of an INI-style settings file. Every call reopens and
// rescans the file: the files are small and read once per start or dialog.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "handheld/files.h"
#include "settings/settings.h"

static constexpr size_t LINE_BUFFER = 512;

// Lines of an open file, read in blocks.
struct LineReader {
    FILE *file;
    char block[4096];
    size_t position = 0, length = 0;
};

// One line, at most LINE_BUFFER - 1 bytes of it. The rest of a longer line is
// skipped, so that its tail is not taken for a line of its own.
static bool read_line(LineReader &in, char (&line)[LINE_BUFFER]) {
    size_t n = 0;
    bool any = false;
    for (;;) {
        if (in.position == in.length) {
            in.position = 0;
            in.length = std::fread(in.block, 1, sizeof in.block, in.file);
            if (in.length == 0) break;
        }
        any = true;
        const char *start = in.block + in.position;
        size_t available = in.length - in.position;
        const char *end = static_cast<const char *>(std::memchr(start, '\n', available));
        size_t take = end ? static_cast<size_t>(end - start) + 1 : available;
        size_t keep = std::min(take, LINE_BUFFER - 1 - n);
        std::memcpy(line + n, start, keep);
        n += keep;
        in.position += take;
        if (end) break;
    }
    line[n] = 0;
    return any;
}

// strtok's splitting, on a cursor of our own.
static char *next_token(char *&cursor, const char *delimiters) {
    cursor += std::strspn(cursor, delimiters);
    if (*cursor == 0) return nullptr;
    char *token = cursor;
    cursor += std::strcspn(cursor, delimiters);
    if (*cursor) *cursor++ = 0;
    return token;
}

// The value token of `key` after the section line of `section` (the search runs to
// the end of the file, past later sections). False when the file, the section, the
// key or its value is missing.
static bool find_value(const char *path, const char *section, const char *key, const char *value_delimiters,
                       char (&value)[LINE_BUFFER]) {
    if (!path || !section || !key) return false;
    LineReader in;
    in.file = handheld_fopen(path, "r");
    if (!in.file) return false;
    char line[LINE_BUFFER];
    bool in_section = false, found = false;
    while (read_line(in, line)) {
        char *cursor = line;
        if (!in_section) {
            const char *name = next_token(cursor, "[]");
            in_section = name && name[0] != '#' && std::strcmp(name, section) == 0;
            continue;
        }
        const char *token = next_token(cursor, "\t =\n\r");
        if (!token || token[0] == '#' || std::strcmp(token, key) != 0) continue;
        const char *text = next_token(cursor, value_delimiters);
        if (text) {
            std::strcpy(value, text);  // a part of the line, so it fits
            found = true;
        }
        break;  // the first line of the key decides
    }
    std::fclose(in.file);
    return found;
}

int ini_get_int(const char *path, const char *section, const char *key, int fallback, int minimum, int maximum) {
    char value[LINE_BUFFER];
    if (!find_value(path, section, key, "\t =#\n\r", value)) return fallback;
    long number = std::strtol(value, nullptr, 0);  // decimal, 0x hexadecimal, 0 octal
    return number >= minimum && number <= maximum ? static_cast<int>(number) : fallback;
}

void ini_get_string(const char *path, const char *section, const char *key, char *destination, int length,
                    const char *fallback) {
    if (!destination || length <= 0) return;
    char value[LINE_BUFFER];
    const char *result = find_value(path, section, key, "\t=#\n\r", value) ? value : fallback ? fallback : "";
    std::strncpy(destination, result, static_cast<size_t>(length));
}
