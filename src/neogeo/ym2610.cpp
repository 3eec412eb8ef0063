// The YM2610 as a whole: start, reset and stop, the bus, the timers and the stream.
#include "neogeo/ym2610.h"

#include <cstdio>
#include <cstdlib>

#include "machine/driver.h"
#include "neogeo/ym2610_chip.h"
#include "sound/streams.h"
#include "machine/timer.h"

// Runs the chip as a whole, joining the FM, SSG and ADPCM parts to the bus, the timers and the
// sound stream. Opening creates one two-channel stream per chip, finds the sample regions and
// resets each chip. After that, writes to FM and ADPCM registers first render the samples already
// due, then change the chip. The stream callback sums the generators in ym2610_out_ch, and expired
// timers act back on the FM state. A null chips pointer means closed, and the bus functions then
// return 0.
static const Ym2610Setup *setup;
static int chip_count;
static Ym2610Chip *chips;
static int fm_stream[2];
static Timer *chip_timers[2][2];  // [chip][0 = A, 1 = B]

// Samples up to the present are rendered with the old register values, so a change is heard from
// its own moment on and not from the start of the buffer.
static void bring_up_to_date(const Ym2610Chip *chip) { bring_stream_up_to_date(fm_stream[chip->st.index], 100); }

static void forward_ym2610_irq(int n, int state) {
    if (setup && setup->irq_out[n]) setup->irq_out[n](state);
}

static void ym2610_timer_expired(int param);

// A count of 0 stops the timer; any other count starts it only if it is not already running. The
// parameter packs the chip in the low 7 bits and the timer above them, so timer B of chip 1
// travels as 129.
static void ym2610_timer_arm(int n, int timer, int count, double timer_base) {
    Timer *&handle = chip_timers[n][timer];
    if (count) {
        if (!handle) handle = start_oneshot_timer(count * timer_base, n | timer << 7, ym2610_timer_expired);
    } else if (handle) {
        release_timer(handle);
        handle = nullptr;
    }
}

static void ym2610_timer_expired(int param) {
    int n = param & 0x7f, timer = param >> 7;
    // The one-shot timer is spent. Its handle must be cleared before the overflow handlers run, or
    // arming it again from there would be taken for a timer still running.
    chip_timers[n][timer] = nullptr;
    Ym2610Chip *chip = &chips[n];
    if (timer) {
        fm_timer_b_over(chip);
    } else {
        bring_up_to_date(chip);
        fm_timer_a_over(chip);
        if (chip->st.mode & 0x80) csm_key_control(chip);
    }
}

static void ym2610_set_prescaler(Ym2610Chip *chip) {
    FmState &st = chip->st;
    constexpr double inv144 = 0x1.c71c71c71c71cp-8;
    // The constant is 1/144, so a clock of 8,000,000 gives about 55,556 chip samples a second. At
    // an output rate of 44,100 freqbase is then about 1.26, and one timer count lasts 18
    // microseconds. A rate of 0 gives a freqbase of 0 instead of a division by zero.
    st.freqbase = st.rate ? (static_cast<double>(st.clock) / st.rate) * inv144 : 0.0;
    st.timer_base = 1.0 / (st.clock * inv144);
    ssg_set_clock(st.index, (2 * st.clock) / 8);
    build_fm_chip_tables(chip);
}

static void ym2610_reset_chip(int n) {
    Ym2610Chip *chip = &chips[n];
    FmState &st = chip->st;
    // This has to come first, because adpcm_reset at the end copies freqbase into the ADPCM-B
    // channel.
    ym2610_set_prescaler(chip);
    ssg_reset_chip(n);
    st.irq_mask = 3;
    // The line follows the masked status bits, and the callback is told only when the level really
    // changes.
    if (!st.irq_line && (st.status & st.irq_mask)) {
        st.irq_line = 1;
        st.irq_callback(n, 1);
    } else if (st.irq_line && !(st.status & st.irq_mask)) {
        st.irq_line = 0;
        st.irq_callback(n, 0);
    }
    fm_write_mode(chip, 0x30, 0x27 - 0x22);
    fm_reset_channels(chip);
    // Registers 0xb4 to 0xb6 hold the left and right enables in their top two bits, so both sides
    // are on after a reset. The 0x100 bit addresses the second register set.
    for (int a = 0xb6; a >= 0xb4; a--) {
        fm_write_reg(chip, a, 0xc0);
        fm_write_reg(chip, a | 0x100, 0xc0);
    }
    for (int a = 0xb2; a >= 0x30; a--) {
        fm_write_reg(chip, a, 0);
        fm_write_reg(chip, a | 0x100, 0);
    }
    adpcm_reset(chip);
}

static int ym2610_init(int count, int clock, int rate, const uint8_t *const *a_mem, const uint32_t *a_size,
                       const uint8_t *const *b_mem, const uint32_t *b_size) {
    if (chips) return -1;
    chips = static_cast<Ym2610Chip *>(calloc(count, sizeof(Ym2610Chip)));
    if (!chips) return -1;
    // The tables must exist before any chip is reset, since the ADPCM reset points into
    // fm_level_table.
    if (!build_fm_tables()) {
        free(chips);
        chips = nullptr;
        return -1;
    }
    chip_count = count;
    for (int i = 0; i < count; i++) {
        Ym2610Chip *chip = &chips[i];
        chip->adpcma_memory = a_mem[i];
        chip->adpcma_size = a_size[i];
        chip->adpcmb.memory = b_mem[i];
        chip->adpcmb.size = b_size[i];
        chip->type = 0x2d;
        chip->st.index = i;
        chip->st.clock = clock;
        chip->st.rate = rate;
        chip->st.timer_model = 1;
        // Both callbacks are set before the reset, which may already call irq_callback.
        chip->st.timer_arm = ym2610_timer_arm;
        chip->st.irq_callback = forward_ym2610_irq;
        ym2610_reset_chip(i);
    }
    build_adpcma_step_table();
    return 0;
}

static void region_of_kind(uint32_t kind, const uint8_t **base, uint32_t *size) {
    *base = nullptr;
    *size = 0;
    for (int s = 0; s < MAX_REGIONS; s++) {
        // Kinds below 32 are slot numbers, so kind 5 simply takes slot 5; larger ones are compared
        // with the low 27 bits of each region's kind. Without a match the result stays null with
        // size 0, and key-on then refuses to play.
        if (kind < 32 ? static_cast<uint32_t>(s) == kind : (machine_state.region_kind[s] & 0x07ffffff) == kind) {
            *base = machine_state.region_base[s];
            *size = *base ? machine_state.region_size[s] : 0;
            return;
        }
    }
}

static inline int16_t to_sample(int32_t v) {
    // The limits are chosen for the shift: 0x0fffffff >> 13 is 32767 and -0x10000000 >> 13 is
    // -32768, so the cast never wraps.
    if (v < -0x10000000) v = -0x10000000;
    if (v > 0x0fffffff) v = 0x0fffffff;
    return static_cast<int16_t>(v >> 13);
}

// Every generator adds into ym2610_out_ch, one output sample at a time, in the chip's order:
// ADPCM-B, the four FM channels, then the six ADPCM-A channels.
static void ym2610_stream_update(int n, int16_t **buffers, int length) {
    Ym2610Chip *chip = &chips[n];
    int16_t *left = buffers[0], *right = buffers[1];
    if (!chip->st.rate) {  // no time passes without an output rate
        for (int i = 0; i < length; i++) left[i] = right[i] = 0;
        return;
    }
    FmChannel *ch = chip->channels;
    static constexpr int computed[4] = {1, 2, 4, 5};
    // Once per buffer is enough, because the bus brings the stream up to date before it changes an
    // FM register.
    for (int c : computed) fm_refresh_channel(chip, c);
    uint32_t lfo_counter = chip->lfo_counter;
    const uint32_t lfo_inc = chip->lfo_increment;
    int32_t lfo_pm = 0, lfo_am = 0;
    AdpcmBChannel &b = chip->adpcmb;
    AdpcmAChannel *a = chip->adpcma;
    int32_t *out = ym2610_out_ch;
    for (int i = 0; i < length; i++) {
        if (lfo_inc) {
            lfo_counter += lfo_inc;
            // The top 9 bits of the counter select one of 512 wave entries, and the 32-bit
            // overflow closes the cycle.
            int32_t w = chip->lfo_wave[lfo_counter >> 23];
            lfo_pm = w - 0x8000;
            lfo_am = w;
        }
        // The slot number is a channel's two output bits: 1 is right, 2 is left, 3 is both. Slot 0
        // takes channels with both sides off; it is never read for output and so is not cleared.
        out[1] = out[2] = out[3] = 0;
        if (b.playing) adpcmb_calc(b);
        fm_calc_channel(ch[1], lfo_pm, lfo_am);
        fm_calc_channel(ch[2], lfo_pm, lfo_am);
        fm_calc_channel(ch[4], lfo_pm, lfo_am);
        fm_calc_channel(ch[5], lfo_pm, lfo_am);
        for (int c = 0; c < 6; c++)
            if (a[c].playing) adpcma_calc_channel(chip, a[c]);
        left[i] = to_sample(wrap_add(out[2], out[3]));
        right[i] = to_sample(wrap_add(out[1], out[3]));
    }
    chip->lfo_counter = lfo_counter;
}

int open_ym2610_chips(const SoundChipSlot *slot) {
    const Ym2610Setup *s = static_cast<const Ym2610Setup *>(slot->chip_config);
    int rate = machine_state.audio_rate;
    // A chip count outside 1..2 has no records to build.
    if (s->chips > 2 || s->chips < 1) return 1;
    if (chips) return 1;
    // Set before the chips are built, since a reset may already forward an interrupt through it.
    setup = s;
    if (start_ssg_chips(slot)) return 1;
    for (auto &row : chip_timers) row[0] = row[1] = nullptr;
    const uint8_t *a_mem[2], *b_mem[2];
    uint32_t a_size[2], b_size[2];
    for (int i = 0; i < s->chips; i++) {
        // Static storage keeps the name pointers valid after this function returns.
        static char names[2][2][40];
        const char *name_list[2];
        // A mix of 0x00640032 gives 0x32 for the first channel and 0x64 for the second. Masking
        // after the shift removes the sign bits of the signed value.
        int levels[2] = {s->fm_mix[i] & 0xffff, (s->fm_mix[i] >> 16) & 0xffff};
        for (int c = 0; c < 2; c++) {
            snprintf(names[i][c], sizeof names[i][c], "%s #%d Ch%d", sound_chip_name_of(slot), i, c + 1);
            name_list[c] = names[i][c];
        }
        fm_stream[i] = create_multi_channel_stream(2, name_list, levels, rate, i, ym2610_stream_update);
        if (fm_stream[i] < 0) return 1;
        region_of_kind(s->adpcm_region[i], &a_mem[i], &a_size[i]);
        region_of_kind(s->delta_t_region[i], &b_mem[i], &b_size[i]);
    }
    return ym2610_init(s->chips, s->clock_hz, rate, a_mem, a_size, b_mem, b_size) ? 1 : 0;
}

void close_ym2610_chips() {
    if (!chips) return;
    // Timers go before the chips, because their expiry function indexes the chip array.
    for (int n = 0; n < chip_count; n++)
        for (Timer *&t : chip_timers[n])
            if (t) {
                release_timer(t);
                t = nullptr;
            }
    free_fm_tables();
    free(chips);
    chips = nullptr;
    chip_count = 0;
}

void restart_ym2610_chips() {
    for (int n = 0; n < chip_count; n++) ym2610_reset_chip(n);
}

// Only the first chip is on the bus. The line state is read after the write has been carried out,
// so the caller sees an interrupt that this write raised or cleared.
int ym2610_write(int port, int value) {
    if (!chips) return 0;
    Ym2610Chip *chip = &chips[0];
    FmState &st = chip->st;
    value &= 0xff;
    switch (port & 3) {
    case 0:
        st.address_a = value;
        if (value < 0x10) ssg_write_latch(value);
        break;
    case 1: {
        int a = st.address_a;
        switch (a & 0xf0) {
        case 0x00:
            ssg_write_data(value);
            break;
        case 0x10:
            bring_up_to_date(chip);
            if (a == 0x1c)
                adpcm_flag_control(chip, value);
            else
                adpcmb_write(chip, a - 0x10, value);
            break;
        case 0x20:
            bring_up_to_date(chip);
            if (a >= 0x22 && a <= 0x28) fm_write_mode(chip, value, a - 0x22);
            break;
        default:
            bring_up_to_date(chip);
            fm_write_reg(chip, a, value);
            break;
        }
        break;
    }
    case 2:
        chip->address_b = value;
        break;
    case 3:
        bring_up_to_date(chip);
        // The second address port splits at 0x30: below are the ADPCM-A registers, above the
        // second FM register set, where 0x30 becomes 0x130.
        if (chip->address_b < 0x30)
            adpcma_write(chip, chip->address_b, value);
        else
            fm_write_reg(chip, chip->address_b | 0x100, value);
        break;
    }
    return st.irq_line;
}

int ym2610_read_status_a() { return chips ? chips[0].st.status & 0x83 : 0; }

int ym2610_read_data_a() {
    if (!chips) return 0;
    const Ym2610Chip *chip = &chips[0];
    if (chip->st.address_a < 0x10) return ssg_read();
    return chip->st.address_a == 0xff ? 1 : 0;
}

// ADPCM-A uses bits 0 to 5 and ADPCM-B bit 7, so the two sets of flags cannot collide.
int ym2610_read_status_b() { return chips ? chips[0].adpcma_end_flags | chips[0].adpcmb.end_flag : 0; }
