// History ("history.dat", tag "$bio") and game information ("zoltinfo.dat", tag "$zolt")
// texts: entries introduced by "$info=name,name,..." with tagged sections of text.
#pragma once
#include <cstdint>

struct GameEntry;

enum TextTokenKind : int {
    TEXT_END = -1,
    TEXT_COMMA = 0,
    TEXT_EQUALS = 1,
    TEXT_SYMBOL = 2,
    TEXT_BREAK = 3,  // an empty line
};

// One game's entry in a text file: where its first known name stands.
struct TextIndexEntry {
    long offset;
    const GameEntry *game;  // null ends the index
};

static const int TEXT_INDEX_ENTRIES = 1275;
static const int GAME_TEXT_SIZE = 8192;

// The text file that the reading operations below work on (opened by its bare name).
int open_text_file(const char *name);
void close_text_file();
// The next token of the current file; its text (in a buffer shared by every call)
// and the offset of its first byte.
int next_text_token(const char **text, long *offset);
// 0 when the first n characters are equal ignoring case (stopping after a common NUL),
// else the difference of the first unequal ones in lower case.
int compare_prefix_nocase(const char *a, const char *b, int n);
// Indexes the current file's entries by the game list; the number of games indexed.
int index_text_file(TextIndexEntry **index);
// 0 when the game's entry has the tag's text (now in the buffer), else 1.
int load_text_entry(const GameEntry *game, char *buffer, int size, const TextIndexEntry *index, const char *tag);
// Both files' texts for the game or the nearest parent that has one, in a buffer of
// GAME_TEXT_SIZE bytes: 0 when any was found, else 1.
int load_game_texts(const GameEntry *game, char *buffer);
// Forgets both files' indexes (they are otherwise kept for the run).
void release_text_indexes();
