// A code table as machine bring-up makes it, and keys held as a test says.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "handheld/device.h"
#include "input/input.h"
#include "support/doubles.h"

namespace input_fixture {

// The double set up in SetUp reads this set on each query, so changing it takes effect at once.
inline std::set<int> held;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HANDHELD_HEADLESS", "1", 1);
        handheld_clock_set_step(0);
        reset_doubles();
        held.clear();
        // Answers with the code itself, so code 0 reads as up even when it is in the set.
        doubles.key_held = [](int code) { return held.count(code) ? code : 0; };
        allocate_input_codes();
        for (int &f : function_pressed) f = 0;
    }
    void TearDown() override {
        release_input_codes();
        handheld_clock_set_step(1000);
    }
};

// Slots after the given codes stay as in the empty sequence. Pass at most SEQUENCE_LENGTH codes.
inline KeySequence seq(std::initializer_list<int> codes) {
    KeySequence s = empty_key_sequence;
    int i = 0;
    for (int c : codes) s.codes[i++] = c;
    return s;
}

}  // namespace input_fixture
