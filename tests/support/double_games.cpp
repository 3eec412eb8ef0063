// The game list, filled by each test with its own synthetic entries.
#include "machine/driver.h"

const GameEntry *game_list[8];
