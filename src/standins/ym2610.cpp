// Until the YM2610 exists: it starts, makes no streams and stays silent.
#include "drivers/ym2610.h"

int open_ym2610_chips(const SoundChipSlot *) { return 0; }
void close_ym2610_chips() {}
void restart_ym2610_chips() {}
