// Input codes and key sequences.
#pragma once
#include <cstdint>

// One entry per input code.
struct InputCodeState {
    int pressed;    // remembered pressed flag
    int code;       // host or standard code
    int kind;       // 1 host keyboard, 2 standard keyboard, 3 host joystick, 4 standard joystick
};

constexpr int STANDARD_CODE_COUNT = 145;  // 0-104 keyboard, 105-144 joysticks

extern InputCodeState *input_codes;
extern int input_code_count;
