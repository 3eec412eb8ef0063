/*
 * Tests key sequences against the held keys, turns the results into single presses and
 * auto-repeat, and records, checks, describes and converts sequences and codes. The work rests on
 * one growable table, input_codes, which allocate_input_codes must build first and
 * release_input_codes drops. A function test goes from the function number to its default keys,
 * through is_key_sequence_down, and then against function_pressed. Recording starts with
 * begin_key_recording, after which record_key_sequence is called again and again until it stops
 * returning -1. Polling and code repeat share the table's pressed flags, so a press taken by one
 * looks already held to the other.
 */
#include "input/input.h"

#include <cstdlib>
#include <cstring>

#include "machine/driver.h"
#include "handheld/clock.h"
#include "input/inptport.h"
#include "machine/osdepend.h"

// The index of an entry is its input code. Appending may move the array, so don't keep pointers
// into it across a call that can add codes.
InputCodeState *input_codes;
int input_code_count;

// Spelled out in full because a zeroed sequence would mean KEY_A sixteen times.
const KeySequence empty_key_sequence = {{SEQ_NONE, SEQ_NONE, SEQ_NONE, SEQ_NONE, SEQ_NONE, SEQ_NONE,
                                         SEQ_NONE, SEQ_NONE, SEQ_NONE, SEQ_NONE, SEQ_NONE, SEQ_NONE,
                                         SEQ_NONE, SEQ_NONE, SEQ_NONE, SEQ_NONE}};

// Several host keys may share a standard code, as LSHIFT and SHIFT do with 93. Rows marked
// SEQ_OTHER get a code above the standard ones from add_host_rows.
const HostKeyEntry host_keyboard_table[] = {
    {"A", 0x41, 0}, {"B", 0x42, 1}, {"C", 0x43, 2}, {"D", 0x44, 3}, {"E", 0x45, 4},
    {"F", 0x46, 5}, {"G", 0x47, 6}, {"H", 0x48, 7}, {"I", 0x49, 8}, {"J", 0x4a, 9},
    {"K", 0x4b, 10}, {"L", 0x4c, 11}, {"M", 0x4d, 12}, {"N", 0x4e, 13}, {"O", 0x4f, 14},
    {"P", 0x50, 15}, {"Q", 0x51, 16}, {"R", 0x52, 17}, {"S", 0x53, 18}, {"T", 0x54, 19},
    {"U", 0x55, 20}, {"V", 0x56, 21}, {"W", 0x57, 22}, {"X", 0x58, 23}, {"Y", 0x59, 24},
    {"Z", 0x5a, 25},
    // The device maps the digits 1-3 to its own virtual keys.
    {"0", 0x30, 26}, {"1", 0x83, 27}, {"2", 0x84, 28}, {"3", 0x85, 29}, {"4", 0x34, 30},
    {"5", 0x35, 31}, {"6", 0x36, 32}, {"7", 0x37, 33}, {"8", 0x38, 34}, {"9", 0x39, 35},
    {"0 PAD", 0x60, 36}, {"1 PAD", 0x61, 37}, {"2 PAD", 0x62, 38}, {"3 PAD", 0x63, 39},
    {"4 PAD", 0x64, 40}, {"5 PAD", 0x65, 41}, {"6 PAD", 0x66, 42}, {"7 PAD", 0x67, 43},
    {"8 PAD", 0x68, 44}, {"9 PAD", 0x69, 45},
    {"F1", 0x70, 46}, {"F2", 0x71, 47}, {"F3", 0x72, 48}, {"F4", 0x73, 49}, {"F5", 0x74, 50},
    {"F6", 0x75, 51}, {"F7", 0x76, 52}, {"F8", 0x77, 53}, {"F9", 0x78, 54}, {"F10", 0x79, 55},
    {"F11", 0x7a, 56}, {"F12", 0x7b, 57},
    {"ESC", 0x1b, 58}, {"~", 0xc0, 59}, {"-", 0xbd, 60}, {"=", 0xbb, 61}, {"BKSPACE", 0x08, 62},
    {"TAB", 0x09, 63}, {"[", 0xdb, 64}, {"]", 0xdd, 65}, {"ENTER", 0x0d, 66}, {";", 0xba, 67},
    {"'", 0xde, 68}, {"\\", 0xdc, 69}, {",", 0xbc, 71}, {".", 0xbe, 72}, {"/", 0xbf, 73},
    {"SPACE", 0x20, 74}, {"INS", 0x2d, 75}, {"DEL", 0x2e, 76}, {"HOME", 0x24, 77}, {"END", 0x23, 78},
    {"PGUP", 0x21, 79}, {"PGDN", 0x22, 80}, {"LEFT", 0x25, 81}, {"RIGHT", 0x27, 82}, {"UP", 0x26, 83},
    {"DOWN", 0x28, 84}, {"/ PAD", 0x6f, 85}, {"* PAD", 0x6a, 86}, {"- PAD", 0x6d, 87},
    {"+ PAD", 0x6b, 88}, {". PAD", 0x6e, 89}, {"PRTSCR", 0x2a, 91}, {"PAUSE", 0x13, 92},
    {"LSHIFT", 0xa0, 93}, {"RSHIFT", 0xa1, 94}, {"LCTRL", 0xa2, 95}, {"RCTRL", 0xa3, 96},
    {"LALT", 0xa4, 98}, {"RALT", 0xa5, 98}, {"SHIFT", 0x10, 93}, {"CTRL", 0x11, 95}, {"ALT", 0x12, 97},
    {"LWIN", 0x5b, SEQ_OTHER}, {"RWIN", 0x5c, SEQ_OTHER}, {"MENU", 0x5d, SEQ_OTHER},
    {"SCRLOCK", 0x91, 99}, {"NUMLOCK", 0x90, 100}, {"CAPSLOCK", 0x14, 101},
    {nullptr, 0, 0},
};
static_assert(sizeof host_keyboard_table / sizeof host_keyboard_table[0] == 107);

const HostKeyEntry host_joystick_table[] = {{nullptr, 0, 0}};

int function_pressed[INPUT_FUNCTION_SLOTS];

// Auto-repeat counters: one pair for all codes, one for all functions.
static int code_repeat_counter, code_repeat_rate;
static int function_repeat_counter, function_repeat_rate;

static int recorded_codes[SEQUENCE_LENGTH];
static int recorded_count;
static DWORD last_record_time;

static bool code_is_held(int code) {
    if (code < 0 || code >= input_code_count || !input_codes) return false;
    // Only standard keyboard entries can read as held; joystick and host codes give false.
    return input_codes[code].kind == CODE_STANDARD_KEYBOARD && is_key_held(code) != 0;
}

// OR splits the sequence into groups, and one group whose codes all match is enough. A code fails
// its group when its held state equals invert. With F11 and left Shift held, {F11, NOT, LCTRL,
// NOT, LSHIFT} passes F11 and LCTRL, then fails on LSHIFT (1 == 1) and gives 0.
int is_key_sequence_down(const KeySequence *sequence) {
    int group_ok = 1, invert = 0, codes_in_group = 0;
    for (int i = 0; i < SEQUENCE_LENGTH; i++) {
        int code = sequence->codes[i];
        if (code == SEQ_NONE) break;
        if (code == SEQ_NOT) {
            invert ^= 1;
        } else if (code == SEQ_OR) {
            // A group without codes doesn't count as a match, so an empty sequence is never down.
            if (group_ok && codes_in_group > 0) return 1;
            group_ok = 1;
            codes_in_group = 0;
        } else {
            if (group_ok && static_cast<int>(code_is_held(code)) == invert) group_ok = 0;
            codes_in_group++;
            invert = 0;
        }
    }
    return group_ok && codes_in_group > 0 ? 1 : 0;
}

static bool function_slot(int function) { return function >= 0 && function < INPUT_FUNCTION_SLOTS; }

int ui_function_went_down(int function) {
    if (!function_slot(function)) return 0;
    int down = is_key_sequence_down(ui_function_keys(function));
    // The flag clears only when a call finds the keys up. If no call is made between release and
    // the next press, that press goes unreported.
    if (down && function_pressed[function]) return 0;
    function_pressed[function] = down;
    return down;
}

static float frames_per_second() {
    return current_setup && current_setup->frame_rate > 0 ? current_setup->frame_rate : 60.0f;
}

// The shared repeat rule: first frame, a long first delay, then every unit.
static int repeat_step(bool down, int *flag, int *counter, int *rate, int unit) {
    if (!down) {
        *flag = 0;
        // The counters can stay as they are, because the next press resets them.
        return 0;
    }
    if (!*flag) {
        *flag = 1;
        *counter = 0;
        *rate = 3;
        return 1;
    }
    ++*counter;
    // The delay scales with the frame rate. For unit 8 at 60 frames per second the first limit is
    // 8 * 3 = 24, so the repeat comes on the 25th call after the press; then the limit is 8,
    // giving one every 9 calls.
    if (static_cast<float>(*counter) > static_cast<float>(unit) * static_cast<float>(*rate) * frames_per_second() / 60.0f) {
        *rate = 1;
        *counter = 0;
        return 1;
    }
    return 0;
}

int ui_function_repeating(int function, int repeat_unit) {
    if (!function_slot(function)) return 0;
    bool down = is_key_sequence_down(ui_function_keys(function)) != 0;
    // The flag is the one ui_function_went_down uses, so a press reported by either test looks
    // already held to the other. Functions repeating together also advance the same counter.
    return repeat_step(down, &function_pressed[function], &function_repeat_counter, &function_repeat_rate,
                       repeat_unit);
}

int is_code_pressed_repeating(int code, int repeat_unit) {
    if (code < 0 || code >= input_code_count || !input_codes) return 0;
    return repeat_step(code_is_held(code), &input_codes[code].pressed, &code_repeat_counter, &code_repeat_rate,
                       repeat_unit);
}

// Appends one code-table entry; its code, or -1 when the table cannot grow.
static int append_input_code(int host_code, int kind) {
    // Growing a null table would create one without the standard codes, so the new entry would
    // wrongly become code 0.
    if (!input_codes) return -1;
    // The result goes to a separate pointer so that a failed realloc leaves the old table usable.
    auto *grown = static_cast<InputCodeState *>(std::realloc(input_codes, sizeof(InputCodeState) * (input_code_count + 1)));
    if (!grown) return -1;
    input_codes = grown;
    input_codes[input_code_count] = {0, host_code, kind};
    return input_code_count++;
}

static void add_host_rows(const HostKeyEntry *table, int kind) {
    for (const HostKeyEntry *row = table; row->key_name; row++) {
        if (row->standard_code != SEQ_OTHER) continue;
        bool known = false;
        // Skipping entries already present lets every poll call this without growing the table
        // again. The kind is compared too, since a keyboard and a joystick may use the same host
        // number.
        for (int c = 0; c < input_code_count && !known; c++)
            known = input_codes[c].kind == kind && input_codes[c].code == row->host_code;
        if (!known) append_input_code(row->host_code, kind);
    }
}

void add_host_only_keys() {
    add_host_rows(host_keyboard_table, CODE_HOST_KEYBOARD);
    add_host_rows(host_joystick_table, CODE_HOST_JOYSTICK);
}

// Scans in code order and returns at the first held key whose flag is clear, so two keys pressed
// together come out in successive polls. A key that is up has its flag cleared and can be reported
// again.
int poll_new_key_press() {
    add_host_only_keys();
    for (int c = 0; c < input_code_count; c++) {
        if (input_codes[c].kind == CODE_STANDARD_KEYBOARD && is_key_held(c)) {
            if (!input_codes[c].pressed) {
                input_codes[c].pressed = 1;
                return c;
            }
        } else {
            input_codes[c].pressed = 0;
        }
    }
    return SEQ_NONE;
}

void begin_key_recording() {
    recorded_count = 0;
    last_record_time = GetTickCount();
    // Marking every code as pressed keeps keys already held at the start out of the recording
    // until they are released.
    for (int c = 0; c < input_code_count; c++) input_codes[c].pressed = 1;
}

static int sequence_length(const KeySequence *sequence) {
    int n = 0;
    while (n < SEQUENCE_LENGTH && sequence->codes[n] != SEQ_NONE) n++;
    return n;
}

int record_key_sequence(KeySequence *sequence, int replace) {
    if (ui_function_went_down(70)) return 1;  // UI Cancel
    DWORD now = GetTickCount();
    // The first key may take any time; later ones must come within 666 ms of the one before.
    // Unsigned subtraction keeps the gap right when the tick count wraps.
    if (recorded_count < SEQUENCE_LENGTH && (recorded_count == 0 || now - last_record_time <= 666)) {
        int code = poll_new_key_press();
        if (code == SEQ_NONE) return -1;
        // Pressing a key twice in a row negates it: A, B, B is stored as A, NOT, B.
        if (recorded_count > 0 && recorded_codes[recorded_count - 1] == code) recorded_codes[recorded_count - 1] = SEQ_NOT;
        recorded_codes[recorded_count++] = code;
        last_record_time = now;
        return -1;
    }
    int at = 0;
    if (!replace) {
        int length = sequence_length(sequence);
        // Appends after an OR only when everything fits in 16 codes; otherwise at stays 0 and the
        // recording replaces the old sequence.
        if (length > 0 && length + 1 + recorded_count <= SEQUENCE_LENGTH) {
            sequence->codes[length] = SEQ_OR;
            at = length + 1;
        }
    }
    for (int i = 0; i < recorded_count; i++) sequence->codes[at++] = recorded_codes[i];
    while (at < SEQUENCE_LENGTH) sequence->codes[at++] = SEQ_NONE;
    // A recording of just a negated key ends up empty, yet the call still returns 0 for finished.
    if (!is_valid_key_sequence(sequence)) *sequence = empty_key_sequence;
    return 0;
}

// Each group needs at least one code without NOT and must end in a code, so a sequence can't be
// met by keys being up alone. An empty sequence is invalid too.
int is_valid_key_sequence(const KeySequence *sequence) {
    bool has_positive = false, last_was_not = false, last_was_code = false;
    for (int code : sequence->codes) {
        if (code == SEQ_NONE) continue;
        if (code == SEQ_NOT) {
            if (last_was_not) return 0;
            last_was_not = true;
            last_was_code = false;
        } else if (code == SEQ_OR) {
            if (!last_was_code || !has_positive) return 0;
            has_positive = last_was_not = last_was_code = false;
        } else {
            if (!last_was_not) has_positive = true;
            last_was_not = false;
            last_was_code = true;
        }
    }
    return has_positive && last_was_code ? 1 : 0;
}

void describe_key_sequence(const KeySequence *sequence, char *buffer, int size) {
    if (!buffer || size <= 0) return;
    int room = size, at = 0;
    for (int i = 0; i < SEQUENCE_LENGTH; i++) {
        int code = sequence->codes[i];
        if (code == SEQ_NONE) break;
        // Position and room always add up to size, and one byte is kept for the terminator. With
        // size 8, three entries "n/a", "or", "n/a" give "n/a or ", since the last word no longer
        // fits.
        if (i > 0 && room >= 2) {
            buffer[at++] = ' ';
            room--;
        }
        const char *text = code == SEQ_NOT ? "not" : code == SEQ_OR ? "or" : "n/a";
        int length = static_cast<int>(std::strlen(text));
        if (length + 1 <= room) {
            std::memcpy(buffer + at, text, length);
            at += length;
            room -= length;
        }
    }
    if (at == 0 && room >= 5)
        std::memcpy(buffer, "None", 5);
    else
        buffer[at] = 0;
}

// The top four bits hold the form and the low 28 the code, so KEY_TAB (63) becomes 0x1000003f.
// Host keys store their host code, because their table index depends on the order of adding.
// Special entries pass through the last return: SEQ_OR becomes 0x10008005.
uint32_t saved_form_of_code(int code) {
    if (code >= STANDARD_CODE_COUNT && code < input_code_count) {
        const InputCodeState &entry = input_codes[code];
        uint32_t host = static_cast<uint32_t>(entry.code) & 0x0fffffff;
        if (entry.kind == CODE_HOST_KEYBOARD) return 0x20000000 | host;
        if (entry.kind == CODE_HOST_JOYSTICK) return 0x30000000 | host;
        return 0;
    }
    return 0x10000000 | (static_cast<uint32_t>(code) & 0x0fffffff);
}

int code_from_saved_form(uint32_t saved) {
    uint32_t low = saved & 0x0fffffff;
    switch (saved >> 28) {
    case 1: return static_cast<int>(low);
    case 2:
    case 3: {
        // Host codes come back as a new table entry, so the table must exist by now; without it,
        // or without memory, the result is SEQ_NONE.
        int code = append_input_code(static_cast<int>(low), saved >> 28 == 2 ? CODE_HOST_KEYBOARD : CODE_HOST_JOYSTICK);
        return code < 0 ? SEQ_NONE : code;
    }
    default: return SEQ_NONE;
    }
}

int allocate_input_codes() {
    // Overwrites the pointer without freeing it, so an earlier table must be released first.
    input_codes = static_cast<InputCodeState *>(std::calloc(STANDARD_CODE_COUNT, sizeof(InputCodeState)));
    if (!input_codes) return 1;
    for (int c = 0; c < STANDARD_CODE_COUNT; c++)
        input_codes[c].kind = c < KEYBOARD_CODE_COUNT ? CODE_STANDARD_KEYBOARD : CODE_STANDARD_JOYSTICK;
    input_code_count = STANDARD_CODE_COUNT;
    return 0;
}

void release_input_codes() {
    std::free(input_codes);
    input_codes = nullptr;
    // With the count at 0, later held tests return false and the loops over the table do nothing.
    input_code_count = 0;
}
