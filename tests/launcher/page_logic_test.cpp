// The configuration pages' rules that do not need a dialog: the gesture editor's
// "Ok", the on-screen buttons' lists, and where the screenshot is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/controls_pages.h"
#include "launcher/gestures_page.h"
#include "launcher/screenshot_pane.h"
#include "png_fixture.h"

namespace {

// Checks the pages' rules by calling their functions directly, mostly with tables of inputs and
// expected results. The gesture tests start from the settings built here: slots hold "----" and
// are enabled, except that 9, 17 and 30 have gestures and 17 is disabled. The other tests cover
// key function codes, the screenshot's rectangle and its conversion to 16-bit colour, and need no
// shared state.
GameSettings defaults() {
    GameSettings s{};
    for (GestureSlot &g : s.gestures) {
        std::memcpy(g.definition, "----", 4);
        g.enabled = 1;
    }
    std::memcpy(s.gestures[9].definition, "LDR-", 4);
    std::memcpy(s.gestures[17].definition, "DRDR", 4);
    std::memcpy(s.gestures[30].definition, "RRLL", 4);  // a slot with no row on the page
    s.gestures[17].enabled = 0;
    return s;
}

// The length is given because a definition is exactly four letters; the terminator is the separate
// end field.
std::string letters(const GameSettings &s, int slot) { return std::string(s.gestures[slot].definition, 4); }

TEST(GestureEditor, OkStoresRefusesOrDisables) {
    // The values follow the letter order "-UDLR", the same indices LetterIndex expects from
    // gesture_letter_index.
    enum { N, U, D, L, R };
    struct Row {
        const char *what;
        int slot;
        int selected[4];
        bool enabled;
        GestureEdit result;
        const char *letters;  // of the slot afterwards
        int enabled_after;
    };
    // The letters up to the first '-' count: U D - R is stored as "UD--". A refused edit leaves
    // the slot as it was, here "----" and enabled. An empty gesture is saved but disables the slot
    // even with the box checked, and is no duplicate although other slots hold "----" too. A slot
    // is not compared with itself.
    const Row rows[] = {
        {"letters after a '-' are ignored", 0, {U, D, N, R}, true, GestureEdit::saved, "UD--", 1},
        {"four strokes", 1, {U, R, D, L}, true, GestureEdit::saved, "URDL", 1},
        {"unchecked box disables", 1, {U, R, D, L}, false, GestureEdit::saved, "URDL", 0},
        {"same stroke twice in a row", 0, {D, D, U, N}, true, GestureEdit::consecutive, "----", 1},
        {"same stroke at the end", 0, {U, D, R, R}, true, GestureEdit::consecutive, "----", 1},
        {"'-' twice is no repeat", 0, {U, N, N, N}, true, GestureEdit::saved, "U---", 1},
        {"no stroke disables", 9, {N, N, N, N}, true, GestureEdit::saved, "----", 0},
        {"no first stroke disables whatever follows", 9, {N, U, D, L}, true, GestureEdit::saved, "----", 0},
        {"another slot's gesture", 0, {L, D, R, N}, true, GestureEdit::duplicated, "LDR-", 1},
        {"a disabled slot's gesture", 0, {D, R, D, R}, true, GestureEdit::duplicated, "DRDR", 1},
        {"a gesture of slots 26-31", 0, {R, L, R, L}, true, GestureEdit::saved, "RLRL", 1},
        {"slot 30's gesture", 0, {R, N, L, N}, true, GestureEdit::saved, "R---", 1},
        {"its own gesture again", 9, {L, D, R, N}, false, GestureEdit::saved, "LDR-", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets fresh settings, so a gesture saved by one row cannot be a duplicate for
        // the next.
        GameSettings s = defaults();
        GestureEdit result = apply_gesture_edit(&s, r.slot, r.selected, r.enabled);
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(r.result));
        EXPECT_EQ(letters(s, r.slot), r.letters);
        EXPECT_EQ(s.gestures[r.slot].enabled, r.enabled_after);
        EXPECT_EQ(s.gestures[r.slot].end, 0);
    }
    GameSettings s = defaults();
    const int rrll[4] = {R, L, L, N};
    EXPECT_EQ(static_cast<int>(apply_gesture_edit(&s, 0, rrll, true)), static_cast<int>(GestureEdit::consecutive));
    // Slot 30's own "RRLL" repeats a stroke and is refused before it could count as a duplicate.
    // With "RLR-" there instead, the edit shows that slots without a row on the page are compared
    // too, even when disabled.
    s.gestures[30].enabled = 0;
    const int rl[4] = {R, L, R, N};
    std::memcpy(s.gestures[30].definition, "RLR-", 4);
    EXPECT_EQ(static_cast<int>(apply_gesture_edit(&s, 0, rl, true)), static_cast<int>(GestureEdit::duplicated));
}

TEST(GestureEditor, LetterIndex) {
    const std::string all = "-UDLRx ud";
    // Unknown characters, lower case included, give 0, the index of '-'.
    const int expected[] = {0, 1, 2, 3, 4, 0, 0, 0, 0};
    for (size_t i = 0; i < all.size(); i++) EXPECT_EQ(gesture_letter_index(all[i]), expected[i]) << all[i];
    EXPECT_EQ(gesture_letter_index('\0'), 0);
}

TEST(KeyFunctions, NamesAndCodes) {
    EXPECT_EQ(std::wstring(key_function_names[4]), L"Fire A");
    EXPECT_EQ(std::wstring(key_function_names[25]), L"Screenshot");
    // A null pointer ends the table behind its 26 names, 0 to 25.
    EXPECT_EQ(key_function_names[26], nullptr);
    EXPECT_EQ(key_function_of_code(95), 4);   // red button's default: Fire A
    EXPECT_EQ(key_function_of_code(82), 3);   // Right
    EXPECT_EQ(key_function_of_code(57), 25);  // Screenshot
    for (int code : {0, 1, 96, 65535, -1}) EXPECT_EQ(key_function_of_code(code), -1) << code;
}

TEST(ScreenshotPane, Placement) {
    struct Row {
        const char *what;
        int W, H, w, h;
        bool deform;
        RECT expected;
    };
    // Without deform, the same number of pixels is added to or taken from both sides until the
    // picture fits, and it is then centred. For 320x224 in 228x130, 94 come off each side, giving
    // 226x130 with 1 pixel left over on the left. For 1000x10 that would take 772 from a height of
    // 10, so the aspect is kept instead: 228 * 10 / 1000 gives a height of 2.
    const Row rows[] = {
        {"shrunk to the pane's height", 228, 130, 320, 224, false, {1, 0, 227, 130}},
        {"stretched", 228, 130, 320, 224, true, {0, 0, 228, 130}},
        {"Neo-Geo screen", 228, 130, 304, 224, false, {9, 0, 219, 130}},
        {"small picture is enlarged", 228, 130, 10, 10, false, {49, 0, 179, 130}},
        {"tall picture", 228, 130, 224, 320, false, {97, 0, 131, 130}},
        {"480-wide layout", 456, 260, 320, 224, false, {50, 0, 406, 260}},
        // Sides that the shrink would take below one pixel keep the picture's aspect.
        {"very wide picture", 228, 130, 1000, 10, false, {0, 64, 228, 66}},
        {"very tall picture", 228, 130, 224, 384, false, {76, 0, 151, 130}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        RECT got = screenshot_placement(r.W, r.H, r.w, r.h, r.deform);
        EXPECT_EQ(got.left, r.expected.left);
        EXPECT_EQ(got.top, r.expected.top);
        EXPECT_EQ(got.right, r.expected.right);
        EXPECT_EQ(got.bottom, r.expected.bottom);
    }
}

TEST(ScreenshotPane, ConvertsOnlyEightBitRgb) {
    PngImage image{};
    image.width = 2;
    image.height = 1;
    image.bit_depth = 8;
    image.colour_type = 2;
    image.row_bytes = 6;
    image.pixels = {0xff, 0x00, 0x00, 0x08, 0x0c, 0xf7};
    uint16_t out[2] = {};
    ASSERT_TRUE(convert_to_rgb565(image, out));
    EXPECT_EQ(out[0], 0xf800);
    // The low bits are dropped, not rounded: 0x08 >> 3 = 1, 0x0c >> 2 = 3 and 0xf7 >> 3 = 30.
    EXPECT_EQ(out[1], (1 << 11) | (3 << 5) | 30);
    struct Row {
        uint8_t depth, colour, interlace;
    };
    // Each row breaks one condition: an alpha channel, 16-bit samples, greyscale, a palette, and
    // interlacing.
    for (Row r : {Row{8, 6, 0}, Row{16, 2, 0}, Row{8, 0, 0}, Row{8, 3, 0}, Row{8, 2, 1}}) {
        PngImage other = image;
        other.bit_depth = r.depth;
        other.colour_type = r.colour;
        other.interlace_method = r.interlace;
        // A marker value shows that a refused picture leaves the output untouched.
        out[0] = 0x1234;
        EXPECT_FALSE(convert_to_rgb565(other, out)) << int(r.depth) << " " << int(r.colour);
        EXPECT_EQ(out[0], 0x1234);
    }
}

}  // namespace
