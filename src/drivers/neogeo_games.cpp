// The games this emulator knows, in list order; the list ends with a null entry.
#include "driver.h"

const GameEntry *game_list[] = {nullptr};
