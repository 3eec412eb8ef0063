// Input ports: the game's input fields bound to key sequences.
#pragma once
#include <cstdint>

#include "input/input.h"

// InputKind: the low byte of a field's kind word.
enum InputKind : uint32_t {
    IPT_BIT = 0,
    IPT_END = 1,
    IPT_PORT = 2,
    IPT_JOY_UP = 3, IPT_JOY_DOWN, IPT_JOY_LEFT, IPT_JOY_RIGHT,
    IPT_RIGHT_UP = 7, IPT_RIGHT_DOWN, IPT_RIGHT_LEFT, IPT_RIGHT_RIGHT,
    IPT_LEFT_UP = 11, IPT_LEFT_DOWN, IPT_LEFT_LEFT, IPT_LEFT_RIGHT,
    IPT_BUTTON1 = 15,  // buttons 1-9: 15-23
    IPT_PADDLE = 25, IPT_PADDLE_V, IPT_DIAL, IPT_DIAL_V, IPT_TRACKBALL_X, IPT_TRACKBALL_Y,
    IPT_AD_STICK_X, IPT_AD_STICK_Y, IPT_PEDAL,
    IPT_START1 = 35,  // starts 1-4: 35-38
    IPT_COIN1 = 39,   // coins 1-4: 39-42
    IPT_SERVICE1 = 43,
    IPT_TILT = 48,
    IPT_SWITCH_NAME = 49,
    IPT_SWITCH_SETTING = 50,
    IPT_VBLANK = 51,
    IPT_UNKNOWN = 52,
    IPT_EXTENSION = 53,
    IPT_UI_FIRST = 54,  // user-interface functions 54-75
    IPT_UI_CONFIG_MENU = 54, IPT_UI_ON_SCREEN_DISPLAY, IPT_UI_PAUSE, IPT_UI_RESET_GAME, IPT_UI_SHOW_GFX,
    IPT_UI_FRAMESKIP_DEC, IPT_UI_FRAMESKIP_INC, IPT_UI_THROTTLE, IPT_UI_SHOW_FPS, IPT_UI_SNAPSHOT,
    IPT_UI_TOGGLE_CHEAT, IPT_UI_UP, IPT_UI_DOWN, IPT_UI_LEFT, IPT_UI_RIGHT, IPT_UI_SELECT, IPT_UI_CANCEL,
    IPT_UI_LAST = 75,
    IPT_ANALOG_SECOND_KEYS = 78,  // 78-85: second keys of the analog kinds 25-32
    IPT_PEDAL_AUTO_RELEASE = 86,
};

// Flags and fields of the kind word above its low byte.
constexpr uint32_t IPF_IMPULSE_LENGTH = 0x0000ff00;  // frames; for analog extensions the sensitivity
constexpr uint32_t IPF_PLAYER = 0x00030000;
constexpr uint32_t IPF_4WAY = 0x00080000;
constexpr uint32_t IPF_IMPULSE = 0x00100000;
constexpr uint32_t IPF_TOGGLE = 0x00200000;
constexpr uint32_t IPF_REVERSE = 0x00400000;
constexpr uint32_t IPF_CENTRE = 0x00800000;
constexpr uint32_t IPF_RESET_CPU = 0x02000000;
constexpr uint32_t IPF_CHEAT = 0x40000000;
constexpr uint32_t IPF_NO_KEYS = 0x80000000;

constexpr uint32_t input_type_of(uint32_t kind) { return kind & 0x300ff; }

// A field label pointing here means the label of the field's default row.
extern const char label_from_defaults[];

// One template entry; a template ends with kind IPT_END.
struct InputField {
    uint16_t bit_mask;
    uint16_t idle_value;
    uint32_t kind;
    const char *label;
};

// The run-time copy of one template entry.
struct InputFieldBinding {
    uint16_t bit_mask;
    uint16_t idle_value;
    uint32_t kind;
    const char *label;
    KeySequence keys;
};

struct DefaultInputEntry {
    uint32_t type;  // InputKind | player << 16
    const char *label;
    KeySequence keys;
};

constexpr int DEFAULT_INPUT_ROWS = 166;
// The default keys of every kind and player, then the end row {IPT_END, no label, no keys}.
extern DefaultInputEntry default_input_table[DEFAULT_INPUT_ROWS + 1];

constexpr int MAX_INPUT_PORTS = 20;
constexpr int MAX_INPUT_FIELDS = 1024;

struct InputPortState {
    uint16_t value[MAX_INPUT_PORTS];
    InputFieldBinding *analog_field[MAX_INPUT_PORTS];
    int32_t analog_previous[MAX_INPUT_PORTS];
    int32_t analog_current[MAX_INPUT_PORTS];
    int analog_reset[MAX_INPUT_PORTS];
    uint16_t vblank_mask[MAX_INPUT_PORTS];
    int field_active[MAX_INPUT_FIELDS];
    int32_t impulse_left[MAX_INPUT_FIELDS];
    int32_t direction_stamp[4][3][4];  // player, stick (joystick, right, left), up down left right
    int32_t stamp_counter = 1;
    int coin_lockout[4];
    int32_t coin_counter[4];
    int32_t tickets_dispensed;
};

extern InputPortState input_port_state;

// A new binding array ending with kind IPT_END, or null when memory runs out or the
// template has more fields than the port state can follow.
InputFieldBinding *build_input_bindings(const InputField *input_template);
const char *input_field_label(const InputFieldBinding *binding);
const KeySequence *effective_key_sequence(const InputFieldBinding *binding);
// The keys of the first default row of exactly this type, else the end row's (none).
const KeySequence *ui_function_keys(int function);
void recompute_port_values();
void end_vblank_inputs();
void update_analog_field(int port);
void sample_analog_port(int port);
