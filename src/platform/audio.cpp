// Sound output (not written yet: no device opens, so the output rate stays 0).
#include "platform/audio.h"

FrameAudioOutput frame_audio;
int output_master_volume = 256;

int audio_out_init() { return 0; }
int audio_out_start(int) { return 0; }
void audio_out_frame() {}
void audio_out_stop() {}
void audio_out_set_level_db(int) {}
void audio_kit_set_mixer_value(int, int) {}
