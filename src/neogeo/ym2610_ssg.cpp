// YM2610 SSG: three square-wave tones, one noise generator and one envelope, on a
// three-channel stream of their own.
#include <cstdio>

#include "machine/driver.h"
#include "neogeo/ym2610.h"
#include "neogeo/ym2610_chip.h"
#include "sound/sound.h"
#include "sound/streams.h"

// One output sample in counter units.
constexpr int32_t STEP = 0x8000;

// Bus reads and writes use entry 0; entry 1 is reached only through the calls that take a chip
// number.
static SsgChip ssg_chips[2];

// Each entry is 1.5 dB below the next: 31 is 32767 and 30 is 27570. Entry 0 is set to 0 rather
// than to the last small level.
static void build_ssg_volume_table(int n) {
    SsgChip &p = ssg_chips[n];
    constexpr double down_1_5_db = 0x1.aecb58136a994p-1;  // 1 / 1.188502227
    double out = 32767.0;
    for (int i = 31; i > 0; i--) {
        p.volume_table[i] = static_cast<int32_t>(static_cast<unsigned>(out + 0.5));
        out *= down_1_5_db;
    }
    p.volume_table[0] = 0;
}

// A period change keeps the phase: the count moves by the difference, never below 1.
static void set_period(int32_t &period, int32_t &count, int32_t value) {
    int32_t old = period;
    period = value;
    // Going from period 100 to 40 turns a count of 70 into 10, while 30 would give -30 and becomes
    // 1, so the next change comes almost at once.
    count += period - old;
    if (count <= 0) count = 1;
}

static void ssg_write_reg(int n, int r, int value) {
    SsgChip &p = ssg_chips[n];
    const int32_t step = static_cast<int32_t>(p.update_step);
    p.regs[r] = static_cast<uint8_t>(value);
    switch (r) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        int c = r >> 1;
        p.regs[2 * c + 1] &= 0x0f;
        int32_t period = step * (p.regs[2 * c] + 256 * p.regs[2 * c + 1]);
        // A period of 0 sounds as 1. A stored 0 would also keep the loops that add the period
        // until the count is positive from ending.
        set_period(p.period[c], p.count[c], period ? period : step);
        break;
    }
    case 6: {
        p.regs[6] &= 0x1f;
        int32_t period = step * p.regs[6];
        set_period(p.period_noise, p.count_noise, period ? period : step);
        break;
    }
    case 8: case 9: case 10: {
        int c = r - 8;
        uint8_t a = p.regs[r] &= 0x1f;
        p.env_flag[c] = a & 0x10;
        // A fixed volume uses the odd entries, 3 dB apart: 1 reads entry 3 and 15 reads entry 31.
        // The envelope uses all 32.
        p.volume[c] = p.env_flag[c] ? p.volume_env : a ? p.volume_table[2 * a + 1] : p.volume_table[0];
        break;
    }
    case 11: case 12: {
        int32_t period = step * (p.regs[11] + 256 * p.regs[12]);
        set_period(p.period_env, p.count_env, period ? period : static_cast<int32_t>(p.update_step / 2));
        break;
    }
    case 13: {
        uint8_t shape = p.regs[13] &= 0x0f;
        // The level index is env_step XOR attack, so 0 makes the envelope fall and 0x1f makes it
        // rise.
        p.attack = (shape & 0x04) ? 0x1f : 0;
        if (!(shape & 0x08)) {
            p.hold = 1;
            // Shapes below 8 run once and end silent: a rising one flips attack at the end, so
            // step 0 reads entry 0 again. Shape 0x0d does not flip and holds at entry 31.
            p.alternate = p.attack;
        } else {
            p.hold = shape & 0x01;
            p.alternate = shape & 0x02;
        }
        p.count_env = p.period_env;
        p.env_step = 31;
        p.holding = 0;
        p.volume_env = p.volume_table[31 ^ p.attack];
        for (int c = 0; c < 3; c++)
            if (p.env_flag[c]) p.volume[c] = p.volume_env;
        break;
    }
    case 14:
        if (p.port_a_write && (p.regs[7] & 0x40)) p.port_a_write(0, value);
        break;
    case 15:
        if (p.port_b_write && (p.regs[7] & 0x80)) p.port_b_write(0, value);
        break;
    default:  // 7: tone and noise enables, port directions
        break;
    }
}

static void reset_generators(int n) {
    SsgChip &p = ssg_chips[n];
    p.latch = 0;
    // A shift register of 0 would stay 0 and the noise would stop.
    p.noise_shift = 1;
    p.output[0] = p.output[1] = p.output[2] = 0;
    p.output_noise = 0xff;
    // Registers 14 and 15 are left out, so a reset writes nothing to the ports. The write to 13
    // also restarts the envelope.
    for (int r = 0; r < 14; r++) ssg_write_reg(n, r, 0);
}

// One tone channel over `next` counter units. Where the gate (noise off for the channel, or
// the noise high) is open, `high` collects the units the square wave spends high.
static inline void tone_advance(int32_t &count, int32_t period, uint8_t &output, int32_t &high, int32_t next,
                                bool gate) {
    if (gate) {
        // The time left in a high half wave is added first and what remains after the step is
        // taken off at the end. With count 10, period 30, next 100 and output high, the wave is
        // high for 10, low for 30, high for 30 and low for 30, so high gains 40.
        if (output) high += count;
        count -= next;
        while (count <= 0) {
            count += period;
            if (count > 0) {
                output ^= 1;
                if (output) high += period;
                break;
            }
            count += period;
            high += period;
        }
        if (output) high -= count;
    } else {
        count -= next;
        while (count <= 0) {
            count += period;
            if (count > 0) {
                output ^= 1;
                break;
            }
            count += period;
        }
    }
}

static void ssg_stream_update(int n, int16_t **buffers, int length) {
    SsgChip &p = ssg_chips[n];
    int16_t *out_a = buffers[0], *out_b = buffers[1], *out_c = buffers[2];
    if (!p.update_step) {  // no time passes without an output rate
        for (int i = 0; i < length; i++) out_a[i] = out_b[i] = out_c[i] = 0;
        return;
    }
    const int enable = p.regs[7];
    // Channels that cannot change are moved past the block instead of stepped through it.
    const int32_t block = length * STEP;
    for (int c = 0; c < 3; c++) {
        if (enable & (1 << c)) {
            // A disabled tone counts as constantly high, leaving the noise gate to shape the
            // channel. Adding the block length keeps the count above 0 throughout, and it ends the
            // block at its old value.
            p.output[c] = 1;
            if (p.count[c] <= block) p.count[c] += block;
        } else if (p.regs[8 + c] == 0) {
            if (p.count[c] <= block) p.count[c] += block;
        }
    }
    if ((enable & 0x38) == 0x38 && p.count_noise <= block) p.count_noise += block;

    int32_t count_a = p.count[0], count_b = p.count[1], count_c = p.count[2], count_noise = p.count_noise;
    const int32_t period_a = p.period[0], period_b = p.period[1], period_c = p.period[2];
    const int32_t period_noise = p.period_noise;
    uint8_t output_a = p.output[0], output_b = p.output[1], output_c = p.output[2];
    uint8_t output_noise = p.output_noise;
    int32_t noise_shift = p.noise_shift;
    // Bits 3 to 5 are the gates of the three channels: set when noise is disabled for the channel
    // or is high at the moment.
    int outn = output_noise | enable;
    for (int i = 0; i < length; i++) {
        int32_t high_a = 0, high_b = 0, high_c = 0;
        int32_t left = STEP;
        do {
            // The sample is cut where the noise count runs out, so the gates are constant within a
            // piece.
            int32_t next = count_noise < left ? count_noise : left;
            tone_advance(count_a, period_a, output_a, high_a, next, outn & 0x08);
            tone_advance(count_b, period_b, output_b, high_b, next, outn & 0x10);
            tone_advance(count_c, period_c, output_c, high_c, next, outn & 0x20);
            count_noise -= next;
            if (count_noise <= 0) {
                if ((noise_shift + 1) & 2) {  // bit 0 differs from bit 1
                    output_noise = ~output_noise;
                    outn = output_noise | enable;
                }
                // Bit 17 moves down to bit 16 in the shift, so a 1 leaving at the bottom returns
                // at the top and the register cannot become 0. The noise output is high while bit
                // 0 is 1, which is why it flips above when the next bit differs.
                if (noise_shift & 1) noise_shift ^= 0x28000;
                noise_shift >>= 1;
                count_noise += period_noise;
            }
            left -= next;
        } while (left > 0);

        if (!p.holding) {
            p.count_env -= STEP;
            if (p.count_env <= 0) {
                int step = p.env_step;
                // A short envelope period can pass several steps, or even whole cycles, within one
                // output sample.
                do {
                    step--;
                    p.count_env += p.period_env;
                } while (p.count_env <= 0);
                if (step < 0) {
                    if (p.hold) {
                        if (p.alternate) p.attack ^= 0x1f;
                        p.holding = 1;
                        step = 0;
                    } else {
                        // Bit 5 tells whether an odd number of cycles has ended: -1 flips the
                        // direction and continues at 31, while -33 has passed two cycles and
                        // continues at 31 unflipped.
                        if (p.alternate && (step & 0x20)) p.attack ^= 0x1f;
                        step &= 0x1f;
                    }
                }
                p.env_step = static_cast<int8_t>(step);
                p.volume_env = p.volume_table[step ^ p.attack];
                for (int c = 0; c < 3; c++)
                    if (p.env_flag[c]) p.volume[c] = p.volume_env;
            }
        }
        // The high time is at most 0x8000 units, so a wave high for the whole sample gives the
        // volume itself, and the product stays within 32 bits.
        out_a[i] = static_cast<int16_t>((high_a * p.volume[0]) >> 15);
        out_b[i] = static_cast<int16_t>((high_b * p.volume[1]) >> 15);
        out_c[i] = static_cast<int16_t>((high_c * p.volume[2]) >> 15);
    }
    p.count[0] = count_a;
    p.count[1] = count_b;
    p.count[2] = count_c;
    p.count_noise = count_noise;
    p.output[0] = output_a;
    p.output[1] = output_b;
    p.output[2] = output_c;
    p.output_noise = output_noise;
    p.noise_shift = noise_shift;
}

static int ssg_init(const SoundChipSlot *slot, int n, int clock, int level, int rate, const Ym2610Setup *s) {
    SsgChip &p = ssg_chips[n];
    p = SsgChip{};
    p.rate = rate;
    p.port_a_read = s->io_a_in[n];
    p.port_b_read = s->io_b_in[n];
    p.port_a_write = s->io_a_out[n];
    p.port_b_write = s->io_b_out[n];
    // Static storage keeps the channel names valid after this call returns.
    static char names[2][3][40];
    const char *name_list[3];
    int levels[3] = {level, level, level};
    for (int c = 0; c < 3; c++) {
        std::snprintf(names[n][c], sizeof names[n][c], "%s #%d Ch %c", sound_chip_name_of(slot), n, 'A' + c);
        name_list[c] = names[n][c];
    }
    p.stream = create_multi_channel_stream(3, name_list, levels, rate, n, ssg_stream_update);
    if (p.stream < 0) return 1;
    // One period unit is eight clock cycles. At 8 MHz and 44100 samples per second the step is
    // 1445, so period 100 makes a half wave of 144500 units, about 4.4 samples. It must be set
    // before the reset, whose register writes scale the periods by it.
    p.update_step = static_cast<uint32_t>(rate * 262144.0 / clock);
    reset_generators(n);
    return 0;
}

int start_ssg_chips(const SoundChipSlot *slot) {
    const Ym2610Setup *s = static_cast<const Ym2610Setup *>(slot->chip_config);
    for (int n = 0; n < s->chips; n++) {
        if (ssg_init(slot, n, s->clock_hz, s->ssg_mix[n] & 0xffff, machine_state.audio_rate, s)) return 1;
        build_ssg_volume_table(n);
    }
    return 0;
}

// Periods already computed keep their old scale until their registers are written again or the
// chip is reset.
void ssg_set_clock(int n, int ssg_clock) {
    SsgChip &p = ssg_chips[n];
    p.update_step = static_cast<uint32_t>(p.rate * 262144.0 / ssg_clock);
}

void ssg_reset_chip(int n) { reset_generators(n); }

void ssg_write_latch(int value) { ssg_chips[0].latch = value & 0x0f; }

void ssg_write_data(int value) {
    SsgChip &p = ssg_chips[0];
    int r = p.latch;
    // Samples due before the write must still use the old registers. Writing 13 restarts the
    // envelope even with an equal value, so it is not skipped; the two port registers do not
    // affect the sound.
    if (r < 14 && (r == 13 || value != p.regs[r])) bring_stream_up_to_date(p.stream, 0);
    ssg_write_reg(0, r, value);
}

int ssg_read() {
    const SsgChip &p = ssg_chips[0];
    int r = p.latch;
    // A port is read only while its direction bit says input and a handler exists; otherwise the
    // stored register value is returned.
    if (r == 14 && p.port_a_read && !(p.regs[7] & 0x40)) return p.port_a_read(0) & 0xff;
    if (r == 15 && p.port_b_read && !(p.regs[7] & 0x80)) return p.port_b_read(0) & 0xff;
    return p.regs[r];
}
