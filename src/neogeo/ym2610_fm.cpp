// YM2610 FM: tables, registers, envelopes, the LFO tables and one channel's sample.
#include <cmath>
#include <cstdlib>

#include "neogeo/ym2610_chip.h"

// Computes FM sound one channel and one sample at a time. Writes of pitch, detune or key scaling
// set the first operator's increment to -1, and fm_refresh_channel then derives the phase
// increments and envelope steps, so it must run before fm_calc_channel. That method advances
// phases and envelopes and passes each operator's sample through the connect pointers, into mod_in
// for a later operator or into ym2610_out_ch. The shared tables and the chip's own tables have to
// be built before registers are written or samples computed. Timer flags drive the interrupt line
// beside this path.
int32_t ym2610_out_ch[4];

// The order matters: key-on and key-off compare with ENV_RELEASE, so the two phases without a held
// key must stay below the three with one.
enum EnvPhase : uint8_t { ENV_OFF, ENV_RELEASE, ENV_SUSTAIN, ENV_DECAY, ENV_ATTACK };

constexpr int LEVEL_ENTRIES = 6230;
constexpr int SILENT_LEVEL = 3328;
constexpr int32_t ENV_DECAY_START = 0x10000000;
constexpr int32_t ENV_OFF_LEVEL = 0x1fff0000;
// The sine table contributes at most 3328 to a level index and an audible envelope at most 2900,
// so the largest index is 6228, inside the 6230 entries of one sign.
constexpr int32_t AUDIBLE_LIMIT = 2901;

int32_t *fm_level_table;
static const int32_t *fm_sine_table[2048];
// The lower half is the attack curve, falling from 4088 to 0, and the upper half is linear, 0 to
// 4095. One counter runs through both, entering the upper half at ENV_DECAY_START, whose integer
// part is 4096.
static int32_t fm_env_curve[8192];

static const uint8_t detune_steps[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};
static const int32_t multiple_table[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
// A rate of 0 must stand still whatever key scaling adds, so it reads zeros for each of the 32
// possible ksr values.
static const int32_t zero_rate_table[32] = {};
static const uint8_t key_code_table[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
static const double pms_cents[8] = {0, 3.4, 6.7, 10, 14, 20, 40, 80};
static const int32_t ams_levels[4] = {0, 59, 251, 503};
static const double lfo_freq_hz[8] = {3.98, 5.56, 6.02, 6.37, 6.88, 9.63, 48.1, 72.2};

// Each step is 128 attenuation units, 3 dB, and 15 jumps to 31 steps. For n = 2 the decay ends at
// 0x11000000, which the curve reads as 256 units.
static int32_t sustain_level_of(int n) { return n == 15 ? 0x1f800000 : 0x10000000 + n * 0x800000; }

// Frees the old table first, so it can be called again. The sine table holds pointers into the
// level table and is refilled with it; after a false result no channel may be computed.
bool build_fm_tables() {
    free(fm_level_table);
    fm_level_table = static_cast<int32_t *>(malloc(2 * LEVEL_ENTRIES * sizeof(int32_t)));
    if (!fm_level_table) return false;
    constexpr double unit = 0x1.3333333333334p-10;  // one attenuation unit over 20
    // Each entry lies 0.0234375 dB below the one before, so adding indices multiplies amplitudes:
    // 256 entries are 6 dB, about half the level. The second half holds the same values negated.
    for (int t = 0; t < LEVEL_ENTRIES; t++) {
        int32_t v = t < SILENT_LEVEL ? static_cast<int32_t>(67108863.0 / std::pow(10.0, t * unit)) : 0;
        fm_level_table[t] = v;
        fm_level_table[LEVEL_ENTRIES + t] = -v;
    }
    constexpr double step = 0x1.921fb54442d18p-9;    // 2 pi / 2048
    constexpr double per_unit = 0x1.5555555555555p+5;  // 1 / 0.0234375
    // The sine is 0 at these two points and has no logarithm, so both use the first silent entry.
    fm_sine_table[0] = fm_sine_table[1024] = &fm_level_table[SILENT_LEVEL];
    for (int s = 1; s <= 512; s++) {
        double x = std::sin(s * step);
        int j = static_cast<int>((20.0 * std::log10(1.0 / x)) * per_unit);
        if (j > SILENT_LEVEL) j = SILENT_LEVEL;
        // One quarter wave gives the rest by symmetry: for s = 256, entries 256 and 768 share a
        // positive level, and 1280 and 1792 share its negative.
        fm_sine_table[s] = fm_sine_table[1024 - s] = &fm_level_table[j];
        fm_sine_table[1024 + s] = fm_sine_table[2048 - s] = &fm_level_table[LEVEL_ENTRIES + j];
    }
    for (int i = 0; i < 4096; i++) {
        fm_env_curve[i] = static_cast<int32_t>(std::pow((4095 - i) * (1.0 / 4096), 8) * 4096.0);
        fm_env_curve[4096 + i] = i;
    }
    return true;
}

// The sine table still points into the freed block, so build_fm_tables must succeed again before
// another channel is computed.
void free_fm_tables() {
    free(fm_level_table);
    fm_level_table = nullptr;
}

void build_fm_chip_tables(Ym2610Chip *chip) {
    FmState &st = chip->st;
    const double fb = st.freqbase;
    for (int d = 0; d < 4; d++)
        for (int k = 0; k < 32; k++) {
            double v = detune_steps[d][k] * fb * 8.0;
            st.detune_table[d][k] = static_cast<int32_t>(v);
            st.detune_table[d + 4][k] = static_cast<int32_t>(-v);
        }
    for (int i = 0; i < 4; i++) st.attack_rates[i] = st.decay_rates[i] = 0;
    // Four indices make a doubling, with quarter steps between. For i = 22 the factor is 1.5 x 2^4
    // = 24. From 60 on the quarter steps are dropped.
    for (int i = 4; i < 64; i++) {
        double r = fb;
        if (i < 60) r = (1.0 + (i & 3) * 0.25) * fb;
        r = std::pow(2.0, (i >> 2) - 1) * r;
        r = r * 268435456.0;
        st.attack_rates[i] = static_cast<int32_t>(r * (1.0 / 399128));
        st.decay_rates[i] = static_cast<int32_t>(r * (1.0 / 5514396));
    }
    // The fastest attack nearly fills the range in one sample: the counter reaches 0x0fffffff,
    // where the curve is already 0, and the next sample starts the decay.
    st.attack_rates[62] = st.attack_rates[63] = 0x0fffffff;
    // Twice a 5-bit rate plus a ksr of up to 31 reaches 62 + 31 = 93, so the last rate is repeated
    // to keep such an index inside the table.
    for (int i = 64; i < 94; i++) {
        st.attack_rates[i] = st.attack_rates[63];
        st.decay_rates[i] = st.decay_rates[63];
    }
    for (int f = 0; f < 2048; f++) chip->fnum_table[f] = static_cast<uint32_t>(f * fb * 512.0);
    constexpr double lfo_scale = 0x1.2dfd694ccab3fp-16;  // 1.8e-5
    for (int k = 0; k < 8; k++)
        chip->lfo_freq[k] =
            st.rate ? static_cast<uint32_t>(4294967296.0 /
                                            ((((st.rate * fb) * lfo_scale) * st.rate) * (1 / lfo_freq_hz[k])))
                    : 0;
    // A triangle that climbs from 0 to 65536 at entry 256 and comes back to 256 at entry 511.
    for (int i = 0; i < 512; i++) chip->lfo_wave[i] = i < 256 ? i * 256 : (512 - i) * 256;
}

// Interrupt line follows status AND mask; the callback runs only on a change.
static void raise_status(Ym2610Chip *chip, int bit) {
    FmState &st = chip->st;
    st.status |= bit;
    if (!st.irq_line && (st.status & st.irq_mask)) {
        st.irq_line = 1;
        st.irq_callback(st.index, 1);
    }
}

// With both timer flags raised and enabled in the mask, clearing one keeps the line up for the
// other.
static void clear_status(Ym2610Chip *chip, int bit) {
    FmState &st = chip->st;
    st.status &= ~bit;
    if (st.irq_line && !(st.status & st.irq_mask)) {
        st.irq_line = 0;
        st.irq_callback(st.index, 0);
    }
}

// The timer rearms itself whether or not its flag is enabled. With ta from 0 to 1023 the count is
// 1 to 1024, so a count of 0 can stand for a stopped timer.
void fm_timer_a_over(Ym2610Chip *chip) {
    FmState &st = chip->st;
    if (st.mode & 0x04) raise_status(chip, 1);
    st.ta_count = 1024 - st.ta;
    st.timer_arm(st.index, 0, st.ta_count, st.timer_base);
}

void fm_timer_b_over(Ym2610Chip *chip) {
    FmState &st = chip->st;
    if (st.mode & 0x08) raise_status(chip, 2);
    st.tb_count = (256 - st.tb) * 16;
    st.timer_arm(st.index, 1, st.tb_count, st.timer_base);
}

// The run bits act only on a change: setting one for a running timer does not reload it. A value
// of 0x15 clears the timer A flag, enables that flag and starts timer A if it was stopped, and it
// stops timer B.
static void fm_set_mode(Ym2610Chip *chip, int v) {
    FmState &st = chip->st;
    st.mode = v;
    if (v & 0x20) clear_status(chip, 2);
    if (v & 0x10) clear_status(chip, 1);
    if (v & 0x02) {
        if (!st.tb_count) {
            st.tb_count = (256 - st.tb) * 16;
            st.timer_arm(st.index, 1, st.tb_count, st.timer_base);
        }
    } else if (st.tb_count) {
        st.tb_count = 0;
        st.timer_arm(st.index, 1, 0, st.timer_base);
    }
    if (v & 0x01) {
        if (!st.ta_count) {
            st.ta_count = 1024 - st.ta;
            st.timer_arm(st.index, 0, st.ta_count, st.timer_base);
        }
    } else if (st.ta_count) {
        st.ta_count = 0;
        st.timer_arm(st.index, 0, 0, st.timer_base);
    }
}

// A held operator ignores a repeated key-on, so its phase and envelope run on undisturbed.
static void fm_key_on(FmOperator &op) {
    if (op.env_phase > ENV_RELEASE) return;
    op.phase = 0;
    op.env_phase = ENV_ATTACK;
    op.env_counter = 0;
    op.env_end = ENV_DECAY_START;
    op.env_step = op.step_attack;
}

static void fm_key_off(FmOperator &op) {
    if (op.env_phase <= ENV_RELEASE) return;
    // The attack half is curved and release runs on the linear half, so the counter moves to the
    // point of equal attenuation. At 0x08000000 the curve gives 15 and the counter becomes
    // 0x100f0000; without this the level would jump.
    if (op.env_counter < ENV_DECAY_START) op.env_counter = (fm_env_curve[op.env_counter >> 16] + 4096) << 16;
    op.env_phase = ENV_RELEASE;
    op.env_end = ENV_OFF_LEVEL;
    op.env_step = op.step_release;
}

// Register order of the operators: slot of operator 1, 2, 3, 4.
static constexpr int slot_of_op[4] = {0, 2, 1, 3};

// The key-off comes first because fm_key_on skips held operators; this way all four restart. Total
// levels held back by fm_write_reg are taken over between the two.
void csm_key_control(Ym2610Chip *chip) {
    FmChannel &ch = chip->channels[2];
    for (int s : slot_of_op) fm_key_off(ch.op[s]);
    for (FmOperator &op : ch.op) op.tl_latched = op.tl;
    for (int s : slot_of_op) fm_key_on(ch.op[s]);
}

void fm_write_mode(Ym2610Chip *chip, int value, int reg) {
    FmState &st = chip->st;
    switch (reg + 0x22) {
    case 0x22:
        if (chip->type & 0x04) chip->lfo_increment = (value & 8) ? chip->lfo_freq[value & 7] : 0;
        break;
    case 0x24:
        // Only the stored value changes; a running timer uses it at its next reload.
        st.ta = (st.ta & 3) | (value << 2);
        break;
    case 0x25:
        st.ta = (st.ta & 0x3fc) | (value & 3);
        break;
    case 0x26:
        st.tb = value;
        break;
    case 0x27:
        fm_set_mode(chip, value);
        break;
    case 0x28: {
        int c = value & 3;
        if (c == 3) break;
        if ((value & 4) && (chip->type & 0x08)) c += 3;
        // While mode bit 7 is set, the keys of channel 2 are left to csm_key_control.
        if (c == 2 && (st.mode & 0x80)) break;
        FmChannel &ch = chip->channels[c];
        // Bits 4 to 7 are operators 1 to 4. With a second bank, 0x35 addresses channel 4, keys
        // operators 1 and 2 on and operators 3 and 4 off.
        for (int i = 0; i < 4; i++) {
            FmOperator &op = ch.op[slot_of_op[i]];
            if (value & (0x10 << i))
                fm_key_on(op);
            else
                fm_key_off(op);
        }
        break;
    }
    default:
        break;
    }
}

// Rows are algorithms, columns the targets of operators 1 to 4. A modulator feeds only operators
// with a higher number, so one pass in that order is enough. The carrier target depends on pan, so
// a change of pan needs this call as well as a change of algorithm.
static void fm_set_algorithm(Ym2610Chip *chip, FmChannel &ch, int32_t *mod) {
    int32_t *carrier = &ym2610_out_ch[ch.pan];
    int32_t *m2 = &mod[1], *m3 = &mod[2], *m4 = &mod[3];
    int32_t *c[8][4] = {
        {m2, m3, m4, carrier},           {m3, m3, m4, carrier},           {m4, m3, m4, carrier},
        {m2, m4, m4, carrier},           {m2, carrier, m4, carrier},      {nullptr, carrier, carrier, carrier},
        {m2, carrier, carrier, carrier}, {carrier, carrier, carrier, carrier},
    };
    (void)chip;
    for (int i = 0; i < 4; i++) ch.connect[i] = c[ch.algorithm][i];
}

// Phase inputs of operators 1-4 while one channel is computed.
static int32_t mod_in[4];

// The latch holds the block above the three high bits of the frequency number. Latch 0x22 with
// value 0x69 gives number 617 and block 4, so the key code is 16 and the table entry is shifted
// right by 3.
static void fm_compute_fnum(Ym2610Chip *chip, uint8_t latch, int value, uint8_t *kc, uint32_t *fc) {
    int fnum = value + (latch & 7) * 256;
    int block = latch >> 3;
    *kc = key_code_table[fnum >> 7] | block << 2;
    *fc = chip->fnum_table[fnum] >> (7 - block);
}

// Address bit 8 selects the second bank of three channels, bits 0-1 the channel (3 has none), and
// bits 2-3 the operator slot or, from 0xa0 up, the kind of register.
void fm_write_reg(Ym2610Chip *chip, int address, int value) {
    int c = address & 3;
    if (c == 3) return;
    bool port_b = address & 0x100;
    if (port_b) c += 3;
    int a = address & 0xff;
    FmChannel &ch = chip->channels[c];
    FmOperator &op = ch.op[(a >> 2) & 3];
    switch (a & 0xf0) {
    case 0x30:
        op.multiple = multiple_table[value & 15];
        op.detune = chip->st.detune_table[(value >> 4) & 7];
        ch.op[0].increment = -1;
        break;
    case 0x40:
        // One step is 32.25 attenuation units, so 127 gives 4095, the end of the linear envelope
        // range.
        op.tl = ((value & 0x7f) * 129 * 4096) >> 14;
        if (!(c == 2 && (chip->st.mode & 0x80))) op.tl_latched = op.tl;
        break;
    case 0x50: {
        op.ks_shift = 3 - (value >> 6);
        int ar = value & 0x1f;
        op.attack_rates = ar ? &chip->st.attack_rates[2 * ar] : zero_rate_table;
        op.step_attack = op.attack_rates[op.ksr];
        if (op.env_phase == ENV_ATTACK) op.env_step = op.step_attack;
        // New key scaling can change ksr, so the steps must be derived again at the next refresh.
        ch.op[0].increment = -1;
        break;
    }
    case 0x60: {
        int dr = value & 0x1f;
        op.decay_rates = dr ? &chip->st.decay_rates[2 * dr] : zero_rate_table;
        op.step_decay = op.decay_rates[op.ksr];
        if (op.env_phase == ENV_DECAY) op.env_step = op.step_decay;
        if (chip->type & 0x04) {
            op.am_enable = value >> 7;
            op.am_depth = op.am_enable * ch.ams;
        }
        break;
    }
    case 0x70: {
        int sr = value & 0x1f;
        op.sustain_rates = sr ? &chip->st.decay_rates[2 * sr] : zero_rate_table;
        op.step_sustain = op.sustain_rates[op.ksr];
        if (op.env_phase == ENV_SUSTAIN) op.env_step = op.step_sustain;
        break;
    }
    case 0x80:
        op.sustain_level = sustain_level_of(value >> 4);
        // The four release bits stand for the odd 5-bit rates: 15 starts at index 62 and 0 at
        // index 2, so there is no zero-rate case.
        op.release_rates = &chip->st.decay_rates[(value & 15) * 4 + 2];
        op.step_release = op.release_rates[op.ksr];
        if (op.env_phase == ENV_RELEASE) op.env_step = op.step_release;
        break;
    case 0x90:
        op.ssg_eg = value & 15;
        break;
    case 0xa0:
        switch ((a >> 2) & 3) {
        case 0:
            // The low byte completes the pitch with the latched high bits, so the high register
            // must be written first; alone it changes nothing audible.
            fm_compute_fnum(chip, ch.fnum_high, value, &ch.key_code, &ch.fc);
            ch.op[0].increment = -1;
            break;
        case 1:
            ch.fnum_high = value & 0x3f;
            break;
        case 2:
            if (port_b) break;
            fm_compute_fnum(chip, chip->special_fnum_high[c], value, &chip->special_key_code[c],
                            &chip->special_fc[c]);
            chip->channels[2].op[0].increment = -1;
            break;
        case 3:
            if (port_b) break;
            chip->special_fnum_high[c] = value & 0x3f;
            break;
        }
        break;
    case 0xb0:
        switch ((a >> 2) & 3) {
        case 0: {
            ch.algorithm = value & 7;
            int fb = (value >> 3) & 7;
            // Settings 1 to 7 become shifts 8 to 2, so a higher setting feeds back more. Zero
            // means no feedback, not a shift by 0.
            ch.feedback_shift = fb ? 9 - fb : 0;
            fm_set_algorithm(chip, ch, mod_in);
            break;
        }
        case 1:
            if (chip->type & 0x04) {
                constexpr double cents_scale = 0x1.47ae147ae147bp+0;  // 1.28
                // The unit is 1/1024 of the phase increment: 80 cents becomes 102.4, cut to 102,
                // and an lfo_pm of 65536 then adds 102/1024 of the increment.
                ch.pms = static_cast<int32_t>(pms_cents[value & 7] * cents_scale);
                ch.ams = ams_levels[(value >> 4) & 3];
                for (FmOperator &o : ch.op) o.am_depth = o.am_enable * ch.ams;
                ch.pan = (value >> 6) & 3;
                fm_set_algorithm(chip, ch, mod_in);
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

static void refresh_operator(FmOperator &op, int kc, uint32_t fc) {
    op.increment = static_cast<int32_t>(static_cast<uint32_t>(op.detune[kc]) + static_cast<uint32_t>(op.multiple) * fc);
    int ksr = kc >> op.ks_shift;
    // Steps are reloaded only when ksr changes. The running phase keeps its env_step; the new
    // steps apply from the next phase change.
    if (ksr != op.ksr) {
        op.ksr = ksr;
        op.step_attack = op.attack_rates[ksr];
        op.step_decay = op.decay_rates[ksr];
        op.step_sustain = op.sustain_rates[ksr];
        op.step_release = op.release_rates[ksr];
    }
    op.tl_latched = op.tl;
}

void fm_refresh_channel(Ym2610Chip *chip, int c) {
    FmChannel &ch = chip->channels[c];
    if (ch.op[0].increment != -1) return;
    if (c == 2 && (chip->st.mode & 0xc0)) {
        // Here channel 2 has a pitch per operator: operator 1 takes registers 0xa9/0xad, operator
        // 2 0xaa/0xae and operator 3 0xa8/0xac, while operator 4 keeps the channel's own.
        refresh_operator(ch.op[0], chip->special_key_code[1], chip->special_fc[1]);
        refresh_operator(ch.op[2], chip->special_key_code[2], chip->special_fc[2]);
        refresh_operator(ch.op[1], chip->special_key_code[0], chip->special_fc[0]);
        refresh_operator(ch.op[3], ch.key_code, ch.fc);
    } else {
        for (int s : slot_of_op) refresh_operator(ch.op[s], ch.key_code, ch.fc);
    }
}

void fm_reset_channels(Ym2610Chip *chip) {
    FmState &st = chip->st;
    st.mode = 0;
    st.status = 0;
    if (st.irq_line) {
        st.irq_line = 0;
        st.irq_callback(st.index, 0);
    }
    st.ta = st.ta_count = 0;
    st.tb = 0;
    st.tb_count = 0;
    for (FmChannel &ch : chip->channels) {
        ch.fc = 0;
        ch.pan = 3;
        for (FmOperator &op : ch.op) {
            op.ssg_eg = 0;
            op.env_phase = ENV_OFF;
            // The end lies one above the counter and the step is 0, so the off state never
            // triggers a phase change, and its attenuation of 4095 is beyond AUDIBLE_LIMIT.
            op.env_counter = ENV_OFF_LEVEL;
            op.env_end = ENV_OFF_LEVEL + 1;
            op.env_step = 0;
        }
    }
}

// A full cycle is 2^24 phase units: 0x400000 / 8192 = 512 is the positive peak. The attenuation is
// added as an offset to the sine's own level entry, which replaces a multiplication.
static inline int32_t operator_out(int32_t phase, int32_t attenuation) {
    return fm_sine_table[(phase / 8192) & 2047][attenuation];
}

static inline int32_t envelope_step(FmOperator &op, int32_t lfo_am) {
    op.env_counter += op.env_step;
    // Overshoot is dropped by setting the counter to the exact start of the next phase, which also
    // keeps the curve index at or below 8191.
    if (op.env_counter >= op.env_end) {
        switch (op.env_phase) {
        case ENV_ATTACK:
            op.env_phase = ENV_DECAY;
            op.env_counter = ENV_DECAY_START;
            op.env_end = op.sustain_level;
            op.env_step = op.step_decay;
            break;
        case ENV_DECAY:
            op.env_phase = ENV_SUSTAIN;
            op.env_counter = op.sustain_level;
            op.env_end = ENV_OFF_LEVEL;
            op.env_step = op.step_sustain;
            break;
        default:
            op.env_phase = ENV_OFF;
            op.env_counter = ENV_OFF_LEVEL;
            op.env_end = ENV_OFF_LEVEL + 1;
            op.env_step = 0;
            break;
        }
    }
    int32_t att = fm_env_curve[op.env_counter >> 16] + op.tl_latched;
    if (op.am_depth) att += static_cast<int32_t>((static_cast<uint32_t>(op.am_depth) * static_cast<uint32_t>(lfo_am)) >> 16);
    return att;
}

// Adds to the output accumulators and does not clear them. All four envelopes advance before a
// sample is taken, so silent operators keep their timing.
void fm_calc_channel(FmChannel &ch, int32_t lfo_pm, int32_t lfo_am) {
    FmOperator &o1 = ch.op[0], &o2 = ch.op[2], &o3 = ch.op[1], &o4 = ch.op[3];
    int32_t pm = (ch.pms * lfo_pm) / 65536;
    FmOperator *ops[4] = {&o1, &o2, &o3, &o4};
    for (int i = 0; i < 4; i++) {
        FmOperator &op = *ops[i];
        uint32_t inc = static_cast<uint32_t>(op.increment);
        op.phase += inc;
        if (pm) op.phase += static_cast<uint32_t>(static_cast<int32_t>(inc * static_cast<uint32_t>(pm)) / 1024);
        // Each input starts as the operator's own phase; modulators add their samples to it below,
        // leaving the stored phase untouched.
        mod_in[i] = static_cast<int32_t>(op.phase);
    }
    int32_t a1 = envelope_step(o1, lfo_am);
    int32_t a2 = envelope_step(o2, lfo_am);
    int32_t a3 = envelope_step(o3, lfo_am);
    int32_t a4 = envelope_step(o4, lfo_am);
    if (a1 < AUDIBLE_LIMIT) {
        if (ch.feedback_shift) {
            // The mean of two samples is not formed; the shift covers the halving. At shift 2 two
            // full-level samples move the phase by almost two cycles.
            mod_in[0] = wrap_add(mod_in[0], (ch.op1_history[0] + ch.op1_history[1]) >> ch.feedback_shift);
            ch.op1_history[1] = ch.op1_history[0];
        }
        int32_t out = operator_out(mod_in[0], a1);
        ch.op1_history[0] = out;
        if (!ch.connect[0]) {
            mod_in[1] = wrap_add(mod_in[1], out);
            mod_in[2] = wrap_add(mod_in[2], out);
            mod_in[3] = wrap_add(mod_in[3], out);
        } else {
            *ch.connect[0] = wrap_add(*ch.connect[0], out);
        }
    }
    // Operators 2, 3 and 4 must follow in this order, since each reads an input that the ones
    // before may still change.
    if (a2 < AUDIBLE_LIMIT) *ch.connect[1] = wrap_add(*ch.connect[1], operator_out(mod_in[1], a2));
    if (a3 < AUDIBLE_LIMIT) *ch.connect[2] = wrap_add(*ch.connect[2], operator_out(mod_in[2], a3));
    if (a4 < AUDIBLE_LIMIT) *ch.connect[3] = wrap_add(*ch.connect[3], operator_out(mod_in[3], a4));
}
