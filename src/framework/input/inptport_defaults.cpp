// The default input table: the keys of every control kind and player.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "input/inptport.h"

namespace {

constexpr int OR = SEQ_OR, NOT = SEQ_NOT;

// Fills the tail with SEQ_NONE because the zeroed array would otherwise read as KEY_A, which is
// code 0. More than SEQUENCE_LENGTH codes would index past the array, which constant evaluation
// rejects.
constexpr KeySequence keys(std::initializer_list<int> codes) {
    KeySequence s{};
    int i = 0;
    for (int c : codes) s.codes[i++] = c;
    while (i < SEQUENCE_LENGTH) s.codes[i++] = SEQ_NONE;
    return s;
}

// A key or, when given, the same control on a standard joystick.
constexpr KeySequence key_or_joy(int key, int joy) {
    // A negative argument means none; 0 can't, since it is KEY_A. KEY_UP with up on stick 0 gives
    // {83, OR, 107}.
    if (key < 0) return joy < 0 ? keys({}) : keys({joy});
    return joy < 0 ? keys({key}) : keys({key, OR, joy});
}

// Puts the player, 0-3, into the bits that input_type_of keeps: button 2 of the second player is
// 16 | 1 << 16 = 0x10010.
constexpr uint32_t of(uint32_t kind, int player) { return kind | static_cast<uint32_t>(player) << 16; }

using Table = std::array<DefaultInputEntry, DEFAULT_INPUT_ROWS + 1>;

// Columns 0-3 are the joystick directions, 4-12 the buttons, 13-16 the right stick, 17-20 the
// left. The last two players fill only eight columns and the rest are null, so loops over them
// must stop there.
constexpr const char *player_labels[4][21] = {
    {"P1 Up", "P1 Down", "P1 Left", "P1 Right", "P1 Button 1", "P1 Button 2", "P1 Button 3", "P1 Button 4",
     "P1 Button 5", "P1 Button 6", "P1 Button 7", "P1 Button 8", "P1 Button 9", "P1 Right/Up", "P1 Right/Down",
     "P1 Right/Left", "P1 Right/Right", "P1 Left/Up", "P1 Left/Down", "P1 Left/Left", "P1 Left/Right"},
    {"P2 Up", "P2 Down", "P2 Left", "P2 Right", "P2 Button 1", "P2 Button 2", "P2 Button 3", "P2 Button 4",
     "P2 Button 5", "P2 Button 6", "P2 Button 7", "P2 Button 8", "P2 Button 9", "P2 Right/Up", "P2 Right/Down",
     "P2 Right/Left", "P2 Right/Right", "P2 Left/Up", "P2 Left/Down", "P2 Left/Left", "P2 Left/Right"},
    {"P3 Up", "P3 Down", "P3 Left", "P3 Right", "P3 Button 1", "P3 Button 2", "P3 Button 3", "P3 Button 4"},
    {"P4 Up", "P4 Down", "P4 Left", "P4 Right", "P4 Button 1", "P4 Button 2", "P4 Button 3", "P4 Button 4"},
};

// Appends every row through one counter, n, so adding or dropping a row here also means changing
// DEFAULT_INPUT_ROWS.
constexpr Table make_defaults() {
    Table t{};
    int n = 0;
    auto row = [&](uint32_t type, const char *label, KeySequence k) { t[n++] = {type, label, k}; };

    row(54, "Config Menu", keys({KEY_TAB}));
    row(55, "On Screen Display", keys({KEY_TILDE}));
    row(56, "Pause", keys({KEY_P}));
    row(57, "Reset Game", keys({KEY_F1 + 2}));
    row(58, "Show Gfx", keys({KEY_F1 + 3}));
    row(59, "Frameskip Dec", keys({KEY_F1 + 7}));
    row(60, "Frameskip Inc", keys({KEY_F1 + 8}));
    row(61, "Throttle", keys({KEY_F1 + 9}));
    // NOT covers only the code after it, so each modifier needs its own. This row matches F11 with
    // both left Ctrl and left Shift up.
    row(62, "Show FPS", keys({KEY_F1 + 10, NOT, KEY_LCTRL, NOT, KEY_LSHIFT}));
    row(75, "Show Profiler", keys({KEY_F1 + 10}));
    row(63, "Save Snapshot", keys({KEY_F1 + 11}));
    row(64, "Toggle Cheat", keys({KEY_F1 + 4}));
    row(65, "UI Up", key_or_joy(KEY_UP, joy_code(0, JOY_UP)));
    row(66, "UI Down", key_or_joy(KEY_DOWN, joy_code(0, JOY_DOWN)));
    row(67, "UI Left", key_or_joy(KEY_LEFT, joy_code(0, JOY_LEFT)));
    row(68, "UI Right", key_or_joy(KEY_RIGHT, joy_code(0, JOY_RIGHT)));
    row(69, "UI Select", key_or_joy(KEY_ENTER, joy_code(0, JOY_BUTTON1)));
    row(70, "UI Cancel", keys({KEY_ESC}));
    // Codes without OR between them must hold together. Left Shift thus splits each page key in
    // two: up or down without it, left or right with it.
    row(71, "Pan Up", keys({KEY_PGUP, NOT, KEY_LSHIFT}));
    row(72, "Pan Down", keys({KEY_PGDN, NOT, KEY_LSHIFT}));
    row(73, "Pan Left", keys({KEY_PGUP, KEY_LSHIFT}));
    row(74, "Pan Right", keys({KEY_PGDN, KEY_LSHIFT}));

    const char *starts[] = {"1 Player Start", "2 Players Start", "3 Players Start", "4 Players Start"};
    for (int i = 0; i < 4; i++) row(IPT_START1 + i, starts[i], keys({KEY_0 + 1 + i}));
    const char *coins[] = {"Coin 1", "Coin 2", "Coin 3", "Coin 4"};
    for (int i = 0; i < 4; i++) row(IPT_COIN1 + i, coins[i], keys({KEY_0 + 5 + i}));
    const char *services[] = {"Service 1", "Service 2", "Service 3", "Service 4"};
    // Listed one by one because the digit codes end at 9: KEY_0 + 10 would be KEYPAD_0.
    const int service_keys[] = {KEY_0 + 9, KEY_0, KEY_MINUS, KEY_EQUALS};
    for (int i = 0; i < 4; i++) row(IPT_SERVICE1 + i, services[i], keys({service_keys[i]}));
    row(IPT_TILT, "Tilt", keys({KEY_T}));

    // Per player: the keyboard keys of up, down, left, right and buttons 1-9 (-1: none).
    const int dir_keys[4][4] = {{KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT},
                                {KEY_R, KEY_F, KEY_D, KEY_G},
                                {KEY_I, KEY_K, KEY_J, KEY_L},
                                {-1, -1, -1, -1}};
    // Translates the row order up, down, left, right into joystick offsets, which start with left
    // and right.
    const int joy_dirs[4] = {JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT};
    const int button_keys[4][9] = {{KEY_LCTRL, KEY_ALT, KEY_SPACE, KEY_LSHIFT, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B},
                                   {KEY_A, KEY_S, KEY_Q, KEY_W, -1, -1, -1, -1, -1},
                                   {KEY_RCTRL, KEY_RSHIFT, KEY_ENTER, -1, -1, -1, -1, -1, -1},
                                   {-1, -1, -1, -1, -1, -1, -1, -1, -1}};
    // Joystick buttons that back the keyboard buttons: P1 1-6, P2 1-6, P3 1-4, P4 1-4.
    const int joy_buttons[4] = {6, 6, 4, 4};
    for (int p = 0; p < 4; p++) {
        for (int d = 0; d < 4; d++)
            row(of(IPT_JOY_UP + d, p), player_labels[p][d], key_or_joy(dir_keys[p][d], joy_code(p, joy_dirs[d])));
        int buttons = p < 2 ? 9 : 4;
        // A stick has ten codes, four directions and six buttons, so a seventh button would run
        // into the next stick's codes. For the second player, button 5 gets the joystick alone and
        // button 7 gets no keys.
        for (int b = 0; b < buttons; b++)
            row(of(IPT_BUTTON1 + b, p), player_labels[p][4 + b],
                key_or_joy(button_keys[p][b], b < joy_buttons[p] ? joy_code(p, JOY_BUTTON1 + b) : -1));
        if (p == 0) {
            const int right_stick[4][2] = {{KEY_I, 1}, {KEY_K, 2}, {KEY_J, 0}, {KEY_L, 3}};
            for (int d = 0; d < 4; d++)
                row(of(IPT_RIGHT_UP + d, p), player_labels[p][13 + d],
                    key_or_joy(right_stick[d][0], joy_code(0, JOY_BUTTON1 + right_stick[d][1])));
            const int left_stick[4] = {KEY_E, KEY_D, KEY_S, KEY_F};
            for (int d = 0; d < 4; d++)
                row(of(IPT_LEFT_UP + d, p), player_labels[p][17 + d], key_or_joy(left_stick[d], joy_code(0, joy_dirs[d])));
        } else if (p == 1) {
            // The right and left stick kinds are consecutive, 7-14, so one loop covers both. The
            // rows hold no keys but still give each kind a label.
            for (int d = 0; d < 8; d++) row(of(IPT_RIGHT_UP + d, p), player_labels[p][13 + d], keys({}));
        }
    }

    const char *pedals[4][2] = {{"Pedal 1", "P1 Auto Release <Y/N>"}, {"Pedal 2", "P2 Auto Release <Y/N>"},
                                {"Pedal 3", "P3 Auto Release <Y/N>"}, {"Pedal 4", "P4 Auto Release <Y/N>"}};
    for (int p = 0; p < 4; p++) {
        row(of(IPT_PEDAL, p), pedals[p][0], key_or_joy(button_keys[p][0], joy_code(p, JOY_BUTTON1)));
        row(of(IPT_PEDAL_AUTO_RELEASE, p), pedals[p][1], keys({KEY_Y}));
    }

    const char *analog_labels[8][4] = {
        {"Paddle", "Paddle 2", "Paddle 3", "Paddle 4"}, {"Paddle V", "Paddle V 2", "Paddle V 3", "Paddle V 4"},
        {"Dial", "Dial 2", "Dial 3", "Dial 4"},         {"Dial V", "Dial V 2", "Dial V 3", "Dial V 4"},
        {"Track X", "Track X 2", "Track X 3", "Track X 4"}, {"Track Y", "Track Y 2", "Track Y 3", "Track Y 4"},
        {"AD Stick X", "AD Stick X 2", "AD Stick X 3", "AD Stick X 4"},
        {"AD Stick Y", "AD Stick Y 2", "AD Stick Y 3", "AD Stick Y 4"},
    };
    // An analog control takes two rows with the same label, one per direction: kind 25 + a and
    // kind 78 + a. For Dial V, a is 3, so kind 28 gets the up keys and kind 81 the down keys.
    for (int a = 0; a < 8; a++) {
        bool vertical = a % 2 == 1;  // paddle, dial, trackball and stick alternate horizontal and vertical
        int decrease = vertical ? 0 : 2, increase = vertical ? 1 : 3;  // index into up, down, left, right
        for (int p = 0; p < 4; p++) {
            row(of(IPT_PADDLE + a, p), analog_labels[a][p],
                key_or_joy(dir_keys[p][decrease], joy_code(p, joy_dirs[decrease])));
            row(of(IPT_ANALOG_SECOND_KEYS + a, p), analog_labels[a][p],
                key_or_joy(dir_keys[p][increase], joy_code(p, joy_dirs[increase])));
        }
    }
    row(IPT_UNKNOWN, "UNKNOWN", keys({}));
    // The end row needs real SEQ_NONE codes, since a failed lookup hands out its keys and zeros
    // would mean KEY_A.
    t[n++] = {IPT_END, nullptr, keys({})};
    // Reaching the throw during constant evaluation stops the build. The sum is 22 interface rows,
    // 13 for starts, coins, services and tilt, 58 player controls, 8 pedal rows, 64 analog rows,
    // the unknown row and the end row: 167.
    if (n != DEFAULT_INPUT_ROWS + 1) throw "the default input table has the wrong number of rows";
    return t;
}

constexpr Table built_in_defaults = make_defaults();

}  // namespace

DefaultInputEntry default_input_table[DEFAULT_INPUT_ROWS + 1];

// Initializing this flag does the copy at program start. The order across source files is
// unspecified, so another file's static initializer must not rely on the rows being there.
[[maybe_unused]] static const bool defaults_filled = [] {
    std::copy(built_in_defaults.begin(), built_in_defaults.end(), default_input_table);
    return true;
}();
