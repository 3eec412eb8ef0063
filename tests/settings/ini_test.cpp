// Reading single values from settings files a user may have edited.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/settings.h"
#include "settings_fixture.h"

namespace {

// One call of ini_get_int and its result. Names match by case, and the first line with the key
// settles the result even when its value is refused: Orientation=9 followed by Orientation=3 gives
// the fallback.
struct IntRow {
    const char *what;
    std::string file;
    const char *section, *key;
    // Both bounds are inclusive: 0x100 passes with a maximum of 256. A number outside them gives
    // the fallback, not the nearest bound. The check must come before any narrowing to 32 bits:
    // 4294967393 would wrap to 97, which is in range, but 95 is expected.
    int fallback, minimum, maximum, expected;
};

// A key counts only after its section's line, but a later section does not end the search:
// Orientation under [Sound] is still found for Video when [Video] stands above it.
TEST(IniGetInt, ValuesSectionsAndComments) {
    // Long enough to push text past a 512 byte line buffer. The rows that cut it to 510 put one
    // '#' in front, so the text after it starts at character 512, just where fgets with such a
    // buffer would begin its next piece.
    const std::string pad(600, ' ');
    // The length is given because a string built from the literal alone would end at the zero
    // byte. It counts 8 for the section line, 13 for Orientation=3, 1 for the zero, 5 for the junk
    // line and 10 for Scaling=2.
    const std::string with_zero("[Video]\nOrientation=3\0junk\nScaling=2\n", 37);
    const IntRow rows[] = {
        {"comment after value", "[Video]\nScaling = 2 # big\n", "Video", "Scaling", 0, 0, 2, 2},
        {"other key of that file", "[Video]\nScaling = 2 # big\n", "Video", "Orientation", 0, 0, 4, 0},
        {"out of range", "[Video]\nOrientation=9\n", "Video", "Orientation", 0, 0, 4, 0},
        {"negative", "[Video]\nOrientation=-1\n", "Video", "Orientation", 0, 0, 4, 0},
        {"hexadecimal", "[Sound]\nStereo=0x100\n", "Sound", "Stereo", 0, 0, 256, 256},
        {"hexadecimal upper", "[Input]\nKeyFunctionCode3=0X1b\n", "Input", "KeyFunctionCode3", 0, 0, 65535, 27},
        {"octal out of range", "[Video]\nFx=010\n", "Video", "Fx", 0, 0, 2, 0},
        {"octal in range", "[Input]\nAutofire=02\n", "Input", "Autofire", 3, 0, 3, 2},
        {"beyond 32 bits", "[Input]\nOnscreenRedButton=4294967393\n", "Input", "OnscreenRedButton", 95, 0, 65535, 95},
        {"digits then junk", "[Video]\nOrientation=3junk\n", "Video", "Orientation", 0, 0, 4, 3},
        // strtol reads a word as 0, which is in range here, and out of range there.
        {"non-numeric", "[Video]\nFrameSkip=on\n", "Video", "FrameSkip", 1, 0, 1, 0},
        {"non-numeric, 0 out of range", "[Video]\nFrameSkip=on\n", "Video", "FrameSkip", 7, 5, 9, 7},
        {"no value", "[Video]\nOrientation=\nOrientation=3\n", "Video", "Orientation", 1, 0, 4, 1},
        {"first line of the key decides", "[Video]\nOrientation=9\nOrientation=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"tabs and CRLF", "[Video]\r\n\tOrientation\t=\t4\r\n", "Video", "Orientation", 0, 0, 4, 4},
        {"found under a later section", "[Video]\n[Sound]\nOrientation=3\n", "Video", "Orientation", 0, 0, 4, 3},
        {"before its section", "Orientation=3\n[Video]\n", "Video", "Orientation", 0, 0, 4, 0},
        {"section not present", "[Sound]\nOrientation=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"text before the bracket", "x[Video]\nOrientation=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"commented section", "#[Video]\nOrientation=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"section name case", "[video]\nOrientation=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"key case", "[Video]\norientation=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"commented key", "[Video]\n#Orientation=3\nOrientation=2\n", "Video", "Orientation", 0, 0, 4, 2},
        {"longer key", "[Video]\nOrientationX=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"last line unterminated", "[Video]\nOrientation=3", "Video", "Orientation", 0, 0, 4, 3},
        {"truncated in the key", "[Video]\nOrient", "Video", "Orientation", 1, 0, 4, 1},
        {"empty file", "", "Video", "Orientation", 1, 0, 4, 1},
        {"zero byte ends the line's text", with_zero, "Video", "Orientation", 0, 0, 4, 3},
        {"line after a zero byte", with_zero, "Video", "Scaling", 0, 0, 2, 2},
        {"zero byte hides the key", std::string("[Video]\n\0Orientation=3\n", 23), "Video", "Orientation", 0, 0, 4,
         0},
        // A line longer than the read buffer: its tail is no line of its own.
        {"tail of a long comment", "[Video]\n#" + pad.substr(0, 510) + "Orientation=3\n", "Video", "Orientation", 0,
         0, 4, 0},
        {"tail of a long line", "[Video]\nScaling=1" + pad + "Orientation=3\n", "Video", "Orientation", 0, 0, 4, 0},
        {"long line keeps its head", "[Video]\nOrientation=3" + pad + "\nScaling=2\n", "Video", "Orientation", 0, 0,
         4, 3},
        {"line after a long line", "[Video]\nOrientation=3" + pad + "\nScaling=2\n", "Video", "Scaling", 0, 0, 2, 2},
        {"section in the tail", "#" + pad.substr(0, 510) + "[Video]\nOrientation=3\n", "Video", "Orientation", 0, 0,
         4, 0},
        {"long value", "[Video]\nOrientation=" + std::string(700, '1') + "\n", "Video", "Orientation", 2, 0, 4, 2},
    };
    SettingsFolder dir;
    for (const IntRow &r : rows) {
        SCOPED_TRACE(r.what);
        // Each row overwrites the same file. The stream inside write() is closed when that call
        // returns, so the whole content is on disk before it is read.
        dir.write("a.ini", r.file);
        EXPECT_EQ(ini_get_int(dir.handheld("a.ini").c_str(), r.section, r.key, r.fallback, r.minimum, r.maximum),
                  r.expected);
    }
    // With no file, or a null path, the fallback comes back. It is 4 here so that a plain 0 would
    // not pass.
    EXPECT_EQ(ini_get_int(dir.handheld("missing.ini").c_str(), "Video", "Orientation", 4, 0, 4), 4);
    EXPECT_EQ(ini_get_int(nullptr, "Video", "Orientation", 4, 0, 4), 4);
}

// A short value is padded with zeros and a full field gets no terminator. A missing key or an
// empty value copies the fallback by the same rule.
TEST(IniGetString, CopiesAsStrncpyWithinTheField) {
    struct Row {
        const char *what;
        std::string file;
        // Four characters without a terminator, so the rows list them singly: a four-letter string
        // literal would not fit in C++.
        const char expected[4];
    } rows[] = {
        {"short value padded", "[Gestures]\nGestureDef9=UD\n", {'U', 'D', 0, 0}},
        {"long value cut", "[Gestures]\nGestureDef9=URDLU\n", {'U', 'R', 'D', 'L'}},
        {"spaces kept", "[Gestures]\nGestureDef9 = U D # comment\n", {' ', 'U', ' ', 'D'}},
        {"inner space kept", "[Gestures]\nGestureDef9=U D\n", {'U', ' ', 'D', 0}},
        {"missing key", "[Gestures]\nGestureDef8=UD\n", {'L', 'D', 'R', '-'}},
        {"no value", "[Gestures]\nGestureDef9=\n", {'L', 'D', 'R', '-'}},
        {"over-long line", "[Gestures]\nGestureDef9=" + std::string(2000, 'R') + "\n", {'R', 'R', 'R', 'R'}},
    };
    SettingsFolder dir;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        dir.write("g.ini", r.file);
        char field[8];
        // The call is told of 4 bytes only; the other 4 keep their '!' unless it writes too far.
        std::memset(field, '!', sizeof field);
        ini_get_string(dir.handheld("g.ini").c_str(), "Gestures", "GestureDef9", field, 4, "LDR-");
        // Explicit lengths make the padding zeros part of the comparison, and keep an unterminated
        // field from being read beyond its end.
        EXPECT_EQ(std::string(field, 4), std::string(r.expected, 4));
        EXPECT_EQ(std::string(field + 4, 4), "!!!!");  // nothing past the field
    }
}

}  // namespace
