// History and game information texts, read token by token.
#include "gamedata/datafile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/driver.h"
#include "handheld/files.h"

static FILE *text_file;
static long position;  // offset of the next byte to be read
static int pending[4], pending_count;  // bytes given back, the last one first
static char token_text[256];

int open_text_file(const char *name) {
    close_text_file();
    text_file = handheld_fopen(name, "rb");
    position = 0;
    pending_count = 0;
    return text_file != nullptr;
}

void close_text_file() {
    if (text_file) std::fclose(text_file);
    text_file = nullptr;
}

// Bytes given back belong to the old place, so they are dropped; otherwise they would be read
// ahead of the byte at the new offset.
static bool seek_text(long offset) {
    pending_count = 0;
    if (!text_file || std::fseek(text_file, offset, SEEK_SET) != 0) return false;
    position = offset;
    return true;
}

static int get_byte() {
    int c = pending_count ? pending[--pending_count] : std::fgetc(text_file);
    if (c != EOF) position++;
    return c;
}

// The last byte given back is read first, so several go back in reverse order. EOF is ignored,
// which lets callers return whatever they got.
static void give_back(int c) {
    if (c == EOF) return;
    pending[pending_count++] = c;
    position--;
}

// After a line end at hand: whether the next bytes make it an empty line. Only the
// first line end is taken; the second may start another break.
static bool ends_paragraph(int c) {
    int next = get_byte();
    // LF LF and CR CR are breaks. The second byte goes back, so three LFs in a row yield two
    // breaks.
    if (c == '\n' || next == '\r') {
        bool brk = next == c;
        give_back(next);
        return brk;
    }
    // CR, then LF: CR LF CR LF is a break.
    if (next != '\n') {
        give_back(next);
        return false;
    }
    int third = get_byte(), fourth = third == '\r' ? get_byte() : EOF;
    // Fourth goes back before third, so that the next call starts on the second CR LF.
    give_back(fourth);
    give_back(third);
    return third == '\r' && fourth == '\n';
}

// Blanks and single line ends are skipped, so a paragraph reads as one run of tokens. At the end
// of the file the text is empty and offset keeps its old value.
int next_text_token(const char **text, long *offset) {
    token_text[0] = 0;
    if (text) *text = token_text;
    if (!text_file) return TEXT_END;
    int c;
    for (;;) {
        c = get_byte();
        if (c == EOF) return TEXT_END;
        if (c == '\n' || c == '\r') {
            // The line end is already consumed, hence the minus one. This comes before
            // ends_paragraph, which can move position past a CR LF pair.
            long at = position - 1;
            if (ends_paragraph(c)) {
                if (offset) *offset = at;
                return TEXT_BREAK;
            }
            continue;
        }
        if (c > 0x20) break;  // other control bytes are blanks
    }
    if (offset) *offset = position - 1;
    if (c == ',' || c == '=') {
        token_text[0] = static_cast<char>(c);
        token_text[1] = 0;
        return c == ',' ? TEXT_COMMA : TEXT_EQUALS;
    }
    // A symbol longer than the buffer keeps its first 255 bytes.
    size_t length = 0;
    while (c != EOF && c > 0x20 && c != ',' && c != '=') {
        if (length < sizeof token_text - 1) token_text[length++] = static_cast<char>(c);
        c = get_byte();
    }
    token_text[length] = 0;
    // One space or tab is swallowed. A line end, comma or equals sign goes back, because the next
    // call must see it.
    if (c != ' ' && c != '\t') give_back(c);
    return TEXT_SYMBOL;
}

static int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int compare_prefix_nocase(const char *a, const char *b, int n) {
    for (int i = 0; i < n; i++) {
        int ca = lower(static_cast<unsigned char>(a[i])), cb = lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (!ca) return 0;
    }
    return 0;
}

static bool starts_with(const char *text, const char *prefix) {
    return compare_prefix_nocase(text, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

static const GameEntry *known_game(const char *name) {
    for (int i = 0; game_list[i]; i++) {
        const char *short_name = game_list[i]->short_name;
        // The limit exceeds the longest token, so the comparison runs to the NUL and whole names
        // must match, not just beginnings.
        if (short_name && compare_prefix_nocase(name, short_name, static_cast<int>(sizeof token_text)) == 0)
            return game_list[i];
    }
    return nullptr;
}

// The caller gets a malloc block to free. A failed seek or allocation leaves *index null, whereas
// a file with no known game gives an index holding just its end entry.
int index_text_file(TextIndexEntry **index) {
    if (!index) return 0;
    *index = nullptr;
    if (!seek_text(0)) return 0;
    auto *entries = static_cast<TextIndexEntry *>(std::malloc(TEXT_INDEX_ENTRIES * sizeof(TextIndexEntry)));
    if (!entries) return 0;
    int count = 0;
    const char *text;
    long offset;
    for (int kind; count < TEXT_INDEX_ENTRIES - 1 && (kind = next_text_token(&text, &offset)) != TEXT_END;) {
        if (kind != TEXT_SYMBOL || !starts_with(text, "$info")) continue;
        if (next_text_token(&text, &offset) != TEXT_EQUALS) continue;
        // For "$info=a,b" with just b known, a is passed over, the comma is taken and b's offset
        // is stored. The first known name ends the search.
        while (next_text_token(&text, &offset) == TEXT_SYMBOL) {
            if (const GameEntry *game = known_game(text)) {
                entries[count++] = {offset, game};
                break;
            }
            if (next_text_token(&text, &offset) != TEXT_COMMA) break;
        }
    }
    entries[count] = {0, nullptr};
    *index = entries;
    return count;
}

int load_text_entry(const GameEntry *game, char *buffer, int size, const TextIndexEntry *index, const char *tag) {
    if (!buffer || size <= 0) return 1;
    buffer[0] = 0;
    if (!index || !game || !tag) return 1;
    const TextIndexEntry *entry = index;
    while (entry->game && entry->game != game) entry++;
    // The offset is that of the name, behind its "$info", so the "$info" test below meets the next
    // entry and not this one.
    if (!entry->game || !seek_text(entry->offset)) return 1;

    const char *text;
    long offset;
    for (;;) {
        int kind = next_text_token(&text, &offset);
        if (kind == TEXT_END) return 1;
        if (kind != TEXT_SYMBOL) continue;
        if (starts_with(text, tag)) break;
        if (starts_with(text, "$info")) return 1;
    }
    int length = 0;
    bool after_break = false;
    for (int kind; (kind = next_text_token(&text, &offset)) != TEXT_END;) {
        // A '$' word ends the text when it follows an empty line; elsewhere it is copied as text.
        if (kind == TEXT_SYMBOL && text[0] == '$' && after_break) break;
        after_break = kind == TEXT_BREAK;
        const char *piece = after_break ? "\n" : text;
        int keep = length;
        // Symbols carry a trailing space, which a comma takes back: "one" "," "two" becomes "one,
        // two ".
        if (kind == TEXT_COMMA && keep > 0 && buffer[keep - 1] == ' ') keep--;
        int piece_length = static_cast<int>(std::strlen(piece)) + (after_break ? 0 : 1);
        // Equality is refused too, as the NUL needs a byte. A piece that does not fit ends the
        // text, which still counts as found.
        if (keep + piece_length >= size) break;
        std::memcpy(buffer + keep, piece, std::strlen(piece));
        if (!after_break) buffer[keep + piece_length - 1] = ' ';
        length = keep + piece_length;
        buffer[length] = 0;
    }
    return 0;
}

static TextIndexEntry *history_index, *info_index;

void release_text_indexes() {
    std::free(history_index);
    std::free(info_index);
    history_index = info_index = nullptr;
}

// The text of the game or of its nearest parent that has one; whether one was found.
static bool load_from_file(const char *name, TextIndexEntry **index, const char *tag, const GameEntry *game,
                           char *buffer, int size) {
    if (!open_text_file(name)) return false;
    bool found = *index != nullptr;
    // The index outlives the open file, so later calls skip the scan but still need the file for
    // the text itself.
    if (!*index) {
        found = index_text_file(index) > 0;
    }
    if (*index) {
        const GameEntry *g = game;
        while (g && load_text_entry(g, buffer, size, *index, tag) != 0) g = g->parent;
        if (!g) found = false;
    }
    close_text_file();
    return found;
}

int load_game_texts(const GameEntry *game, char *buffer) {
    if (!buffer) return 1;
    buffer[0] = 0;
    bool history = load_from_file("history.dat", &history_index, "$bio", game, buffer, GAME_TEXT_SIZE);
    int used = static_cast<int>(std::strlen(buffer));
    // Appended straight after the history text, whose length is below GAME_TEXT_SIZE, so at least
    // one byte remains for the NUL.
    bool info = load_from_file("zoltinfo.dat", &info_index, "$zolt", game, buffer + used, GAME_TEXT_SIZE - used);
    return history || info ? 0 : 1;
}
