/*
 * Turns an input template into bindings, finds their labels and keys, and works out the port
 * values from the keys held down. recompute_port_values starts each port from its idle bits, flips
 * those of active fields and notes the port's analog field in input_port_state. end_vblank_inputs
 * takes the vblank bits back and moves the analog fields noted there, so it depends on that
 * earlier pass; sample_analog_port then puts the moving position into the port value. An analog
 * binding is followed in the array by an extension binding with its limits, sensitivity and step.
 */
#include "input/inptport.h"

#include <cmath>
#include <cstdlib>

#include "machine/cpuexec.h"
#include "machine/cpuintrf.h"
#include "machine/driver.h"
#include "machine/timer.h"

const char label_from_defaults[] = "";

InputPortState input_port_state;

static uint32_t kind_byte(uint32_t kind) { return kind & 0xff; }
static bool is_analog(uint32_t kind) { return kind_byte(kind) >= IPT_PADDLE && kind_byte(kind) <= IPT_PEDAL; }

// --- building -----------------------------------------------------------------

static KeySequence keys_from_extension(const InputField &extension) {
    KeySequence s = empty_key_sequence;
    // A key extension keeps two key codes in these fields. Two standard codes become "k or j"; if
    // either is at or above STANDARD_CODE_COUNT, k stands alone.
    int k = extension.bit_mask, j = extension.idle_value;
    if (k == SEQ_NONE) {
        if (j != SEQ_NONE) s.codes[0] = j;
    } else if (k >= STANDARD_CODE_COUNT || j >= STANDARD_CODE_COUNT) {
        s.codes[0] = k;
    } else {
        s.codes[0] = k;
        s.codes[1] = SEQ_OR;
        s.codes[2] = j;
    }
    return s;
}

static void copy_field(InputFieldBinding *b, const InputField &f) {
    b->bit_mask = f.bit_mask;
    b->idle_value = f.idle_value;
    b->kind = f.kind;
    b->label = f.label;
}

InputFieldBinding *build_input_bindings(const InputField *input_template) {
    int count = 0, fields = 0;
    for (const InputField *f = input_template; kind_byte(f->kind) != IPT_END; f++) {
        uint32_t k = kind_byte(f->kind);
        // An analog field takes two bindings even when the template gives it no extension, and
        // extensions add nothing themselves. A port marker, a button and a paddle make count 4 and
        // fields 3.
        int n = is_analog(f->kind) ? 2 : k == IPT_EXTENSION ? 0 : 1;
        count += n;
        if (k != IPT_PORT) fields += n;
    }
    // The per-field state of the port update has room for this many.
    if (fields > MAX_INPUT_FIELDS) return nullptr;
    auto *bindings = static_cast<InputFieldBinding *>(std::calloc(count + 1, sizeof(InputFieldBinding)));
    if (!bindings) return nullptr;

    InputFieldBinding *out = bindings;
    const InputField *f = input_template;
    while (kind_byte(f->kind) != IPT_END) {
        if (kind_byte(f->kind) == IPT_EXTENSION) {  // a key extension with nothing before it to qualify
            f++;
            continue;
        }
        InputFieldBinding *group = out;
        int members = 1;
        copy_field(out++, *f++);
        if (is_analog(group->kind)) {
            members = 2;
            // The first extension after an analog field holds its settings, not keys. A blank one
            // stands in when the template has none, so that the next array element can be read
            // without a check.
            if (kind_byte(f->kind) == IPT_EXTENSION)
                copy_field(out++, *f++);
            else
                *out++ = InputFieldBinding{0, 0, IPT_EXTENSION, nullptr, {}};
        }
        for (int m = 0; m < members; m++) {
            InputFieldBinding *b = group + m;
            // Key extensions follow in member order: the first goes to the field, the second to an
            // analog field's extension binding. The whole kind is compared, so an extension with
            // upper bits set does not count as keys.
            if (f->kind == IPT_EXTENSION) {
                b->keys = keys_from_extension(*f++);
            } else {
                uint32_t k = kind_byte(b->kind);
                b->keys = empty_key_sequence;
                if (k != IPT_END && k != IPT_PORT && k != IPT_SWITCH_NAME && k != IPT_SWITCH_SETTING)
                    b->keys.codes[0] = SEQ_DEFAULT;
            }
        }
    }
    out->kind = IPT_END;
    out->keys = empty_key_sequence;
    return bindings;
}

// --- labels and sequences -----------------------------------------------------

static const DefaultInputEntry *default_row(uint32_t type) {
    for (const DefaultInputEntry *row = default_input_table; row->type != IPT_END; row++)
        if (row->type == type) return row;
    return nullptr;
}

const KeySequence *ui_function_keys(int function) {
    const DefaultInputEntry *row = default_input_table;
    while (row->type != IPT_END && row->type != static_cast<uint32_t>(function)) row++;
    return &row->keys;
}

// Bindings are walked backwards only inside the machine's two arrays.
static bool is_first_binding(const InputFieldBinding *b) {
    return b == machine_state.input_fields || b == machine_state.input_defaults;
}

// The binding that decides an extension's label and keys; null when there is none.
static const InputFieldBinding *deciding_binding(const InputFieldBinding *b) {
    if (kind_byte(b->kind) != IPT_EXTENSION) return b;
    return is_first_binding(b) ? nullptr : b - 1;
}

const char *input_field_label(const InputFieldBinding *binding) {
    if (binding->label != label_from_defaults) return binding->label;
    const InputFieldBinding *decider = deciding_binding(binding);
    if (!decider) return nullptr;
    const DefaultInputEntry *row = default_row(input_type_of(decider->kind));
    if (!row) return nullptr;
    // An extension's defaults stand in the table row right after its owner's, so the order of
    // those rows matters.
    if (decider != binding) row++;
    return row->label;
}

const KeySequence *effective_key_sequence(const InputFieldBinding *binding) {
    // SEQ_PREVIOUS borrows the keys of the binding before, through several steps if need be. The
    // flags tested below are then those of the binding reached, not of the one asked about.
    while (binding->keys.codes[0] == SEQ_PREVIOUS) {
        if (is_first_binding(binding)) return &empty_key_sequence;
        binding--;
    }
    const InputFieldBinding *decider = deciding_binding(binding);
    if (!decider) return &empty_key_sequence;
    if (decider->kind & IPF_NO_KEYS) return &empty_key_sequence;
    if ((decider->kind & IPF_CHEAT) && !run_options.cheat_option) return &empty_key_sequence;
    if (binding->keys.codes[0] != SEQ_DEFAULT) return &binding->keys;
    const DefaultInputEntry *row = default_row(input_type_of(decider->kind));
    if (!row) return &empty_key_sequence;
    if (decider != binding) row++;
    return &row->keys;
}

// --- the port update ----------------------------------------------------------

static bool is_joystick(uint32_t kind) { return kind_byte(kind) >= IPT_JOY_UP && kind_byte(kind) <= IPT_LEFT_RIGHT; }

static int32_t *direction_slot(uint32_t kind, int direction) {
    int player = (kind >> 16) & 3, stick = (kind_byte(kind) - IPT_JOY_UP) / 4;
    return &input_port_state.direction_stamp[player][stick][direction];
}
// Opposite directions must come out as d and d ^ 1, which joystick_takes_direction relies on.
static int direction_of(uint32_t kind) { return (kind_byte(kind) + 1) & 3; }

// A zero sensitivity would divide by zero; it counts as full scale.
static int sensitivity_of(const InputFieldBinding *extension) {
    int s = (extension->kind >> 8) & 0xff;
    return s ? s : 100;
}

static bool joystick_takes_direction(uint32_t kind) {
    int own = direction_of(kind);
    // A slot is nonzero while its direction is held, so with both opposites down each refuses and
    // the stick rests.
    if (*direction_slot(kind, own ^ 1) != 0) return false;  // up against down, left against right
    if (kind & IPF_4WAY) {
        int winner = own, best = 0;
        for (int d = 0; d < 4; d++) {
            int stamp = *direction_slot(kind, d);
            // The latest press wins. With stamps 14, 0, 10, 0, direction 0 is taken and direction
            // 2 refused; equal stamps favour the lower number.
            if (stamp > best) {
                best = stamp;
                winner = d;
            }
        }
        if (winner != own) return false;
    }
    return true;
}

static void reset_cpu0_now(int) { apply_reset_halt_line_packed(0 | IRQ_PULSE << 3); }

// Runs over the ports before their values are computed, so that a direction can be judged against
// ones further down the list. A stamp is set on the press and kept while the key is held.
static void stamp_directions(InputFieldBinding *fields) {
    int port = -1;
    for (InputFieldBinding *b = fields; kind_byte(b->kind) != IPT_END; b++) {
        if (kind_byte(b->kind) == IPT_PORT && ++port >= MAX_INPUT_PORTS) break;
        if (!is_joystick(b->kind)) continue;
        const KeySequence *keys = effective_key_sequence(b);
        if (keys->codes[0] == SEQ_NONE || keys->codes[0] == 0) continue;
        int32_t *slot = direction_slot(b->kind, direction_of(b->kind));
        if (is_key_sequence_down(keys)) {
            if (*slot == 0) *slot = input_port_state.stamp_counter;
        } else {
            *slot = 0;
        }
    }
    input_port_state.stamp_counter++;
}

static void update_binding(InputFieldBinding *b, int port, int k) {
    InputPortState &s = input_port_state;
    uint32_t kind = b->kind, byte = kind_byte(kind);
    if (byte == IPT_VBLANK) {
        s.vblank_mask[port] ^= b->bit_mask;
        s.value[port] ^= b->bit_mask;
        return;
    }
    if (is_analog(kind)) {
        s.analog_field[port] = b;
        if (s.analog_reset[port]) {
            s.analog_reset[port] = 0;
            // Positions are stored before scaling by the sensitivity: an idle value of 128 at 50
            // percent is stored as 256.
            s.analog_previous[port] = s.analog_current[port] = b->idle_value * 100 / sensitivity_of(b + 1);
        }
        return;
    }
    bool tracked = k < MAX_INPUT_FIELDS;
    int unused_active = 0, unused_left = 0;
    int &active = tracked ? s.field_active[k] : unused_active;
    int &left = tracked ? s.impulse_left[k] : unused_left;
    if (is_key_sequence_down(effective_key_sequence(b))) {
        if (byte >= IPT_COIN1 && byte < IPT_COIN1 + 4 && s.coin_lockout[byte - IPT_COIN1]) return;
        if ((kind & IPF_RESET_CPU) && !active) start_oneshot_timer(0, 0, reset_cpu0_now);
        if (kind & IPF_IMPULSE) {
            if (!active) left = (kind >> 8) & 0xff;
        } else if (kind & IPF_TOGGLE) {
            if (!active) {
                // Flipping the idle value makes the new state last through later updates; the port
                // value, already filled from the old one, is flipped to match.
                b->idle_value ^= b->bit_mask;
                s.value[port] ^= b->bit_mask;
            }
        } else if (is_joystick(kind)) {
            if (joystick_takes_direction(kind)) s.value[port] ^= b->bit_mask;
        } else {
            s.value[port] ^= b->bit_mask;
        }
        active = 1;
    } else {
        active = 0;
    }
    // The pulse runs its length whatever the key does: with 3, a short tap and a long press both
    // flip the bit for three updates. Setting active keeps a fresh press from reloading the count
    // midway.
    if ((kind & IPF_IMPULSE) && left > 0) {
        left--;
        active = 1;
        s.value[port] ^= b->bit_mask;
    }
}

void recompute_port_values() {
    InputPortState &s = input_port_state;
    for (int p = 0; p < MAX_INPUT_PORTS; p++) {
        s.analog_field[p] = nullptr;
        s.vblank_mask[p] = 0;
        s.value[p] = 0;
    }
    InputFieldBinding *fields = machine_state.input_fields;
    if (!fields || kind_byte(fields->kind) != IPT_PORT) return;
    stamp_directions(fields);

    InputFieldBinding *b = fields;
    int k = 0;
    for (int port = 0; port < MAX_INPUT_PORTS && kind_byte(b->kind) == IPT_PORT; port++) {
        InputFieldBinding *first = ++b;
        // Idle bits of the whole port go in first; mixed with the flips, a later field sharing a
        // bit would wipe out an earlier field's press.
        for (; kind_byte(b->kind) != IPT_END && kind_byte(b->kind) != IPT_PORT; b++) {
            uint32_t byte = kind_byte(b->kind);
            if (byte != IPT_SWITCH_SETTING && byte != IPT_EXTENSION)
                s.value[port] = (s.value[port] & ~b->bit_mask) | (b->bit_mask & b->idle_value);
        }
        for (InputFieldBinding *f = first; f != b; f++, k++) {
            uint32_t byte = kind_byte(f->kind);
            if (byte == IPT_SWITCH_SETTING || byte == IPT_EXTENSION) continue;
            update_binding(f, port, k);
        }
    }
}

// --- analog fields --------------------------------------------------------------

void end_vblank_inputs() {
    InputPortState &s = input_port_state;
    for (int p = 0; p < MAX_INPUT_PORTS; p++) {
        if (s.vblank_mask[p]) {
            s.value[p] ^= s.vblank_mask[p];
            s.vblank_mask[p] = 0;
        }
    }
    for (int p = 0; p < MAX_INPUT_PORTS; p++)
        if (s.analog_field[p]) update_analog_field(p);
}

static bool clamps(uint32_t byte) {
    return byte == IPT_PADDLE || byte == IPT_PADDLE_V || byte == IPT_AD_STICK_X || byte == IPT_AD_STICK_Y ||
           byte == IPT_PEDAL;
}

void update_analog_field(int port) {
    if (port < 0 || port >= MAX_INPUT_PORTS || !input_port_state.analog_field[port]) return;
    InputPortState &s = input_port_state;
    const InputFieldBinding *a = s.analog_field[port], *e = a + 1;
    if ((a->kind & IPF_CHEAT) && !run_options.cheat_option) return;
    // The extension holds the sensitivity in bits 8 to 15, the step in bits 16 to 23, the lowest
    // value as its mask and the highest as its idle value.
    int sens = sensitivity_of(e), delta_step = (e->kind >> 16) & 0xff;
    int min = e->bit_mask, max = e->idle_value;
    // A minimum above the maximum is a negative number in the field's width: 0x80 with 0x7f
    // becomes -128 for an 8-bit mask.
    if (min > max) min -= a->bit_mask > 0xff ? 0x10000 : 0x100;
    int centre = a->idle_value * 100 / sens;
    uint32_t byte = kind_byte(a->kind);
    bool stick = byte == IPT_AD_STICK_X || byte == IPT_AD_STICK_Y;

    s.analog_previous[port] = s.analog_current[port];
    // Centring controls other than sticks restart from the centre here, so they are back there as
    // soon as the keys are released; sticks return step by step further down.
    if ((a->kind & IPF_CENTRE) && !stick) s.analog_current[port] = centre;
    int delta = 0;
    if (is_key_sequence_down(effective_key_sequence(a))) delta = -delta_step;
    if (byte == IPT_PEDAL) {
        // Pedals count the other way: with step 10, holding the key gives -10, turned into +10.
        // Once released, KEY_Y as the extension's first key code makes it fall by 10; otherwise it
        // stays put.
        if (delta == 0 && effective_key_sequence(e)->codes[0] == KEY_Y) delta = delta_step;  // auto-release
        delta = -delta;
    } else if (is_key_sequence_down(effective_key_sequence(e))) {
        delta += delta_step;
    }
    if (a->kind & IPF_REVERSE) delta = -delta;
    int current = s.analog_current[port];
    if (stick && (a->kind & IPF_CENTRE) && delta == 0) {
        if (current > centre) delta = -100 / sens;
        else if (current < centre) delta = 100 / sens;
    }
    int next = current + delta;
    if (clamps(byte)) {
        // Limits are compared as port values and then turned back into stored ones: at 50 percent
        // with a maximum of 255, 520 would read 260, so it becomes 510.
        if ((next * sens + 50) / 100 < min) next = (min * 100 + sens / 2) / sens;
        if ((next * sens + 50) / 100 > max) next = (max * 100 + sens / 2) / sens;
    }
    s.analog_current[port] = next;
}

void sample_analog_port(int port) {
    if (port < 0 || port >= MAX_INPUT_PORTS || !input_port_state.analog_field[port]) return;
    InputPortState &s = input_port_state;
    const InputFieldBinding *a = s.analog_field[port];
    int diff = s.analog_current[port] - s.analog_previous[port];
    double t = frame_stopwatch ? time_since_timer_start(frame_stopwatch) : 0.0;
    double rate = current_setup && current_setup->frame_rate > 0 ? current_setup->frame_rate : 60.0f;
    double frame_period = 1.0 / rate;
    double raw = static_cast<double>(diff) * t * (1.0 / frame_period);
    // Reads during a frame see the control on its way: a difference of 20 at 60 frames per second
    // gives 5 after 1/240 second. After a full frame the whole difference is used, so it does not
    // overshoot.
    int step = std::fabs(raw) >= std::abs(diff) ? diff : static_cast<int>(raw);
    int sens = sensitivity_of(a + 1);
    // Adding 50 rounds: position 105 at 50 percent gives 53. Bits outside the field's mask are
    // kept.
    s.value[port] = (s.value[port] & ~a->bit_mask) | (((s.analog_previous[port] + step) * sens + 50) / 100 & a->bit_mask);
}
