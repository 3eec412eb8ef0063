// input/: input codes and key sequences, input ports with their defaults, the input settings files.
// Input codes and key sequences.
#pragma once
#include <cstdint>

// ControlCode: 0-104 keyboard, 105-144 four joysticks (10 codes each), 145 and up host codes.
using ControlCode = int32_t;

constexpr int STANDARD_CODE_COUNT = 145;  // 0-104 keyboard, 105-144 joysticks
constexpr int KEYBOARD_CODE_COUNT = 105;

enum KeyCode : int32_t {
    KEY_A = 0, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_0 = 26,
    KEYPAD_0 = 36,
    KEY_F1 = 46,
    KEY_ESC = 58, KEY_TILDE, KEY_MINUS, KEY_EQUALS, KEY_BACKSPACE, KEY_TAB, KEY_OPENBRACE,
    KEY_CLOSEBRACE, KEY_ENTER, KEY_COLON, KEY_QUOTE, KEY_BACKSLASH,
    KEY_COMMA = 71, KEY_STOP, KEY_SLASH, KEY_SPACE, KEY_INSERT, KEY_DEL, KEY_HOME, KEY_END,
    KEY_PGUP, KEY_PGDN, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN,
    KEYPAD_SLASH = 85, KEYPAD_ASTERISK, KEYPAD_MINUS, KEYPAD_PLUS, KEYPAD_STOP,
    KEY_PRTSCR = 91, KEY_PAUSE, KEY_LSHIFT, KEY_RSHIFT, KEY_LCTRL, KEY_RCTRL, KEY_ALT, KEY_ALTGR,
    KEY_SCRLOCK, KEY_NUMLOCK, KEY_CAPSLOCK,
    JOY_FIRST = 105,  // joystick j: JOY_FIRST + 10 j + JOY_LEFT ...
};
enum JoystickOffset : int32_t { JOY_LEFT = 0, JOY_RIGHT, JOY_UP, JOY_DOWN, JOY_BUTTON1 };
constexpr ControlCode joy_code(int stick, int offset) { return JOY_FIRST + 10 * stick + offset; }

// SequenceCode: the special entries of a KeySequence, never valid ControlCodes.
enum SequenceCode : int32_t {
    SEQ_NONE = 0x8000,      // ends a sequence and fills the rest
    SEQ_OTHER = 0x8001,     // a host key without a standard code
    SEQ_DEFAULT = 0x8002,   // take the field's default keys
    SEQ_PREVIOUS = 0x8003,  // take the previous field's keys
    SEQ_NOT = 0x8004,
    SEQ_OR = 0x8005,
};

constexpr int SEQUENCE_LENGTH = 16;

struct KeySequence {
    int32_t codes[SEQUENCE_LENGTH];
};
static_assert(sizeof(KeySequence) == 64);

extern const KeySequence empty_key_sequence;

// One entry per input code.
struct InputCodeState {
    int pressed;    // remembered pressed flag
    int code;       // host or standard code
    int kind;       // 1 host keyboard, 2 standard keyboard, 3 host joystick, 4 standard joystick
};

enum InputCodeKind : int {
    CODE_HOST_KEYBOARD = 1,
    CODE_STANDARD_KEYBOARD = 2,
    CODE_HOST_JOYSTICK = 3,
    CODE_STANDARD_JOYSTICK = 4,
};

extern InputCodeState *input_codes;
extern int input_code_count;

// The code table of a run: the standard keyboard and joystick codes, nothing
// remembered as pressed. 1 when memory runs out.
int allocate_input_codes();
void release_input_codes();

// One row of the host keyboard table; a row without a name ends it.
struct HostKeyEntry {
    const char *key_name;
    int host_code;      // Windows virtual-key code
    int standard_code;  // ControlCode, or SEQ_OTHER
};

extern const HostKeyEntry host_keyboard_table[];
extern const HostKeyEntry host_joystick_table[];

constexpr int INPUT_FUNCTION_SLOTS = 78;
// Per user-interface function: its sequence was down at the last edge or repeat test.
extern int function_pressed[INPUT_FUNCTION_SLOTS];

int is_key_sequence_down(const KeySequence *sequence);
// 1 once per press of the user-interface function's keys (an InputKind 54-75).
int ui_function_went_down(int function);
// 1 on the first frame the keys are down, then at the auto-repeat times.
int ui_function_repeating(int function, int repeat_unit);
int is_code_pressed_repeating(int code, int repeat_unit);
// The first keyboard code held since the previous poll, or SEQ_NONE.
int poll_new_key_press();
void begin_key_recording();
// 1 cancelled (sequence unchanged), -1 still recording, 0 finished into the sequence.
int record_key_sequence(KeySequence *sequence, int replace);
int is_valid_key_sequence(const KeySequence *sequence);
void describe_key_sequence(const KeySequence *sequence, char *buffer, int size);
void add_host_only_keys();
// The 32-bit form of a code in the input settings files, and back.
uint32_t saved_form_of_code(int code);
int code_from_saved_form(uint32_t saved);
