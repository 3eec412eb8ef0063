// gamedata/: what the program keeps and reads about games: high scores, history and information texts.
// High scores kept in ".hi" files, guarded by "hiscore.dat" areas.
#pragma once
#include <cstdint>

// One score area of the running game, in "hiscore.dat" order.
struct HighScoreRange {
    int cpu;           // index in the machine's CPU list
    uint32_t address;  // first byte in that CPU's address space
    int length;
    int start_value;   // what the game writes at the first byte once its table is set up
    int end_value;     // ... and at the last byte
    HighScoreRange *next;
};

// Reads the game's score areas from "hiscore.dat" into the list.
void read_score_table(const char *short_name);
void arm_score_guards();
int score_guards_ready();
void load_high_scores();
void save_high_scores();
// True when the score list exists and the scores have been loaded.
int high_scores_loaded();
int high_score_list_exists();
void release_score_table();
// The list read by read_score_table (null when empty).
const HighScoreRange *high_score_ranges();

// Byte-wise access to a CPU's address space, as the CPU itself sees it.
void write_cpu_bytes(int cpu, uint32_t address, const uint8_t *bytes, int length);
void read_cpu_bytes(int cpu, uint32_t address, uint8_t *bytes, int length);
// One hexadecimal number from the cursor; the cursor moves past the character that
// ends it, to null at the end of the text. A null cursor gives 0.
uint32_t parse_hex_field(const char **cursor);
