// Until the sound chain exists: a run is silent.
#include "sound.h"

int open_audio_chain() { return 0; }
void close_audio_chain() {}
void step_audio_chain() {}
void reset_sound_chips() {}
void store_sound_command(int) {}
