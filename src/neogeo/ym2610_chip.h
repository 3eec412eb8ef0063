// The YM2610's chip records, shared by the chip interface and the FM part.
#pragma once
#include <cstdint>

struct FmOperator {
    const int32_t *detune;  // one row of the detune table
    int32_t tl;
    uint8_t ks_shift;       // 3 - KS
    const int32_t *attack_rates;
    const int32_t *decay_rates;
    const int32_t *sustain_rates;
    int32_t sustain_level;
    const int32_t *release_rates;
    uint8_t ssg_eg;         // stored only
    uint8_t ksr;
    int32_t multiple;       // twice the multiple
    uint32_t phase;
    int32_t increment;      // -1 in operator 1: the channel must be refreshed
    uint8_t env_phase;
    int32_t env_counter;    // 16.16, the integer part indexes the envelope curve
    int32_t env_end;
    int32_t env_step;
    int32_t step_attack, step_decay, step_sustain, step_release;
    int32_t tl_latched;
    uint8_t am_enable;
    int32_t am_depth;
};

struct FmChannel {
    FmOperator op[4];  // register order: operator 1, 3, 2, 4
    uint8_t pan;
    uint8_t algorithm;
    uint8_t feedback_shift;
    int32_t op1_history[2];  // last, previous
    int32_t *connect[4];     // connect[0] null: operator 1 feeds operators 2, 3 and 4
    int32_t pms;
    int32_t ams;
    uint32_t fc;
    uint8_t fnum_high;
    uint8_t key_code;
};

struct FmState {
    uint8_t index;
    int clock;
    int rate;
    double freqbase;
    double timer_base;
    uint8_t address_a;
    uint8_t irq_line;
    uint8_t irq_mask;
    uint8_t status;
    uint32_t mode;
    int ta;
    int ta_count;
    uint8_t tb;
    int tb_count;
    int32_t detune_table[8][32];
    int32_t attack_rates[94];
    int32_t decay_rates[94];
    void (*timer_arm)(int chip, int timer, int count, double timer_base);
    void (*irq_callback)(int chip, int state);
    uint8_t timer_model;
};

// Where an ADPCM player reads. Nibble a is the high (even a) or low (odd a) half of byte
// a >> 1; the step position is the 16.16 fraction between nibbles.
struct AdpcmCursor {
    uint8_t current_byte;
    uint32_t nibble_address;
    uint32_t step_position;
    uint32_t step;
    uint32_t start;  // byte address
    uint32_t end;    // byte address of the last byte
};

struct AdpcmAChannel {
    uint8_t playing;
    uint8_t end_mask;   // 1 << channel, 0 while masked by the flag control
    AdpcmCursor at;
    int32_t il;         // attenuation 0-31
    int32_t volume;
    int32_t *target;    // one of ym2610_out_ch
    int32_t decoder;    // -6144..6143
    int32_t step_index; // 0..768, a row of the step table
    int32_t output;     // volume x decoder
};

struct AdpcmBChannel {
    const uint8_t *memory;
    uint32_t size;
    double freqbase;
    int32_t *output_base;  // ym2610_out_ch
    int32_t output_range;
    uint8_t regs[16];      // 0x10-0x1f as written
    uint8_t port_state;    // start and repeat bits of the last start
    uint8_t control;
    int32_t address_shift;
    uint8_t playing;
    uint8_t end_mask;      // 0x80, or 0 while masked
    AdpcmCursor at;
    uint32_t delta_n;
    int32_t volume;
    int32_t *target;
    int32_t decoder;       // -32768..32767
    int32_t step_size;     // 127..0x6000
    int32_t output;
    int32_t volume_step;
    int32_t leveling_point;
    int32_t interpolation_step;
    uint8_t end_flag;      // 0x80 once the end was reached
};

// One SSG per chip: periods and counts are in units of 1/0x8000 output sample.
struct SsgChip {
    int stream;
    int rate;
    int (*port_a_read)(int offset);
    int (*port_b_read)(int offset);
    void (*port_a_write)(int offset, int data);
    void (*port_b_write)(int offset, int data);
    int latch;
    uint8_t regs[16];
    uint32_t update_step;
    int32_t period[3], period_noise, period_env;
    int32_t count[3], count_noise, count_env;
    int32_t volume[3], volume_env;
    uint8_t env_flag[3];  // 0x10 when the amplitude follows the envelope
    uint8_t output[3];
    uint8_t output_noise;  // 0x00 or 0xff
    int8_t env_step;       // 31 down to 0 within a cycle
    uint8_t hold, alternate, attack, holding;
    int32_t noise_shift;   // 17 bits, never 0
    int32_t volume_table[32];
};

struct Ym2610Chip {
    uint8_t type;
    FmState st;
    uint32_t special_fc[3];
    uint8_t special_fnum_high[3];
    uint8_t special_key_code[3];
    uint32_t fnum_table[2048];
    uint32_t lfo_counter;
    uint32_t lfo_increment;
    uint32_t lfo_freq[8];
    int32_t lfo_wave[512];
    FmChannel channels[6];
    uint8_t address_b;
    const uint8_t *adpcma_memory;
    uint32_t adpcma_size;
    const int32_t *adpcma_master;  // entry 32 x M of the FM level table
    AdpcmAChannel adpcma[6];
    int32_t adpcma_regs[48];
    uint8_t adpcma_end_flags;
    AdpcmBChannel adpcmb;
};

// Output accumulators of the chip being computed: 0 none, 1 right, 2 left, 3 both.
extern int32_t ym2610_out_ch[4];

// Two's complement wrap-around, as the chip's adders do.
inline int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// FM part (ym2610_fm.cpp).
extern int32_t *fm_level_table;  // also the ADPCM-A volume table
bool build_fm_tables();
void free_fm_tables();
void build_fm_chip_tables(Ym2610Chip *chip);
void fm_reset_channels(Ym2610Chip *chip);
void fm_write_mode(Ym2610Chip *chip, int value, int reg);  // reg = address - 0x22
void fm_write_reg(Ym2610Chip *chip, int address, int value);
void fm_refresh_channel(Ym2610Chip *chip, int channel);
void fm_calc_channel(FmChannel &ch, int32_t lfo_pm, int32_t lfo_am);
void csm_key_control(Ym2610Chip *chip);
void fm_timer_a_over(Ym2610Chip *chip);
void fm_timer_b_over(Ym2610Chip *chip);

// SSG part (ym2610_ssg.cpp); the bus reaches the first chip's SSG only.
struct SoundChipSlot;
int start_ssg_chips(const SoundChipSlot *slot);
void ssg_set_clock(int chip, int ssg_clock);
void ssg_reset_chip(int chip);
void ssg_write_latch(int value);
void ssg_write_data(int value);
int ssg_read();

// ADPCM-A and ADPCM-B (ym2610_adpcm.cpp).
void build_adpcma_step_table();
void adpcm_reset(Ym2610Chip *chip);
void adpcma_write(Ym2610Chip *chip, int address, int value);
void adpcmb_write(Ym2610Chip *chip, int reg, int value);  // reg = address - 0x10
void adpcm_flag_control(Ym2610Chip *chip, int value);
void adpcma_calc_channel(Ym2610Chip *chip, AdpcmAChannel &ch);
void adpcmb_calc(AdpcmBChannel &ch);
