// Until high scores exist: no game has a score table.
#include "hiscore.h"

void read_score_table(const char *) {}
void arm_score_guards() {}
int score_guards_ready() { return 0; }
void load_high_scores() {}
void save_high_scores() {}
int high_scores_loaded() { return 0; }
int high_score_list_exists() { return 0; }
void release_score_table() {}
