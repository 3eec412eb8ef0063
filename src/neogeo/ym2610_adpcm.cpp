// YM2610 ADPCM-A (six fixed-rate channels) and ADPCM-B (one channel at a programmable
// rate): registers, key-on, decoding on demand and the end flags.
#include <cmath>

#include "neogeo/ym2610_chip.h"

// Decodes both kinds of ADPCM samples and adds them to the mixing slots in ym2610_out_ch. Register
// writes set the range, rate, level and output slot; key-on rewinds a cursor to the start. The
// stream then calls the calc functions once per output sample, and the cursor tells how many
// nibbles are due, often none. Reaching the end stops a channel and raises its flag through its
// mask, unless ADPCM-B repeats. The FM tables, freqbase and adpcm_reset must come before any of
// this, and the step table before decoding.
static int32_t adpcma_step_table[49 * 16];
// Counted in table entries, 16 to a row: -16 moves one step size down, 144 moves nine up. The
// index thus remains a multiple of 16 and the nibble can be added to it directly.
static constexpr int32_t adpcma_index_shift[16] = {-16, -16, -16, -16, 32, 80, 112, 144,
                                                   -16, -16, -16, -16, 32, 80, 112, 144};
static constexpr int32_t adpcmb_diff_table[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
// Factors in 64ths: the four smallest magnitudes shrink the step to 57/64, the others enlarge it.
static constexpr int32_t adpcmb_scale_table[16] = {57, 57, 57, 57, 77, 102, 128, 153,
                                                   57, 57, 57, 57, 77, 102, 128, 153};

// Signed overflow is undefined in C++, so the product is formed unsigned and wraps.
static inline int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Step sizes scaled by 48 so that the decoder spans -6144..6143.
void build_adpcma_step_table() {
    for (int i = 0; i < 49; i++) {
        int s = static_cast<int>(std::floor(std::pow(1.1, i) * 48.0));
        for (int n = 0; n < 16; n++) {
            // In row 0 the step is 48, so nibble 7 gives 48 * 15 / 8 = 90 and nibble 15 gives -90.
            int v = (s * (2 * (n & 7) + 1)) / 8;
            adpcma_step_table[16 * i + n] = (n & 8) ? -v : v;
        }
    }
}

// A region smaller than the registers reach is cut at its last byte.
static inline void cut_to_region(uint32_t &end, uint32_t size) {
    // A size of 0 must be skipped, as size - 1 would wrap to the largest address.
    if (size && end >= size) end = size - 1;
}

// From the start, the first nibble due with the first sample. False when the channel cannot
// play: no sample memory, or a start outside it.
static bool rewind_to_start(AdpcmCursor &at, const uint8_t *memory, uint32_t size) {
    at.nibble_address = at.start * 2;
    // The first advance adds the step and lands exactly on 0x10000: one nibble due, no fraction
    // left over.
    at.step_position = 0x10000 - at.step;
    if (!memory) return false;
    cut_to_region(at.end, size);
    return at.start < size;
}

// The nibbles due with this sample.
static inline uint32_t advance(AdpcmCursor &at) {
    // Positions are 16.16 fixed point. From 0, a step of 0x18000 yields one nibble and leaves
    // 0x8000; the next call reaches 0x20000 and yields two.
    at.step_position += at.step;
    if (at.step_position < 0x10000) return 0;
    uint32_t n = at.step_position >> 16;
    at.step_position &= 0xffff;
    return n;
}

static void adpcma_set_volume(Ym2610Chip *chip, AdpcmAChannel &ch) {
    // Master and channel levels combine by adding their offsets into the table. The output is
    // recomputed from the held decoder value, so a new level is heard without waiting for the next
    // nibble.
    ch.volume = chip->adpcma_master[32 * ch.il] / 2048;
    ch.output = ch.volume * ch.decoder;
}

static void adpcma_key_on(Ym2610Chip *chip, AdpcmAChannel &ch) {
    constexpr double third = 0x1.5555555555555p-2;
    // Nibbles run at a third of the chip's sample rate. A freqbase of 1 gives a step of 21845,
    // about one nibble every three output samples.
    ch.at.step = static_cast<uint32_t>(static_cast<double>(static_cast<float>(chip->st.freqbase) * 65536.0f) * third);
    ch.decoder = 0;
    ch.step_index = 0;
    ch.output = 0;
    ch.playing = rewind_to_start(ch.at, chip->adpcma_memory, chip->adpcma_size);
}

// The address must be below 0x30, which the bus checks before calling.
void adpcma_write(Ym2610Chip *chip, int address, int value) {
    int32_t *regs = chip->adpcma_regs;
    regs[address] = value & 0xff;
    int c = address & 7;
    switch (address & 0x38) {
    case 0x00:
        if (address == 0x00) {
            for (int n = 0; n < 6; n++)
                if (value & (1 << n)) {
                    // Bit 7 turns the channel mask into a key-off: 0x81 stops channel 0, while
                    // 0x03 starts channels 0 and 1.
                    if (value & 0x80)
                        chip->adpcma[n].playing = 0;
                    else
                        adpcma_key_on(chip, chip->adpcma[n]);
                }
        } else if (address == 0x01) {
            // The register is inverted into an offset, so 0x3f selects the table's beginning and 0
            // the block at 63.
            chip->adpcma_master = &fm_level_table[32 * (~value & 0x3f)];
            for (AdpcmAChannel &ch : chip->adpcma) adpcma_set_volume(chip, ch);
        }
        break;
    case 0x08:
        if (c < 6) {
            AdpcmAChannel &ch = chip->adpcma[c];
            ch.il = ~value & 0x1f;
            ch.target = &ym2610_out_ch[(value >> 6) & 3];
            adpcma_set_volume(chip, ch);
        }
        break;
    case 0x10:
    case 0x18:
        // Addresses count 256-byte blocks: high 0x12 and low 0x34 give 0x123400. A playing channel
        // is not moved; the start is used at the next key-on.
        if (c < 6) chip->adpcma[c].at.start = static_cast<uint32_t>(regs[0x18 + c] << 16 | regs[0x10 + c] << 8);
        break;
    case 0x20:
    case 0x28:
        if (c < 6) {
            AdpcmAChannel &ch = chip->adpcma[c];
            // The end block is included whole, so 0x12 and 0x34 give 0x1234ff. A playing channel
            // obeys the new end at once.
            ch.at.end = static_cast<uint32_t>((regs[0x28 + c] << 16 | regs[0x20 + c] << 8) + 0xff);
            cut_to_region(ch.at.end, chip->adpcma_size);
        }
        break;
    default:
        break;
    }
}

static void adpcmb_set_volume_step(AdpcmBChannel &b) {
    // Level change per output sample for a difference of one. It depends on volume and step, so it
    // is computed again whenever either changes.
    b.volume_step = static_cast<int32_t>(static_cast<double>(b.volume) * static_cast<double>(b.at.step) * 0x1p-16);
}

static void adpcmb_start(AdpcmBChannel &b, int value) {
    b.port_state = value & 0x90;
    adpcmb_set_volume_step(b);
    b.decoder = 0;
    b.output = 0;
    b.step_size = 127;
    b.leveling_point = 0;
    b.playing = 1;
    // With a step of 0 the rewind would still make one nibble due, and adpcmb_calc would divide by
    // that step.
    if (!b.at.step) {
        b.playing = 0;
        b.port_state = 0;
    }
    if (!rewind_to_start(b.at, b.memory, b.size)) b.playing = 0;
}

void adpcmb_write(Ym2610Chip *chip, int reg, int value) {
    AdpcmBChannel &b = chip->adpcmb;
    b.regs[reg] = static_cast<uint8_t>(value);
    switch (reg + 0x10) {
    case 0x10:
        // Bit 7 starts and otherwise bit 0 stops; a value with neither, such as 0x10, leaves a
        // running sample and its repeat bit untouched.
        if (value & 0x80) {
            adpcmb_start(b, value);
        } else if (value & 0x01) {
            b.playing = 0;
            b.port_state = 0;
        }
        break;
    case 0x11:
        b.target = b.output_base + ((value >> 6) & 3);
        b.control = static_cast<uint8_t>(value);
        break;
    case 0x12:
    case 0x13:
        b.at.start = static_cast<uint32_t>(b.regs[0x03] << 8 | b.regs[0x02]) << b.address_shift;
        break;
    case 0x14:
    case 0x15:
        b.at.end = (static_cast<uint32_t>(b.regs[0x05] << 8 | b.regs[0x04]) << b.address_shift) +
                (1u << b.address_shift) - 1;
        cut_to_region(b.at.end, b.size);
        break;
    case 0x19:
    case 0x1a:
        b.delta_n = static_cast<uint32_t>(b.regs[0x0a] << 8 | b.regs[0x09]);
        // With a freqbase of 1, a delta_n of 0x8000 gives one nibble every two output samples.
        b.at.step = static_cast<uint32_t>(static_cast<double>(b.delta_n) * b.freqbase);
        adpcmb_set_volume_step(b);
        break;
    case 0x1b: {
        int32_t old = b.volume;
        // With the range set at reset this comes to value * 32, so 0xff gives 8160.
        b.volume = (value * (b.output_range / 256)) / 32768;
        // The glide in progress is rescaled so the new volume acts at once. An old volume of 0
        // offers no ratio, and dividing by it is avoided.
        if (old) {
            b.output = static_cast<int32_t>(static_cast<double>(b.output) / old * b.volume);
            b.interpolation_step = static_cast<int32_t>(static_cast<double>(b.interpolation_step) / old * b.volume);
        }
        adpcmb_set_volume_step(b);
        break;
    }
    default:
        break;
    }
}

// A set bit clears that channel's end flag and masks it; a clear bit enables it again.
void adpcm_flag_control(Ym2610Chip *chip, int value) {
    // Writing 0x81 clears and masks channel 0 and ADPCM-B. A masked channel has an end mask of 0,
    // so its end sets no flag.
    int m = ~value & 0xff;
    for (int n = 0; n < 6; n++) chip->adpcma[n].end_mask = static_cast<uint8_t>(m & (1 << n));
    chip->adpcmb.end_mask = static_cast<uint8_t>(m & 0x80);
    chip->adpcma_end_flags &= m & 0x3f;
    chip->adpcmb.end_flag &= m & 0x80;
}

static void rewind(AdpcmCursor &at) { at.nibble_address = at.step_position = at.step = at.start = at.end = 0; }

// Needs st.freqbase and the FM level table ready, as it copies the one and points into the other.
void adpcm_reset(Ym2610Chip *chip) {
    for (int c = 0; c < 6; c++) {
        AdpcmAChannel &ch = chip->adpcma[c];
        ch.playing = 0;
        ch.end_mask = static_cast<uint8_t>(1 << c);
        rewind(ch.at);
        ch.volume = 0;
        ch.target = &ym2610_out_ch[3];
        ch.decoder = 0;
        ch.output = 0;
    }
    chip->adpcma_end_flags = 0;
    chip->adpcma_master = &fm_level_table[32 * 63];
    AdpcmBChannel &b = chip->adpcmb;
    b.freqbase = chip->st.freqbase;
    b.address_shift = 8;
    b.output_range = 0x10000000;
    b.output_base = ym2610_out_ch;
    rewind(b.at);
    b.volume = 0;
    b.target = &ym2610_out_ch[3];
    b.decoder = 0;
    b.step_size = 127;
    b.end_flag = 0;
    b.playing = 0;
    b.output = 0;
    b.volume_step = 0;
    b.leveling_point = 0;
    b.port_state = 0;
}

static inline int next_nibble(const uint8_t *memory, AdpcmCursor &at) {
    int nibble;
    // The even address loads the byte and takes its high nibble, the odd one reuses it. Starts are
    // twice a byte address and therefore even, so no stale byte is used.
    if (at.nibble_address & 1) {
        nibble = at.current_byte & 0x0f;
    } else {
        at.current_byte = memory[at.nibble_address >> 1];
        nibble = at.current_byte >> 4;
    }
    at.nibble_address++;
    return nibble;
}

void adpcma_calc_channel(Ym2610Chip *chip, AdpcmAChannel &ch) {
    if (uint32_t n = advance(ch.at)) {
        // The last byte of the range is never decoded.
        if (ch.at.nibble_address + n > ch.at.end * 2) {
            // An end of 0x1ff sets the limit at 0x3fe: nibble 0x3fd is still decoded, the next one
            // stops the channel. Returning here also drops the held output from this sample.
            ch.playing = 0;
            chip->adpcma_end_flags |= ch.end_mask;
            return;
        }
        const uint8_t *memory = chip->adpcma_memory;
        int32_t decoder = ch.decoder, index = ch.step_index;
        while (n--) {
            int nibble = next_nibble(memory, ch.at);
            decoder += adpcma_step_table[index + nibble];
            if (decoder > 6143) decoder = 6143;
            if (decoder < -6144) decoder = -6144;
            index += adpcma_index_shift[nibble];
            // 768 is the start of the last of the 49 rows.
            if (index > 768) index = 768;
            if (index < 0) index = 0;
        }
        ch.decoder = decoder;
        ch.step_index = index;
        ch.output = ch.volume * decoder;
    }
    *ch.target = wrap_add(*ch.target, ch.output);
}

// The output glides in a straight line between levelling points, each the midpoint of two
// successive decoder values, instead of jumping at every nibble.
void adpcmb_calc(AdpcmBChannel &b) {
    if (uint32_t n = advance(b.at)) {
        int32_t last = b.leveling_point;
        while (n--) {
            if (b.at.nibble_address > b.at.end * 2) {
                // A start moved past the region while playing ends the sample as its end does.
                if ((b.port_state & 0x10) && b.at.start < b.size) {
                    // Repeating restarts the decoder as key-on does but keeps the fraction in
                    // step_position, so the rhythm of the nibbles is unbroken.
                    b.decoder = 0;
                    b.step_size = 127;
                    b.at.nibble_address = b.at.start * 2;
                    b.leveling_point = 0;
                    b.playing = 1;
                } else {
                    b.playing = 0;
                    b.output = 0;
                    b.end_flag |= b.end_mask;
                    return;
                }
            }
            int nibble = next_nibble(b.memory, b.at);
            int32_t previous = b.decoder;
            // At the start, nibble 7 adds 15 * 127 / 8 = 238, and the step size grows to 127 * 153
            // / 64 = 303.
            int32_t decoder = previous + (adpcmb_diff_table[nibble] * b.step_size) / 8;
            if (decoder > 32767) decoder = 32767;
            if (decoder < -32768) decoder = -32768;
            b.decoder = decoder;
            int32_t step_size = (b.step_size * adpcmb_scale_table[nibble]) / 64;
            if (step_size > 0x6000) step_size = 0x6000;
            if (step_size < 127) step_size = 127;
            b.step_size = step_size;
            last = b.leveling_point;
            b.leveling_point = previous + (decoder - previous) / 2;
        }
        b.interpolation_step = wrap_mul(b.leveling_point - last, b.volume_step);
        // The nibble boundary usually falls between two output samples. A position of 0x2000 with
        // a step of 0x8000 puts the glide a quarter step past the last point.
        b.output = static_cast<int32_t>(static_cast<double>(b.at.step_position) / static_cast<double>(b.at.step) *
                                        static_cast<double>(b.interpolation_step)) +
                   b.volume * last;
    }
    // Runs on every call, also when no nibble was due, which carries the glide on between nibbles.
    b.output = wrap_add(b.output, b.interpolation_step);
    *b.target = wrap_add(*b.target, b.output);
}
