// The Neo-Geo board: its two machine setups, input templates and board I/O.
#pragma once
#include <cstdint>

#include "machine/driver.h"
#include "neogeo/ym2610.h"
#include "input/inptport.h"

extern const MachineSetup neogeo_normal_setup;
extern const MachineSetup neogeo_raster_setup;  // raster interrupts, 261 per frame
extern const InputField neogeo_standard_inputs[];
extern const InputField neogeo_trackball_inputs[];

// The once-per-frame 68000 interrupt of the normal setup.
int board_frame_interrupt();

// The sound chip's configuration; the game init points the ADPCM-B part at the
// ADPCM-A samples when a set has none of its own.
extern Ym2610Setup neogeo_ym2610_setup;

// Raster interrupt and sprite auto-animation state; the register writes of the
// board set it, the raster interrupt function reads it.
struct RasterIrqState {
    int raster_irq_enabled;
    int raster_irq_line;  // absolute line of the next raster interrupt
    int raster_repeat_interval = 1000;
    int last_raster_line = 1000;  // 1000: none in this frame
    int auto_animation_speed = 4;
    int auto_animation_counter;
    int auto_animation_frames;
    int raster_absolute_threshold;
    uint32_t raster_position;
    int raster_commit_on_high_word;
    int raster_drawing = 1;  // 1: the raster setup draws the screen in bands at raster interrupts
    int raster_animation_frames;  // the raster setup's count toward the next animation step
};
extern RasterIrqState raster_irq_state;

// An input port's value, brought up to date first when it is analog.
int read_input_port(int n);

extern int controller_select;  // bit 0 of the last write to 0x380000
extern int bios_second_kind;   // 1 for the second kind of BIOS

int read_player1_and_dips(uint32_t offset);
int read_player2(uint32_t offset);
int read_start_select_port(uint32_t offset);
int read_service_port(uint32_t offset);
int read_coin_calendar_reply_port(uint32_t offset);
int read_video_line_counter(uint32_t offset);
// The raster line of the running frame, 1 to 261, from CPU 0's frame interrupt countdown.
int raster_frame_line();
void write_controller_select(uint32_t offset, uint32_t data);
void write_irq_control(uint32_t offset, uint32_t data);
void write_raster_irq_position(uint32_t offset, uint32_t data);  // offset 0 high word, 2 low word
void write_program_bank_select(uint32_t offset, uint32_t data);

constexpr uint32_t REGION_SOUND_CPU = 0x82;  // the Z80's program, its RAM on top
constexpr uint32_t PROGRAM_BANK_SIZE = 0x100000;
// Points bank n at base; code running in that bank follows.
void set_bank_base(int bank, uint8_t *base);
// The memory bank 4 shows at this offset of the program region; a region that ends
// inside the megabyte shows its rest repeating.
uint8_t *program_bank(uint32_t offset);
