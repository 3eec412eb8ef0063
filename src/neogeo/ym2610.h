// The YM2610's configuration, its row of the sound chip driver table and its bus.
#pragma once
#include <cstdint>

#include "sound/sound.h"

// One element per chip in every array, two chips at most.
struct Ym2610Setup {
    int32_t chips;
    int32_t clock_hz;
    int32_t ssg_mix[2];  // MixerLevel of the three SSG channels
    int (*io_a_in[2])(int offset);
    int (*io_b_in[2])(int offset);
    void (*io_a_out[2])(int offset, int data);
    void (*io_b_out[2])(int offset, int data);
    void (*irq_out[2])(int state);  // the new interrupt line state: 1 raised, 0 cleared
    int32_t delta_t_region[2];  // RegionKind of the ADPCM-B samples
    int32_t adpcm_region[2];    // RegionKind of the ADPCM-A samples
    int32_t fm_mix[2];          // two 16-bit MixerLevels: low half channel 1, high half channel 2
};

// 0 ok, 1 failure; creates the chips' streams.
int open_ym2610_chips(const SoundChipSlot *slot);
void close_ym2610_chips();
void restart_ym2610_chips();

// The bus of the first chip: ports 0-3 (address A, data A, address B, data B).
// A write returns the interrupt line state (0 or 1).
int ym2610_write(int port, int value);
int ym2610_read_status_a();
int ym2610_read_data_a();
int ym2610_read_status_b();
