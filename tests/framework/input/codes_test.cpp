// Input codes and key sequences: evaluation, edges and repeats, new presses, recording,
// validation, text form and the saved form of codes.
#include <cstring>
#include <string>
#include <vector>

#include "machine/driver.h"
#include "input_fixture.h"
#include "input/inptport.h"

using namespace input_fixture;

namespace {

constexpr int OR = SEQ_OR, NOT = SEQ_NOT;
constexpr int X = KEY_X, Y = KEY_Y;

using Codes = InputTest;

// OR splits a sequence into groups, and one group that holds is enough. A group holds when its
// plain codes are down and each code after a NOT is up; two NOTs cancel out. An empty group, as
// before a leading OR, does not count as held.
TEST_F(Codes, SequencesHoldByTheirGroups) {
    struct Row {
        const char *name;
        KeySequence s;
        std::set<int> keys;
        int down;
    } rows[] = {
        {"empty", seq({}), {X}, 0},
        {"or first, group held", seq({OR, X}), {X}, 1},
        {"or first, group up", seq({OR, X}), {}, 0},
        {"trailing or", seq({X, OR}), {X}, 1},
        {"X or Y, X", seq({X, OR, Y}), {X}, 1},
        {"X or Y, Y", seq({X, OR, Y}), {Y}, 1},
        {"X or Y, none", seq({X, OR, Y}), {}, 0},
        {"X Y, X", seq({X, Y}), {X}, 0},
        {"X Y, both", seq({X, Y}), {X, Y}, 1},
        {"X not Y, X", seq({X, NOT, Y}), {X}, 1},
        {"X not Y, both", seq({X, NOT, Y}), {X, Y}, 0},
        {"not not X, X", seq({NOT, NOT, X}), {X}, 1},
        {"not not X, none", seq({NOT, NOT, X}), {}, 0},
        {"not X, none", seq({NOT, X}), {}, 1},
        {"not X, X", seq({NOT, X}), {X}, 0},
        {"joystick codes never hold", seq({joy_code(0, JOY_UP)}), {joy_code(0, JOY_UP)}, 0},
        {"codes outside the table", seq({5000}), {5000}, 0},
        {"negative codes", seq({-3}), {-3}, 0},
        {"failed group, then a held one", seq({X, Y, OR, KEY_B}), {X, KEY_B}, 1},
        {"code 0 never holds", seq({KEY_A}), {KEY_A}, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        held = r.keys;
        EXPECT_EQ(is_key_sequence_down(&r.s), r.down);
    }
    // Sixteen codes and no end marker: all of them count.
    KeySequence full;
    // With every slot in use there is no SEQ_NONE to stop at, so the evaluation has to end at the
    // array's length.
    for (int &c : full.codes) c = X;
    held = {X};
    EXPECT_EQ(is_key_sequence_down(&full), 1);
}

TEST_F(Codes, AFunctionGoesDownOncePerPress) {
    std::vector<int> seen;
    // One step is one frame. The function reports 1 on the change from up to down, so it must be
    // polled in the released frame as well, or the second press would look like the first one
    // still held.
    for (bool press : {false, true, true, true, false, true, true}) {
        held = press ? std::set<int>{KEY_ESC} : std::set<int>{};
        seen.push_back(ui_function_went_down(70));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0, 0, 0, 1, 0}));
    // Show FPS is F11 with neither left control nor left shift.
    held = {KEY_F1 + 10, KEY_LSHIFT};
    EXPECT_EQ(ui_function_went_down(62), 0);
    // Releasing shift while F11 stays down makes the whole sequence newly true, and that counts as
    // a press.
    held = {KEY_F1 + 10};
    EXPECT_EQ(ui_function_went_down(62), 1);
    // A function without a row has no keys.
    EXPECT_EQ(ui_function_went_down(IPT_UI_LAST + 1), 0);
}

// Calls the test once per frame and returns the frames on which it fired, counted from 1. It takes
// a plain function pointer, so the lambdas passed in cannot capture anything.
std::vector<int> firing_frames(int (*test)(), int frames) {
    std::vector<int> out;
    for (int f = 1; f <= frames; f++)
        if (test()) out.push_back(f);
    return out;
}

TEST_F(Codes, HeldKeysRepeatAfterALongerFirstDelay) {
    MachineSetup setup{};
    struct Row {
        float fps;
        // At 60 frames per second the gaps are 25 frames and then 9 each (1, 26, 35, 44). At 30
        // they are 13 and then 5 (1, 14, 19), so the delays follow the frame rate and take about
        // the same time.
        std::vector<int> frames;
    } rows[] = {{60.0f, {1, 26, 35, 44, 53}}, {30.0f, {1, 14, 19, 24, 29, 34, 39, 44, 49, 54}}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.fps);
        setup.frame_rate = r.fps;
        current_setup = &setup;
        held = {KEY_UP};
        EXPECT_EQ(firing_frames([] { return ui_function_repeating(65, 8); }, 55), r.frames);
        EXPECT_EQ(firing_frames([] { return is_code_pressed_repeating(KEY_UP, 8); }, 55), r.frames);
        // The polls with nothing held end the repeat, so that the next frame rate starts again
        // with a press on frame 1.
        held = {};
        EXPECT_EQ(ui_function_repeating(65, 8), 0);
        EXPECT_EQ(is_code_pressed_repeating(KEY_UP, 8), 0);
    }
    // The setup is a local variable, so the global pointer must be cleared before it goes out of
    // scope.
    current_setup = nullptr;
    held = {joy_code(0, JOY_UP)};
    EXPECT_EQ(is_code_pressed_repeating(joy_code(0, JOY_UP), 8), 0);
    EXPECT_EQ(is_code_pressed_repeating(-1, 8), 0);
}

TEST_F(Codes, PollingReportsEachNewlyHeldKeyOnce) {
    // Two keys go down together, but each call reports a single key, so it takes two calls to get
    // both and a third to learn that nothing is left.
    held = {KEY_B, KEY_D};
    EXPECT_EQ(poll_new_key_press(), KEY_B);
    EXPECT_EQ(poll_new_key_press(), KEY_D);
    EXPECT_EQ(poll_new_key_press(), SEQ_NONE);
    held = {KEY_D};
    // This poll is what notices that B was let go. Without it the next press of B would not count
    // as new.
    EXPECT_EQ(poll_new_key_press(), SEQ_NONE);
    held = {KEY_B, KEY_D};
    EXPECT_EQ(poll_new_key_press(), KEY_B);
    // The first poll added the host keys without a standard code, once.
    ASSERT_EQ(input_code_count, STANDARD_CODE_COUNT + 3);
    // The host keys come directly after the standard codes, in this order. The later polls added
    // no duplicates, as the count above shows.
    int hosts[] = {0x5b, 0x5c, 0x5d};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(input_codes[STANDARD_CODE_COUNT + i].code, hosts[i]);
        EXPECT_EQ(input_codes[STANDARD_CODE_COUNT + i].kind, CODE_HOST_KEYBOARD);
    }
}

class Recording : public InputTest {
protected:
    KeySequence s = empty_key_sequence;
    // One frame with these keys held; ms passes before it.
    int frame(std::set<int> keys, int ms = 16, int replace = 1) {
        // The fixture stops the clock from stepping by itself, so recording time passes only here.
        // The factor 1000 turns milliseconds into the clock's unit.
        handheld_clock_advance(static_cast<uint64_t>(ms) * 1000);
        held = keys;
        // Returns -1 while still listening, 0 when the recording has ended and 1 when it was
        // cancelled.
        return record_key_sequence(&s, replace);
    }
    // Starts a recording and lets one frame pass with nothing held.
    void start() {
        begin_key_recording();
        EXPECT_EQ(frame({}), -1);
    }
    // Takes two frames, 32 ms by default. The released frame is needed so that the same key can be
    // pressed again as a new key.
    void press(int key) {
        EXPECT_EQ(frame({key}), -1);
        EXPECT_EQ(frame({}), -1);
    }
};

TEST_F(Recording, WaitsForAFirstKeyThenEnds666msAfterTheLast) {
    held = {KEY_Q};  // held at the start: must be let go first
    begin_key_recording();
    // A hundred seconds go by without an end, because the time limit starts to count only after a
    // first key has been recorded.
    for (int i = 0; i < 100; i++) ASSERT_EQ(frame({KEY_Q}, 1000), -1);
    EXPECT_EQ(frame({}, 1000), -1);
    press(KEY_B);
    // B was recorded 16 ms before press() returned. With 618 ms here and 16 ms in the next frame,
    // C arrives 16 + 618 + 16 = 650 ms after B, still inside the limit.
    EXPECT_EQ(frame({}, 650 - 32), -1);
    EXPECT_EQ(frame({KEY_C}, 16), -1);  // 650 ms after B
    EXPECT_EQ(frame({}, 666), -1);      // exactly 666 ms after C: still listening
    EXPECT_EQ(frame({}, 1), 0);
    // The cast to a const reference allows the address of a temporary to be taken; it lives until
    // the end of this statement. memcmp covers the whole array, so the unused slots must match
    // too.
    EXPECT_EQ(std::memcmp(&s, &(const KeySequence &)seq({KEY_B, KEY_C}), sizeof s), 0);
}

TEST_F(Recording, RepeatedKeysBecomeNotAndThreeInARowEmptyTheSequence) {
    start();
    press(KEY_C);
    press(KEY_B);
    // The second B in a row does not add another B: it turns the first into NOT B, giving C NOT B.
    press(KEY_B);
    EXPECT_EQ(frame({}, 700), 0);
    EXPECT_EQ(std::memcmp(&s, &(const KeySequence &)seq({KEY_C, NOT, KEY_B}), sizeof s), 0);

    start();
    press(KEY_C);
    for (int i = 0; i < 3; i++) press(KEY_B);
    EXPECT_EQ(frame({}, 700), 0);
    EXPECT_EQ(std::memcmp(&s, &empty_key_sequence, sizeof s), 0);
}

TEST_F(Recording, SixteenCodesEndAtOnce) {
    start();
    // Each frame swaps one key for the next without a released frame between them, and each still
    // counts as a new key.
    for (int i = 0; i < 16; i++) EXPECT_EQ(frame({KEY_B + i}), -1);
    // No time passes in this frame, so it is the full sequence that ends the recording and not the
    // time limit.
    EXPECT_EQ(frame({}, 0), 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(s.codes[i], KEY_B + i);
}

TEST_F(Recording, AppendingAddsAnAlternativeWhenItFits) {
    struct Row {
        int existing, recorded;
        // Appending needs room for the old codes, one OR and the new codes. 13 + 1 + 2 = 16 just
        // fits, while 14 + 1 + 2 = 17 does not, so the new keys replace the old ones. With nothing
        // recorded before, no OR is added either.
        bool appended;
    } rows[] = {{0, 2, false}, {3, 2, true}, {13, 2, true}, {14, 2, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.existing);
        s = empty_key_sequence;
        for (int i = 0; i < r.existing; i++) s.codes[i] = KEY_A + i;
        start();
        press(KEY_X);
        press(KEY_Y);
        EXPECT_EQ(frame({}, 700, 0), 0);
        int at = r.appended ? r.existing + 1 : 0;
        if (r.appended) {
            EXPECT_EQ(s.codes[r.existing - 1], KEY_A + r.existing - 1);
            EXPECT_EQ(s.codes[r.existing], OR);
        }
        EXPECT_EQ(s.codes[at], KEY_X);
        EXPECT_EQ(s.codes[at + 1], KEY_Y);
        for (int i = at + 2; i < SEQUENCE_LENGTH; i++) EXPECT_EQ(s.codes[i], SEQ_NONE);
    }
}

TEST_F(Recording, CancelLeavesTheSequenceAlone) {
    s = seq({KEY_Q});
    start();
    press(KEY_B);
    // B had already been recorded by now, so the recorder must leave the caller's sequence
    // untouched until it ends normally.
    EXPECT_EQ(frame({KEY_ESC}), 1);
    EXPECT_EQ(std::memcmp(&s, &(const KeySequence &)seq({KEY_Q}), sizeof s), 0);
}

// This is stricter than evaluation: NOT X can hold, yet it is not valid, because a group without a
// plain code would be active with no key pressed. A double NOT does not make a code count as
// plain.
TEST_F(Codes, ValidationNeedsAPositiveCodeInEveryGroup) {
    struct Row {
        const char *name;
        KeySequence s;
        int valid;
    } rows[] = {
        {"empty", seq({}), 0},
        {"X", seq({X}), 1},
        {"X or Y", seq({X, OR, Y}), 1},
        {"not X", seq({NOT, X}), 0},
        {"X not Y", seq({X, NOT, Y}), 1},
        {"not not X", seq({NOT, NOT, X}), 0},
        {"or X", seq({OR, X}), 0},
        {"X or", seq({X, OR}), 0},
        {"X or not Y", seq({X, OR, NOT, Y}), 0},
        {"X not", seq({X, NOT}), 0},
        {"gaps do not end the scan", seq({X, SEQ_NONE, OR, SEQ_NONE, Y}), 1},
        {"gap then a bad tail", seq({X, SEQ_NONE, OR}), 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(is_valid_key_sequence(&r.s), r.valid);
    }
}

TEST_F(Codes, TextFormNamesOperatorsAndFitsTheBuffer) {
    // Size includes the terminating zero, and a piece that does not fit is left out whole. "n/a or
    // " takes 7 characters and the zero, so it fits in 8 but the second name does not. "None"
    // needs 5, so a size of 4 gives an empty text.
    struct Row {
        KeySequence s;
        int size;
        const char *text;
    } rows[] = {
        {seq({}), 96, "None"},
        {seq({KEY_A, OR, KEY_B}), 96, "n/a or n/a"},
        {seq({NOT, KEY_A}), 96, "not n/a"},
        {seq({KEY_A, OR, KEY_B}), 8, "n/a or "},
        {seq({KEY_A, OR, KEY_B}), 4, "n/a"},
        {seq({KEY_A}), 3, ""},
        {seq({}), 4, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        char buffer[100];
        std::memset(buffer, 'z', sizeof buffer);
        describe_key_sequence(&r.s, buffer, r.size);
        EXPECT_STREQ(buffer, r.text);
        // The byte just past the given size still has its fill value, so nothing was written
        // beyond the limit. The buffer is larger than the biggest size used so that this byte
        // exists.
        EXPECT_EQ(buffer[r.size], 'z');
    }
}

TEST_F(Codes, SavedFormsKeepStandardCodesAndAddHostCodes) {
    // The top four bits give the kind: 1 for a standard code, 2 for a host keyboard code, 3 for a
    // host joystick code. The rest holds the code itself.
    EXPECT_EQ(saved_form_of_code(SEQ_OR), 0x10008005u);
    EXPECT_EQ(code_from_saved_form(0x10008005u), SEQ_OR);
    EXPECT_EQ(saved_form_of_code(KEY_Z), 0x10000000u | KEY_Z);
    EXPECT_EQ(code_from_saved_form(0x10000000u | 144), 144);
    EXPECT_EQ(saved_form_of_code(144), 0x10000000u | 144);
    for (uint32_t foreign : {0x00000005u, 0x40000005u, 0xf0000000u}) EXPECT_EQ(code_from_saved_form(foreign), SEQ_NONE);

    // A host code that the table does not have yet is appended to it. The two indices expected
    // below therefore depend on the order of these calls and on no poll having added host keys
    // before.
    int keyboard = code_from_saved_form(0x20000005u);
    int joystick = code_from_saved_form(0x30000007u);
    EXPECT_EQ(keyboard, STANDARD_CODE_COUNT);
    EXPECT_EQ(joystick, STANDARD_CODE_COUNT + 1);
    EXPECT_EQ(input_codes[keyboard].code, 5);
    EXPECT_EQ(input_codes[keyboard].kind, CODE_HOST_KEYBOARD);
    EXPECT_EQ(input_codes[joystick].kind, CODE_HOST_JOYSTICK);
    EXPECT_EQ(saved_form_of_code(keyboard), 0x20000005u);
    EXPECT_EQ(saved_form_of_code(joystick), 0x30000007u);
    // Host codes never read as held.
    held = {keyboard};
    KeySequence s = seq({keyboard});
    EXPECT_EQ(is_key_sequence_down(&s), 0);
}

}  // namespace
