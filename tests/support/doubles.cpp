/*
 * Keeps the controls that steer the doubles and the record of their calls, both shared by all of
 * them; reset_doubles clears both, so a test sets its controls after it.
 */
#include "support/doubles.h"

#include <algorithm>

DoubleControls doubles;
std::vector<std::string> double_calls;

void reset_doubles() {
    doubles = DoubleControls{};
    double_calls.clear();
}

void note_call(const std::string &name) { double_calls.push_back(name); }

int call_index(const std::string &name) {
    auto it = std::find(double_calls.begin(), double_calls.end(), name);
    return it == double_calls.end() ? -1 : static_cast<int>(it - double_calls.begin());
}

int call_count(const std::string &name) {
    return static_cast<int>(std::count(double_calls.begin(), double_calls.end(), name));
}
