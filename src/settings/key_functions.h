// The key functions both programs know: the launcher assigns device keys, on-screen
// buttons and gestures to them, the emulator turns them into ControlCodes. One table
// serves both, so the two cannot disagree.
#pragma once
#include <cstdint>

constexpr int KEY_FUNCTIONS = 32;
constexpr int CODED_KEY_FUNCTIONS = 26;  // functions 26-31 have no code

// The ControlCode of each key function.
inline constexpr uint16_t key_function_codes[CODED_KEY_FUNCTIONS] = {
    83, 84, 81, 82,          // Up, Down, Left, Right
    95, 97, 74, 93, 25,      // Fire A to E
    31, 27, 58, 63, 66,      // Coin, Start, Quit, menu, enter
    56, 54, 53, 55, 15,      // Show FPS, add and sub frameskip, auto skip, pause
    48, 49, 50, 19, 59, 35,  // reset, graphics, cheat, tilt, on screen, service
    57,                      // screenshot
};
