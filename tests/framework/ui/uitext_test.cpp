// Interface drawing against a font whose cells name their character: the top left pixel of
// a cell is 128 + the character code, every other pixel the code, so the texts on the
// bitmap can be read back with their colours and positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/driver.h"
#include "framework/video/bitmap.h"
#include "video/tiles.h"
#include "ui/ui.h"

namespace {

// BLACK and WHITE are the pens the boxes and bars are checked for. EMPTY marks pixels nothing has
// drawn on. The font's pens stop at 0x2ff, so a drawn glyph can't be mistaken for it.
constexpr uint16_t BLACK = 0, WHITE = 1, EMPTY = 0xffff;
// Added to each pen of colour 1, so this one bit tells the colours apart: the corner of an 'A'
// (65) is 193 in normal colour and 705 in inverse.
constexpr uint16_t INVERSE = 0x200;

struct Text {
    std::string text;
    int colour, x, y;
    // The vectors of texts are compared with this, so a wrong colour or a shift of one pixel fails
    // a test as surely as a wrong letter.
    bool operator==(const Text &o) const {
        return text == o.text && colour == o.colour && x == o.x && y == o.y;
    }
};
std::ostream &operator<<(std::ostream &os, const Text &t) {
    return os << "{\"" << t.text << "\", " << t.colour << ", " << t.x << ", " << t.y << "}";
}

class UiDrawing : public ::testing::Test {
protected:
    // The 120 x 100 area stands off the bitmap's corner, leaving a margin on all four sides, so
    // drawing that forgets the origin or runs over an edge lands on pixels a test can see.
    static constexpr int LEFT = 4, TOP = 2;
    TestBitmap screen{128, 104, EMPTY};
    TileSet font{};
    std::vector<uint8_t> pixels;
    std::vector<uint16_t> pens;
    void SetUp() override {
        font.tile_width = 6;
        font.tile_height = 8;
        font.tile_count = 128;
        font.pens_per_colour = 256;
        font.row_pitch = 6;
        font.tile_pitch = 48;
        font.colour_code_count = 2;
        // Corner pixels take 128 to 255 and the others 0 to 127, so a low byte of 128 or more is
        // found once in each cell, at its top left.
        for (int c = 0; c < 128; c++)
            for (int p = 0; p < 48; p++) pixels.push_back(uint8_t(p == 0 ? 128 + c : c));
        for (int colour = 0; colour < 2; colour++)
            for (int v = 0; v < 256; v++) pens.push_back(uint16_t(colour * INVERSE + v));
        // The pointers are taken once both vectors are full, since push_back may move their
        // storage. Nothing may grow them afterwards.
        font.pixels = pixels.data();
        font.colour_lookup = pens.data();
        machine_state = MachineState{};
        machine_state.screen = &screen.bitmap;
        machine_state.ui_font = &font;
        machine_state.ui_cell_width = 6;
        machine_state.ui_cell_height = 8;
        machine_state.ui_left = LEFT;
        machine_state.ui_top = TOP;
        machine_state.ui_width = 120;
        machine_state.ui_height = 100;
    }
    // The global state points at the screen and font inside this fixture, so it is cleared before
    // they are destroyed.
    void TearDown() override { machine_state = MachineState{}; }

    // Pixel at a point relative to the interface area.
    uint16_t at(int x, int y) { return screen.at(LEFT + x, TOP + y); }
    // Every run of adjacent cells, top to bottom, left to right, relative to the area.
    std::vector<Text> texts() {
        std::vector<Text> found;
        for (int y = 0; y < screen.bitmap.height; y++)
            for (int x = 0; x < screen.bitmap.width; x++) {
                const uint16_t v = screen.at(x, y);
                // EMPTY has to be tested by itself: its low byte is 255 and would otherwise read
                // as character 127. Box and bar pixels drop out by being below 128.
                if (v == EMPTY || (v & 0xff) < 128) continue;
                const char c = char((v & 0xff) - 128);
                const int colour = v & INVERSE ? 1 : 0;
                Text *last = found.empty() ? nullptr : &found.back();
                const int rx = x - LEFT, ry = y - TOP;
                // A cell joins the last run only if it has the same row and colour and starts
                // exactly where the run ends: after "A" at x 10 the next must be at 16. A gap of
                // one pixel or a change of colour starts a new run.
                if (last && last->y == ry && last->colour == colour &&
                    last->x + 6 * int(last->text.size()) == rx)
                    last->text += c;
                else
                    found.push_back({std::string(1, c), colour, rx, ry});
            }
        return found;
    }
    // Looks at the whole white frame but at only two black pixels, the inner top left and bottom
    // right corners, so that text inside the box doesn't disturb the check.
    bool box_at(int x, int y, int w, int h) {
        for (int i = 0; i < w; i++)
            if (at(x + i, y) != WHITE || at(x + i, y + h - 1) != WHITE) return false;
        for (int j = 0; j < h; j++)
            if (at(x, y + j) != WHITE || at(x + w - 1, y + j) != WHITE) return false;
        return at(x + 1, y + 1) == BLACK && at(x + w - 2, y + h - 2) == BLACK;
    }
};

TEST_F(UiDrawing, CharsAreDrawnInNormalColourOneCellApart) {
    const char *t = "AB!";
    // The end pointer is exclusive: t + 2 leaves the '!' undrawn.
    draw_ui_chars(t, t + 2, 10, 3);
    EXPECT_EQ(texts(), (std::vector<Text>{{"AB", 0, 10, 3}}));
    EXPECT_EQ(machine_state.screen_rotation, 0u);
}

TEST_F(UiDrawing, ElementsWrapWholeWordsAtTheirOwnX) {
    machine_state.ui_width = 60;  // ten cells
    const TextElement list[] = {{"AAAA BBBB CC", 0, 0, 0}, {" X\nYY", 1, 12, 40}, {nullptr, 0, 0, 0}};
    // Lines are 9 pixels apart, the cell's 8 and one more, hence y 9 and 49. A wrapped line
    // returns to its element's own x, and the null text ends the list.
    draw_text_elements(list);
    EXPECT_EQ(texts(), (std::vector<Text>{{"AAAA BBBB", 0, 0, 0},  // a word ending on the edge still fits
                                          {"CC", 0, 0, 9},
                                          {" X", 1, 12, 40},  // a space at the start is drawn
                                          {"YY", 1, 12, 49}}));
}

TEST_F(UiDrawing, WrappedLinesAreMeasuredWithoutSplittingShortWords) {
    struct Case {
        const char *text;
        int max;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 8, {"one two", "three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},  // a long word is cut into whole lines
        {"ab\ncd", 8, {"ab", "cd"}},
        {"abcd efgh", 4, {"abcd", "efgh"}},      // the space after a full line is skipped
        {"ab abcdefgh", 4, {"ab", "abcd", "efgh"}},
        {"", 4, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        const char *end = c.text + std::strlen(c.text);
        // Each call moves the cursor past the line and the space or newline that ended it, while
        // the returned length leaves that character out. The limit of ten lines ends the loop if
        // the cursor should ever stand still.
        for (const char *cursor = c.text; cursor < end && lines.size() < 10;) {
            const char *start = cursor;
            int n = measure_wrapped_line(&cursor, end, c.max);
            lines.emplace_back(start, size_t(n));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(UiDrawing, BoxIsFramedWhiteAndFilledBlackWithinTheArea) {
    // A negative x is moved to the area's edge with the width kept: the box covers x 0 to 19, so x
    // 20 is untouched.
    draw_ui_box(-5, 10, 20, 6);
    EXPECT_TRUE(box_at(0, 10, 20, 6));
    EXPECT_EQ(at(20, 10), EMPTY);
    EXPECT_EQ(at(0, 16), EMPTY);
    draw_ui_box(0, 0, 500, 500);  // cut to the area
    EXPECT_TRUE(box_at(0, 0, 120, 100));
    EXPECT_EQ(screen.at(LEFT + 120, TOP), EMPTY);
}

TEST_F(UiDrawing, SliderBarFillsToItsValueWithTicksAtTheDefault) {
    struct Case {
        int value, filled;
    } cases[] = {{0, 1}, {50, 21}, {100, 41}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        screen.pixels.assign(screen.pixels.size(), EMPTY);
        draw_slider_bar(0, 0, 41, 16, c.value, 50);  // ticks 2 high at x 20
        for (int y = 2; y <= 13; y++) {
            EXPECT_EQ(at(c.filled - 1, y), WHITE) << y;
            // Right of the filled part only the outline's rows 2 and 13 are white. At 100 this
            // column is x 41, already outside the bar.
            EXPECT_EQ(at(c.filled, y), (y == 2 || y == 13) && c.filled < 41 ? WHITE : EMPTY) << y;
        }
        EXPECT_EQ(at(40, 2), WHITE);
        EXPECT_EQ(at(40, 13), WHITE);
        for (int y : {0, 1, 14, 15}) {
            EXPECT_EQ(at(20, y), WHITE) << y;
            EXPECT_EQ(at(19, y), c.filled > 19 && y > 1 && y < 14 ? WHITE : EMPTY) << y;
        }
    }
}

TEST_F(UiDrawing, LinesFollowTheInterfaceOrientation) {
    struct Case {
        uint32_t rotation;
        int first_x, first_y, step_x, step_y;
    } cases[] = {
        {0, 3, 5, 1, 0},
        {ORIENT_FLIP_X, 124, 5, -1, 0},
        {ORIENT_FLIP_Y, 3, 98, 1, 0},
        {ORIENT_SWAP_XY, 5, 3, 0, 1},
        {ORIENT_SWAP_XY | ORIENT_FLIP_X, 122, 3, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rotation);
        screen.pixels.assign(screen.pixels.size(), EMPTY);
        machine_state.ui_rotation = c.rotation;
        draw_ui_hline(3, 4, 5, 7);
        int n = 0;
        // Counting over the whole bitmap shows that no pixel was drawn besides the four checked
        // next.
        for (uint16_t v : screen.all()) n += v == 7;
        EXPECT_EQ(n, 4);
        for (int i = 0; i < 4; i++) EXPECT_EQ(screen.at(c.first_x + i * c.step_x, c.first_y + i * c.step_y), 7) << i;
    }
}

TEST_F(UiDrawing, AreaFollowsTheVisibleRectangleInInterfaceOrientation) {
    MachineSetup setup{};
    setup.bitmap_width = 320;
    setup.bitmap_height = 224;
    machine_state.setup = &setup;
    struct Case {
        uint32_t video_flags, screen_rotation, ui_rotation;
        int left, top, width, height;
    } cases[] = {
        {0, 0, 0, 10, 0, 302, 222},
        {0, 0, ORIENT_FLIP_X, 8, 0, 302, 222},
        {0, 0, ORIENT_FLIP_X | ORIENT_FLIP_Y, 8, 2, 302, 222},
        {0, 0, ORIENT_SWAP_XY | ORIENT_FLIP_X, 0, 8, 222, 302},
        {0, ORIENT_SWAP_XY, ORIENT_FLIP_Y, 10, 98, 302, 222},  // flipped within the swapped bitmap
        {VIDEO_VECTOR, 0, ORIENT_SWAP_XY | ORIENT_FLIP_X, 0, 10, 222, 302},  // only exchanged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(&c - cases);
        setup.video_flags = c.video_flags;
        machine_state.screen_rotation = c.screen_rotation;
        machine_state.ui_rotation = c.ui_rotation;
        fit_ui_to_visible_area(10, 0, 311, 221);
        EXPECT_EQ(machine_state.ui_left, c.left);
        EXPECT_EQ(machine_state.ui_top, c.top);
        EXPECT_EQ(machine_state.ui_width, c.width);
        EXPECT_EQ(machine_state.ui_height, c.height);
    }
}

TEST_F(UiDrawing, TextWindowWrapsInsideItsBox) {
    const char *t = "abc defgh";
    draw_text_window(t, t + std::strlen(t), 4, 10, 20, 40, 40);
    EXPECT_TRUE(box_at(10, 20, 40, 40));
    EXPECT_EQ(texts(), (std::vector<Text>{{"abc", 0, 13, 24}, {"defg", 0, 13, 36}, {"h", 0, 13, 48}}));
}

TEST_F(UiDrawing, MenuScrollsAroundTheSelectedRow) {
    // 100 / 12 - 1 = 7 rows of the 10 items, 12 pixels apart.
    const char *items[] = {"I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", nullptr};
    struct Case {
        int selected, first;
        bool up, down;
    } cases[] = {{0, 0, false, true}, {5, 2, true, true}, {9, 3, true, false}};
    const int boxtop = (100 - 22 * 4) / 2;  // (3 x 7 + 1) x 8 / 2 = 88
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        screen.pixels.assign(screen.pixels.size(), EMPTY);
        draw_menu(items, nullptr, nullptr, c.selected, 0);
        EXPECT_TRUE(box_at(45, boxtop, 30, 88));  // 5 cells wide
        std::vector<Text> want;
        for (int i = 0; i < 7; i++) {
            const int y = boxtop + (3 * i + 1) * 4;
            // The selection is tested before the scroll signs because it may be on the first or
            // last row. Elsewhere a sign takes the place of that row's item, centred as a single
            // character: (120 - 6) / 2 = 57.
            if (i == c.selected - c.first)  // the selection signs touch the centred text
                want.push_back({"\x1aI" + std::to_string(c.selected) + "\x1b", 0, 48, y});
            else if (i == 0 && c.up)
                want.push_back({"\x18", 0, 57, y});
            else if (i == 6 && c.down)
                want.push_back({"\x19", 0, 57, y});
            else
                want.push_back({"I" + std::to_string(c.first + i), 0, 54, y});
        }
        EXPECT_EQ(texts(), want);
    }
}

TEST_F(UiDrawing, MenuValuesShowArrowsAndLongValuesInAWindow) {
    const char *items[] = {"Vol", "Name", nullptr};
    const char *values[] = {"50", "a very long value here", nullptr};
    const char inverse[] = {1, 0};
    // maxlen: "Vol" 3+3+2+2 = 10; "Name" 3+4+2+22 = 31 too wide for 20 cells.
    draw_menu(items, values, inverse, 0, 3);
    const int boxtop = (100 - 28) / 2, y0 = boxtop + 4, y1 = boxtop + 16;
    EXPECT_TRUE(box_at(30, boxtop, 60, 28));
    EXPECT_EQ(texts(), (std::vector<Text>{{"\x1aVol", 0, 33, y0},
                                          {"\x11", 0, 62, y0},
                                          {"50", 1, 69, y0},
                                          {"\x10", 0, 81, y0},
                                          {"Name...", 0, 39, y1}}));

    screen.pixels.assign(screen.pixels.size(), EMPTY);
    draw_menu(items, values, nullptr, 1, 0);
    // The whole value wrapped at 18: "a very long value" and "here" below the row.
    const int wy = boxtop + 3 * 2 * 4, ww = 18 * 6;
    EXPECT_TRUE(box_at(120 - ww, wy, ww, 12 + 16));
    // Texts come back from top to bottom and the window's lines are the lowest on the screen, so
    // they are the last two.
    std::vector<Text> t = texts();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2], (Text{"a very long value", 0, 120 - ww + 3, wy + 4}));
    EXPECT_EQ(t.back(), (Text{"here", 0, 120 - ww + 3, wy + 16}));
}

TEST_F(UiDrawing, MessageWindowWrapsAtTheLastSpaceAndCentresTabbedLines) {
    machine_state.ui_width = 60;  // ten cells: lines of nine
    show_message_window("one two three\nabcdefghijkl\n\tmid\nend");
    // lines: "one two", "three", "abcdefghi", "jkl", "mid", "end"; longest 9
    const int height = (3 * 6 + 1) * 4, y = (100 - height) / 2;
    EXPECT_TRUE(box_at(0, y, 60, height));
    // The tab counts as a cell when its line is centred: "mid" is placed as four characters, at
    // (60 - 24) / 2 = 18.
    std::vector<Text> want = {{"one two", 0, 3, y + 4},  {"three", 0, 3, y + 16},
                              {"abcdefghi", 0, 3, y + 28}, {"jkl", 0, 3, y + 40},
                              {"mid", 0, (60 - 4 * 6) / 2, y + 52}, {"end", 0, 3, y + 64}};
    EXPECT_EQ(texts(), want);
}

TEST_F(UiDrawing, PopupLastsTwoSecondsOfFramesAndKeepsEightyCharacters) {
    MachineSetup setup{};
    setup.frame_rate = 59.1854f;
    machine_state.setup = &setup;
    show_popup_message("pen %d", 7);
    EXPECT_STREQ(popup_text, "pen 7");
    // Two seconds at 59.1854 frames are 118.37, cut to whole frames.
    EXPECT_EQ(popup_frames_left, 118);
    setup.frame_rate = 60.0f;
    show_popup_message("%s", std::string(100, 'x').c_str());
    EXPECT_EQ(std::string(popup_text), std::string(80, 'x'));
    EXPECT_EQ(popup_frames_left, 120);
}

TEST_F(UiDrawing, PopupIsALineAtTheBottomOrAWindowWhenTooWide) {
    draw_popup_message("Hi there");  // 8 cells in a box of 10
    // The line's box is two cells wider and one cell higher than its text, and ends 8 pixels above
    // the bottom of the area: 76 + 16 = 92 of 100.
    EXPECT_TRUE(box_at(30, 76, 60, 16));
    EXPECT_EQ(texts(), (std::vector<Text>{{"Hi there", 0, 36, 80}}));

    screen.pixels.assign(screen.pixels.size(), EMPTY);
    draw_popup_message("twenty-one characters");  // wider than the 20 cells: wrapped in a window
    // The longest wrapped line has 10 characters, so the window is 11 cells wide, 66 pixels, and
    // centred at (120 - 66) / 2 = 27. Two lines make it (3 x 2 + 1) x 4 = 28 high.
    EXPECT_TRUE(box_at(27, 36, 66, 28));
    EXPECT_EQ(texts(), (std::vector<Text>{{"twenty-one", 0, 30, 40}, {"characters", 0, 30, 52}}));
}

}  // namespace
