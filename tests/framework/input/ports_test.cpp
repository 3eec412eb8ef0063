// Input ports: the default table, bindings built from templates, labels and effective
// keys, the port update rules and the analog fields.
#include <cstring>
#include <string>
#include <vector>

#include "machine/cpuexec.h"
#include "machine/cpuintrf.h"
#include "machine/driver.h"
#include "input_fixture.h"
#include "input/inptport.h"
#include "machine/timer.h"

using namespace input_fixture;

namespace {

constexpr int OR = SEQ_OR, NOT = SEQ_NOT;

// Compares the whole array, so codes left behind after the end of a sequence count as a
// difference.
bool same(const KeySequence *a, const KeySequence &b) { return std::memcmp(a, &b, sizeof b) == 0; }

// Stops at the IPT_END row and returns null when no row has this exact type, so callers check the
// result before they use it.
const DefaultInputEntry *row_of(uint32_t type) {
    for (const DefaultInputEntry *r = default_input_table; r->type != IPT_END; r++)
        if (r->type == type) return r;
    return nullptr;
}

// The player, counted from 0, goes into the bits from 16 up. of(3, 1) is 0x10003, the type of "P2
// Up", and player 0 leaves the kind unchanged.
uint32_t of(uint32_t kind, int player) { return kind | static_cast<uint32_t>(player) << 16; }

TEST(DefaultInputs, TheTableHasItsRowsInOrderWithTheirKeys) {
    EXPECT_EQ(default_input_table[DEFAULT_INPUT_ROWS].type, static_cast<uint32_t>(IPT_END));
    EXPECT_EQ(default_input_table[DEFAULT_INPUT_ROWS].label, nullptr);
    // Checks each pair of rows. A search by type takes the first match, so a second row of the
    // same type could never be reached.
    for (int i = 0; i < DEFAULT_INPUT_ROWS; i++)
        for (int j = i + 1; j < DEFAULT_INPUT_ROWS; j++)
            ASSERT_NE(default_input_table[i].type, default_input_table[j].type) << i << " " << j;
    // Pins rows at fixed positions, many of them where one block of types ends and the next
    // begins, so a row added or lost in between shifts an index and fails here.
    struct Row {
        int index;
        uint32_t type;
        const char *label;
    } rows[] = {
        {0, 54, "Config Menu"}, {9, 75, "Show Profiler"}, {10, 63, "Save Snapshot"}, {21, 74, "Pan Right"},
        {22, 35, "1 Player Start"}, {34, 48, "Tilt"}, {35, 3, "P1 Up"}, {55, 14 , "P1 Left/Right"},
        {56, of(3, 1), "P2 Up"}, {77, of(3, 2), "P3 Up"}, {92, of(18, 3), "P4 Button 4"},
        {93, 33, "Pedal 1"}, {94, 86, "P1 Auto Release <Y/N>"}, {100, of(86, 3), "P4 Auto Release <Y/N>"},
        {101, 25, "Paddle"}, {102, 78, "Paddle"}, {103, of(25, 1), "Paddle 2"},
        {164, of(85, 3), "AD Stick Y 4"}, {165, 52, "UNKNOWN"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(default_input_table[r.index].type, r.type);
        EXPECT_STREQ(default_input_table[r.index].label, r.label);
    }
    // Looks rows up by type and not by position, so these cases check the keys whatever the order.
    // The offsets from 15 and from JOY_BUTTON1 count buttons from 0, so 15 + 3 is the fourth
    // button.
    struct Keys {
        uint32_t type;
        KeySequence keys;
    } keys[] = {
        {62, seq({KEY_F1 + 10, NOT, KEY_LCTRL, NOT, KEY_LSHIFT})},
        {73, seq({KEY_PGUP, KEY_LSHIFT})},
        {69, seq({KEY_ENTER, OR, joy_code(0, JOY_BUTTON1)})},
        {44, seq({KEY_0})},
        {of(15 + 3, 0), seq({KEY_LSHIFT, OR, joy_code(0, JOY_BUTTON1 + 3)})},
        {of(15 + 7, 0), seq({KEY_V})},
        {of(7, 0), seq({KEY_I, OR, joy_code(0, JOY_BUTTON1 + 1)})},
        {of(13, 0), seq({KEY_S, OR, joy_code(0, JOY_LEFT)})},
        {of(6, 1), seq({KEY_G, OR, joy_code(1, JOY_RIGHT)})},
        {of(19, 1), seq({joy_code(1, JOY_BUTTON1 + 4)})},
        {of(21, 1), seq({})},
        {of(10, 1), seq({})},
        {of(18, 2), seq({joy_code(2, JOY_BUTTON1 + 3)})},
        {of(17, 2), seq({KEY_ENTER, OR, joy_code(2, JOY_BUTTON1 + 2)})},
        {of(5, 3), seq({joy_code(3, JOY_LEFT)})},
        {of(33, 1), seq({KEY_A, OR, joy_code(1, JOY_BUTTON1)})},
        {of(33, 3), seq({joy_code(3, JOY_BUTTON1)})},
        {of(86, 2), seq({KEY_Y})},
        {of(25, 1), seq({KEY_D, OR, joy_code(1, JOY_LEFT)})},
        {of(79, 2), seq({KEY_K, OR, joy_code(2, JOY_DOWN)})},
        {of(85, 3), seq({joy_code(3, JOY_DOWN)})},
        {52, seq({})},
    };
    for (const Keys &k : keys) {
        SCOPED_TRACE(k.type);
        const DefaultInputEntry *r = row_of(k.type);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(same(&r->keys, k.keys));
    }
    EXPECT_TRUE(same(ui_function_keys(70), seq({KEY_ESC})));
    EXPECT_TRUE(same(ui_function_keys(3), seq({KEY_UP, OR, joy_code(0, JOY_UP)})));  // exact type only
    EXPECT_TRUE(same(ui_function_keys(76), empty_key_sequence));
}

class Bindings : public InputTest {
protected:
    InputFieldBinding *fields = nullptr;
    // The array is also stored in machine_state, because label and key lookups and port updates
    // get their fields from there. Call it once per test, since TearDown frees only the latest
    // array.
    void build(const InputField *t) {
        fields = build_input_bindings(t);
        machine_state.input_fields = fields;
    }
    void TearDown() override {
        std::free(fields);
        machine_state.input_fields = nullptr;
        // One test turns cheats on, and a value left behind would give cheat fields their keys in
        // later tests.
        run_options.cheat_option = 0;
        InputTest::TearDown();
    }
};

TEST_F(Bindings, ExtensionsGiveKeysAndOtherFieldsTheirDefaults) {
    const int J = joy_code(0, JOY_UP);
    // An extension after a digital field carries its keyboard code in the first number and its
    // joystick code in the second. An analog field is followed by one extension with its
    // parameters and then by up to two with its keys.
    const InputField t[] = {
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x0001, 0, IPT_BIT, "none"}, {SEQ_NONE, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0x0002, 0, IPT_BIT, "joystick"}, {SEQ_NONE, static_cast<uint16_t>(J), IPT_EXTENSION, nullptr},
        {0x0004, 0, IPT_BIT, "host key"}, {200, 5, IPT_EXTENSION, nullptr},
        {0x0008, 0, IPT_BIT, "host joystick"}, {KEY_K, 150, IPT_EXTENSION, nullptr},
        {0x0010, 0, IPT_BIT, "both"}, {KEY_K, static_cast<uint16_t>(J), IPT_EXTENSION, nullptr},
        {0x0020, 0, IPT_BIT, "defaults"},
        {0x00c0, 0, IPT_SWITCH_NAME, "switch"}, {0, 0x40, IPT_SWITCH_SETTING, "on"},
        {0x0f00, 0x0100, IPT_PADDLE, "paddle"}, {1, 0xff, IPT_EXTENSION | 50 << 8 | 8 << 16, nullptr},
        {KEY_E, SEQ_NONE, IPT_EXTENSION, nullptr}, {KEY_B, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0xf000, 0, IPT_DIAL, "dial"}, {0, 0, IPT_EXTENSION | 1 << 8, nullptr},
        {0, 0, IPT_END, nullptr},
    };
    build(t);
    ASSERT_NE(fields, nullptr);
    // One entry for each binding, not for each template row, because key extensions are folded
    // into the bindings they belong to. The paddle's four rows become two bindings: the paddle
    // with E and its parameter extension with B. In the "host key" and "host joystick" rows the
    // joystick numbers 5 and 150 are dropped, so one code remains.
    std::vector<KeySequence> expected = {
        seq({}), seq({}), seq({J}), seq({200}), seq({KEY_K}), seq({KEY_K, OR, J}), seq({SEQ_DEFAULT}),
        seq({}), seq({}), seq({KEY_E}), seq({KEY_B}), seq({SEQ_DEFAULT}), seq({SEQ_DEFAULT}),
    };
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(&fields[i].keys, expected[i]));
    }
    // The parameter extension stays a binding of its own, with kind and mask unchanged, since the
    // analog update needs its numbers.
    EXPECT_EQ(fields[10].kind, static_cast<uint32_t>(IPT_EXTENSION | 50 << 8 | 8 << 16));
    EXPECT_EQ(fields[10].bit_mask, 1);
    EXPECT_EQ(fields[13].kind, static_cast<uint32_t>(IPT_END));
}

TEST_F(Bindings, TemplatesBeyondTheFieldLimitAreRefused) {
    for (int n : {MAX_INPUT_FIELDS, MAX_INPUT_FIELDS + 1}) {
        SCOPED_TRACE(n);
        std::vector<InputField> t(1, InputField{0xffff, 0xffff, IPT_PORT, nullptr});
        // n counts the fields after the port row. The port row and the end row come on top, so the
        // largest accepted template has MAX_INPUT_FIELDS + 2 rows.
        t.resize(n + 1, InputField{1, 1, IPT_UNKNOWN, nullptr});
        t.push_back({0, 0, IPT_END, nullptr});
        InputFieldBinding *b = build_input_bindings(t.data());
        EXPECT_EQ(b != nullptr, n == MAX_INPUT_FIELDS);
        // A refused template gives null, which free accepts.
        std::free(b);
    }
}

TEST_F(Bindings, LabelsAndKeysComeFromTheDefaultRows) {
    // Two of these rows are key extensions and vanish into the field before them, so the type 99
    // row, at position 10 here, is binding 8 in the checks below.
    const InputField t[] = {
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x0001, 0x0001, of(IPT_JOY_UP, 1), label_from_defaults},
        {0x0002, 0x0002, IPT_BIT, "Own"}, {KEY_Q, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0x0004, 0x0004, IPT_BIT, "Same"}, {SEQ_PREVIOUS, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0x0008, 0x0008, IPT_BUTTON1 | IPF_NO_KEYS, label_from_defaults},
        {0x0010, 0x0010, IPT_BUTTON1 | IPF_CHEAT, label_from_defaults},
        {0x00ff, 0x0080, IPT_PADDLE, label_from_defaults}, {0, 0xff, IPT_EXTENSION | 100 << 8, label_from_defaults},
        {0x0100, 0x0100, 99, label_from_defaults},
        {0, 0, IPT_END, nullptr},
    };
    build(t);
    // The paddle draws on two neighbouring default rows: the first gives the field its left keys,
    // the second gives its extension the right keys. Type 99 has no default row, so it gets
    // neither label nor keys.
    struct Row {
        int index;
        const char *label;
        KeySequence keys;
    } rows[] = {
        {1, "P2 Up", seq({KEY_R, OR, joy_code(1, JOY_UP)})},
        {2, "Own", seq({KEY_Q})},
        {3, "Same", seq({KEY_Q})},
        {4, "P1 Button 1", seq({})},
        {5, "P1 Button 1", seq({})},
        {6, "Paddle", seq({KEY_LEFT, OR, joy_code(0, JOY_LEFT)})},
        {7, "Paddle", seq({KEY_RIGHT, OR, joy_code(0, JOY_RIGHT)})},
        {8, nullptr, seq({})},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        if (r.label)
            EXPECT_STREQ(input_field_label(&fields[r.index]), r.label);
        else
            EXPECT_EQ(input_field_label(&fields[r.index]), nullptr);
        EXPECT_TRUE(same(effective_key_sequence(&fields[r.index]), r.keys));
    }
    run_options.cheat_option = 1;
    // Row 35 is "P1 Up", and four rows further on is player 1's first button. The same field had
    // no keys while the cheat option was off.
    EXPECT_TRUE(same(effective_key_sequence(&fields[5]), default_input_table[35 + 4].keys));
    // A file can put "same as previous" on the first binding: nothing lies before it.
    fields[0].keys = seq({SEQ_PREVIOUS});
    EXPECT_TRUE(same(effective_key_sequence(&fields[0]), empty_key_sequence));
}

// Port 0 (active low): P1 up, down, left, right, a toggle, an impulse of 3, coin 1, the vblank bit.
// Port 1 (active high): a 4-way P2 stick.
const InputField digital[] = {
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x0001, 0x0001, IPT_JOY_UP, nullptr},
    {0x0002, 0x0002, IPT_JOY_DOWN, nullptr},
    {0x0004, 0x0004, IPT_JOY_LEFT, nullptr},
    {0x0008, 0x0008, IPT_JOY_RIGHT, nullptr},
    {0x0010, 0x0010, IPT_BUTTON1 | IPF_TOGGLE, nullptr},
    {0x0020, 0x0020, (IPT_BUTTON1 + 1) | IPF_IMPULSE | 3 << 8, nullptr},
    {0x0040, 0x0040, IPT_COIN1, nullptr},
    {0x0080, 0x0000, IPT_VBLANK, nullptr},
    {0x0000, 0x0000, IPT_PORT, nullptr},
    {0x0001, 0x0000, of(IPT_JOY_UP, 1) | IPF_4WAY, nullptr},
    {0x0002, 0x0000, of(IPT_JOY_DOWN, 1) | IPF_4WAY, nullptr},
    {0x0004, 0x0000, of(IPT_JOY_LEFT, 1) | IPF_4WAY, nullptr},
    {0x0008, 0x0000, of(IPT_JOY_RIGHT, 1) | IPF_4WAY, nullptr},
    {0, 0, IPT_END, nullptr},
};

class Ports : public Bindings {
protected:
    void SetUp() override {
        Bindings::SetUp();
        // Clears what earlier tests left in the port state, such as coin lockouts and analog
        // positions, which would otherwise carry over into the first frame.
        input_port_state = InputPortState{};
    }
    // One frame: the update with these keys held, then the end of vblank.
    uint16_t frame(std::set<int> keys, int port = 0) {
        held = keys;
        recompute_port_values();
        // Read before end_vblank_inputs, which changes the vblank bit back. Callers that want the
        // value after vblank read input_port_state themselves.
        uint16_t during_vblank = input_port_state.value[port];
        end_vblank_inputs();
        return during_vblank;
    }
};

TEST_F(Ports, OpposedDirectionsCancelAndAFourWayStickFollowsTheLatest) {
    build(digital);
    EXPECT_EQ(frame({}) & 0x0f, 0x0f);
    EXPECT_EQ(frame({KEY_UP}) & 0x0f, 0x0e);  // active low: pressed reads 0
    EXPECT_EQ(frame({KEY_UP, KEY_DOWN}) & 0x0f, 0x0f);
    // Up clears bit 0 and right clears bit 3: 0x0f - 0x01 - 0x08 = 0x06.
    EXPECT_EQ(frame({KEY_UP, KEY_RIGHT}) & 0x0f, 0x06);  // an 8-way stick takes both

    std::vector<int> seen;
    // This port is active high. R gives up (1), and adding G switches to right (8), which stays
    // while both are held. Letting go of G brings up back, and in the last frame R and F oppose
    // each other and cancel to 0.
    for (std::set<int> keys : std::vector<std::set<int>>{{KEY_R}, {KEY_R, KEY_G}, {KEY_R, KEY_G}, {KEY_R}, {}, {KEY_R, KEY_F}})
        seen.push_back(frame(keys, 1) & 0x0f);
    EXPECT_EQ(seen, (std::vector<int>{0x1, 0x8, 0x8, 0x1, 0x0, 0x0}));
}

TEST_F(Ports, TogglesImpulsesCoinsAndTheVblankBit) {
    build(digital);
    std::vector<int> toggle, impulse;
    // The first press turns the bit from its idle 0x10 to 0, where it stays through the second
    // held frame and the release. The press in the fourth frame turns it back, and the releases
    // after that change nothing.
    for (bool press : {true, true, false, true, false, false}) {
        toggle.push_back(frame(press ? std::set<int>{KEY_LCTRL} : std::set<int>{}) & 0x10);
    }
    EXPECT_EQ(toggle, (std::vector<int>{0x00, 0x00, 0x00, 0x10, 0x10, 0x10}));
    EXPECT_EQ(fields[5].idle_value, 0x10);  // the toggled state is kept in the binding

    // The key stays down for all six frames, but the bit is active for three of them. A held key
    // does not start a second impulse.
    for (int f = 0; f < 6; f++) impulse.push_back(frame({KEY_ALT}) & 0x20);
    EXPECT_EQ(impulse, (std::vector<int>{0, 0, 0, 0x20, 0x20, 0x20}));
    impulse.clear();
    // Let go after one frame: the impulse still runs its three frames.
    for (bool press : {false, true, false, false, false, false})
        impulse.push_back(frame(press ? std::set<int>{KEY_ALT} : std::set<int>{}) & 0x20);
    EXPECT_EQ(impulse, (std::vector<int>{0x20, 0, 0, 0, 0x20, 0x20}));

    EXPECT_EQ(frame({KEY_0 + 5}) & 0x40, 0);
    // With the lockout set, the coin bit reads as idle although its key is down.
    input_port_state.coin_lockout[0] = 1;
    EXPECT_EQ(frame({KEY_0 + 5}) & 0x40, 0x40);

    EXPECT_EQ(frame({}) & 0x80, 0x80);  // flipped through vblank
    // Outside vblank the bit is back at its idle value of 0.
    EXPECT_EQ(input_port_state.value[0] & 0x80, 0);
}

TEST_F(Ports, OnlyTwentyPortsAreUpdated) {
    std::vector<InputField> t;
    // Builds one port more than the limit, so that the last one can be checked for being left
    // alone.
    for (int p = 0; p < MAX_INPUT_PORTS + 1; p++) {
        t.push_back({0xffff, 0xffff, IPT_PORT, nullptr});
        // A toggle field writes its new state back into the binding's idle value. That makes even
        // a port that has no slot in the value array checkable.
        t.push_back({0x0001, 0x0000, IPT_BIT | IPF_TOGGLE, nullptr});
        t.push_back({KEY_E, SEQ_NONE, IPT_EXTENSION, nullptr});
    }
    t.push_back({0, 0, IPT_END, nullptr});
    build(t.data());
    frame({KEY_E});
    for (int p = 0; p < MAX_INPUT_PORTS; p++) EXPECT_EQ(input_port_state.value[p], 1);
    // Each port takes two bindings, because its key extension is folded into the field. Port p's
    // field is therefore at 2 * p + 1, and the extra port's is at 2 * MAX_INPUT_PORTS + 1.
    EXPECT_EQ(fields[2 * MAX_INPUT_PORTS + 1].idle_value, 0);
}

TEST_F(Ports, AResetFieldResetsTheMainCpuOnItsPress) {
    const InputField t[] = {
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x0001, 0x0001, IPT_BIT | IPF_RESET_CPU, nullptr},
        {KEY_E, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0, 0, IPT_END, nullptr},
    };
    build(t);
    // CPU 0 on a row that counts its resets.
    static int resets;
    resets = 0;
    CpuCore row = dummy_cpu_core;
    row.reset_core = [](void *) { resets++; };
    MachineSetup setup{};
    // The globals are about to point at local objects, so the old pointers are kept and put back
    // at the end.
    const MachineSetup *saved_setup = current_setup;
    const CpuCore *saved_core = cpu_run_state[0].core;
    current_setup = &setup;
    cpu_run_state[0].core = &row;
    // Starts with no timers pending, so that the one found below can only come from the two
    // frames.
    reset_timer_pool();
    frame({KEY_E});
    frame({KEY_E});  // held: no second reset
    ASSERT_NE(active_timers, nullptr);
    // A single timer after two frames shows that only the press queued a reset and the held frame
    // did not.
    EXPECT_EQ(active_timers->next, nullptr);
    EXPECT_EQ(active_timers->due_time, current_time());  // due at once
    // The port update only queues the reset. The CPU is reset when the timer fires, which the next
    // step does by hand.
    EXPECT_EQ(resets, 0);
    active_timers->on_fire(active_timers->fire_arg);
    EXPECT_EQ(resets, 1);
    // The timer is still in the pool, since its callback was called directly. It is dropped here
    // so that no later test finds it.
    reset_timer_pool();
    cpu_run_state[0].core = saved_core;
    current_setup = saved_setup;
}

// Port 0: a paddle, sensitivity 10, delta 20, minimum 0x10, maximum 0xf0, keys E (down) and B (up).
// Port 1: pedal 1, the same parameters, its keys from the defaults (LCTRL; auto-release Y).
class Analog : public Ports {
protected:
    // Has more elements than the rows given, because the centring test adds two key rows for the
    // second field. Index 1 is the paddle and index 6 the pedal. Changes to this template must be
    // made before start(), which builds the bindings from it.
    InputField t[12] = {
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x00ff, 0x007f, IPT_PADDLE, nullptr},
        {0x0010, 0x00f0, IPT_EXTENSION | 10 << 8 | 20 << 16, nullptr},
        {KEY_E, SEQ_NONE, IPT_EXTENSION, nullptr},
        {KEY_B, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x00ff, 0x0010, IPT_PEDAL, nullptr},
        {0x0010, 0x00f0, IPT_EXTENSION | 10 << 8 | 20 << 16, nullptr},
        {0, 0, IPT_END, nullptr},
    };
    void start() {
        build(t);
        // The reset flags make the first update place each analog field at its default instead of
        // moving on from 0.
        for (int &r : input_port_state.analog_reset) r = 1;
        recompute_port_values();
    }
};

TEST_F(Analog, KeysMoveTheRawValueWithinItsLimits) {
    start();
    // The raw value is the port value times 100 / sensitivity: 0x7f is 127, and 127 x 100 / 10 =
    // 1270.
    EXPECT_EQ(input_port_state.analog_current[0], 1270);
    frame({KEY_B});
    EXPECT_EQ(input_port_state.analog_current[0], 1290);
    // A hundred steps of 20 would reach 3290, so the value has to stop at the maximum.
    for (int f = 0; f < 100; f++) frame({KEY_B});
    EXPECT_EQ(input_port_state.analog_current[0], 2400);  // 0xf0 x 100 / 10
    for (int f = 0; f < 200; f++) frame({KEY_E});
    // The minimum 0x10 is 16, and 16 x 100 / 10 = 160. The way down from 2400 takes 112 steps, so
    // the remaining frames push against the limit.
    EXPECT_EQ(input_port_state.analog_current[0], 160);
    // Both keys together add and subtract the same delta. The value rests on its minimum, so this
    // also shows that it does not creep upwards.
    frame({KEY_E, KEY_B});
    EXPECT_EQ(input_port_state.analog_current[0], 160);
}

TEST_F(Analog, APedalWithAutoReleaseFallsWhenLetGo) {
    start();
    EXPECT_EQ(input_port_state.analog_current[1], 160);
    std::vector<int> seen;
    for (bool press : {true, true, false, false, false})
        frame(press ? std::set<int>{KEY_LCTRL} : std::set<int>{}), seen.push_back(input_port_state.analog_current[1]);
    // The pedal rises by its delta of 20 in each held frame, falls by the same 20 after release
    // and stops at its minimum of 160.
    EXPECT_EQ(seen, (std::vector<int>{180, 200, 180, 160, 160}));
    // With other keys as its second sequence the pedal stays where it is.
    fields[5].keys = seq({KEY_N});
    frame({KEY_LCTRL});
    frame({});
    EXPECT_EQ(input_port_state.analog_current[1], 180);
}

TEST_F(Analog, CentringAndReversedFields) {
    t[1].kind = IPT_PADDLE | IPF_CENTRE;
    // Turns the pedal into a reversed, self-centring stick. Its idle value of 0x80 gives a raw
    // centre of 128 x 10 = 1280.
    t[6].kind = IPT_AD_STICK_X | IPF_CENTRE | IPF_REVERSE;
    t[6].idle_value = 0x80;
    t[7] = {0x0010, 0x00f0, IPT_EXTENSION | 10 << 8 | 20 << 16, nullptr};
    t[8] = {KEY_C, SEQ_NONE, IPT_EXTENSION, nullptr};
    t[9] = {KEY_D, SEQ_NONE, IPT_EXTENSION, nullptr};
    t[10] = {0, 0, IPT_END, nullptr};
    start();
    frame({KEY_B});
    frame({KEY_B});
    EXPECT_EQ(input_port_state.analog_current[0], 1290);  // back to the centre before each step
    frame({KEY_C});  // reversed: the decrement key raises it
    EXPECT_EQ(input_port_state.analog_current[1], 1280 + 20);
    std::vector<int> seen;
    for (int f = 0; f < 3; f++) frame({}), seen.push_back(input_port_state.analog_current[1]);
    EXPECT_EQ(seen, (std::vector<int>{1290, 1280, 1280}));  // a stick drifts back by 100 / S
}

TEST_F(Analog, PortReadsInterpolateThroughTheFrame) {
    start();
    MachineSetup setup{};
    setup.frame_rate = 60.0f;
    current_setup = &setup;
    frame({KEY_B});
    Timer stopwatch{};
    // Places the start of the frame half a frame in the past. The value went from 1270 to 1290 in
    // the last update, so the read should find it halfway, at 1280, which is 128 in the port.
    stopwatch.set_time = current_time() - 0.5 / 60.0;
    frame_stopwatch = &stopwatch;
    sample_analog_port(0);
    EXPECT_EQ(input_port_state.value[0], (1270 + 10) / 10 & 0xff);
    stopwatch.set_time = current_time() - 2.0 / 60.0;
    sample_analog_port(0);
    // Two frames have gone by, but the value stops at the end of the last step: 1290 / 10 = 129 =
    // 0x81. Carrying the movement on would have given a higher value.
    EXPECT_EQ(input_port_state.value[0], 0x81);
    // Both globals point at local objects and must be cleared before the test returns.
    frame_stopwatch = nullptr;
    current_setup = nullptr;
}

}  // namespace
