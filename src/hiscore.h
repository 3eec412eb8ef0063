// High scores kept in ".hi" files, guarded by "hiscore.dat" areas.
#pragma once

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
