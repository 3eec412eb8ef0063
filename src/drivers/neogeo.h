// The Neo-Geo board: its two machine setups, input templates and board I/O.
#pragma once
#include <cstdint>

#include "driver.h"
#include "drivers/ym2610.h"
#include "inptport.h"

extern const MachineSetup neogeo_normal_setup;
extern const MachineSetup neogeo_raster_setup;  // raster interrupts, 261 per frame
extern const InputField neogeo_standard_inputs[];
extern const InputField neogeo_trackball_inputs[];

// The once-per-frame 68000 interrupt of the normal setup.
int board_frame_interrupt();

// The sound chip's configuration; the game init points the ADPCM-B part at the
// ADPCM-A samples when a set has none of its own.
extern Ym2610Setup neogeo_ym2610_setup;
