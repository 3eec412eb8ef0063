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

struct AdpcmAChannel {
    uint8_t playing;
    uint8_t end_mask;
};

struct AdpcmBChannel {
    uint8_t playing;
    uint8_t end_mask;
};

struct SsgChip {
    uint8_t latch;
    uint8_t regs[16];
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
    const int32_t *adpcma_master;
    AdpcmAChannel adpcma[6];
    int32_t adpcma_regs[48];
    uint8_t adpcma_end_flags;
    const uint8_t *adpcmb_memory;
    uint32_t adpcmb_size;
    AdpcmBChannel adpcmb;
    uint8_t adpcmb_end_flag;
    SsgChip ssg;
};

// Output accumulators of the chip being computed: 0 none, 1 right, 2 left, 3 both.
extern int32_t ym2610_out_ch[4];

// FM part (ym2610_fm.cpp).
bool build_fm_tables();
void free_fm_tables();
void build_fm_chip_tables(Ym2610Chip *chip);
void fm_reset_channels(Ym2610Chip *chip);
void fm_write_mode(Ym2610Chip *chip, int value, int reg);  // reg = address - 0x22
void fm_write_reg(Ym2610Chip *chip, int address, int value);
void fm_refresh_channel(Ym2610Chip *chip, int channel);
void fm_render(Ym2610Chip *chip, int16_t *left, int16_t *right, int length);
void csm_key_control(Ym2610Chip *chip);
void fm_timer_a_over(Ym2610Chip *chip);
void fm_timer_b_over(Ym2610Chip *chip);
