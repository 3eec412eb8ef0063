// Drawing the in-game user interface: text, lines, boxes, slider bars, text windows,
// menus and message windows, in the interface's own area and orientation.
#include <cstdio>
#include <cstring>

#include "machine/driver.h"
#include "platform/display.h"
#include "video/tiles.h"
#include "ui/ui.h"

namespace {

// Lends the interface orientation to the general tile drawer for one call.
struct UiRotation {
    // Read before the constructor body replaces the rotation, so the destructor puts back the
    // caller's value, on early returns too.
    uint32_t saved = machine_state.screen_rotation;
    UiRotation() { machine_state.screen_rotation = machine_state.ui_rotation; }
    ~UiRotation() { machine_state.screen_rotation = saved; }
};

// Looks up a pen in the interface font's colours; the boxes use entry 0 as black and entry 1 as
// white. Without a font or a lookup table the pen is 0.
uint16_t font_pen(int entry) {
    const TileSet *font = machine_state.ui_font;
    return font && font->colour_lookup ? font->colour_lookup[entry] : 0;
}

// x and y are relative to the interface area; its corner is added here. The caller must hold a
// UiRotation, since the tile drawer works from screen_rotation.
void draw_glyph(unsigned char c, int colour, int x, int y) {
    draw_tile_from_set(machine_state.screen, machine_state.ui_font, c, unsigned(colour), 0, 0,
                       machine_state.ui_left + x, machine_state.ui_top + y, nullptr, TRANSPARENCY_NONE);
}

constexpr int MAX_ELEMENTS = 256;

// Collects the elements of one list renderer, always leaving room for the end.
struct ElementList {
    TextElement items[MAX_ELEMENTS];
    int count = 0;
    // Stores the pointer, not the text, so the string must live until draw(). Elements past 255
    // are dropped, which keeps the last slot for the end mark.
    void add(const char *text, int colour, int x, int y) {
        if (count < MAX_ELEMENTS - 1) items[count++] = {text, colour, x, y};
    }
    void draw() {
        items[count] = {nullptr, 0, 0, 0};
        draw_text_elements(items);
    }
};

const char glyph_increase[] = "\x10", glyph_decrease[] = "\x11", glyph_up[] = "\x18", glyph_down[] = "\x19",
           glyph_select_left[] = "\x1a", glyph_select_right[] = "\x1b";

}  // namespace

// Appends formatted text at *used and keeps the buffer terminated; text that does not fit is cut.
// *used never passes size - 1 if it starts within it.
void append_text_v(char *buffer, size_t size, size_t *used, const char *format, va_list args) {
    // size is tested for 0 first because size - 1 would wrap round to a huge number.
    if (size == 0 || *used >= size - 1) return;
    const int n = std::vsnprintf(buffer + *used, size - *used, format, args);
    // vsnprintf returns the length the full text would have had, so it is limited to the room
    // there was: with size 10 and 4 used, a 20 character text adds 5. A negative result, an error,
    // adds nothing.
    if (n > 0) *used += static_cast<size_t>(n) < size - 1 - *used ? static_cast<size_t>(n) : size - 1 - *used;
}

// Turns the visible rectangle, given in screen coordinates with inclusive limits, into the
// interface's own origin and size. It undoes the mapping of plot_ui_pixel, so the flips come
// before the swap here and after it there.
void fit_ui_to_visible_area(int min_x, int min_y, int max_x, int max_y) {
    MachineState &m = machine_state;
    const uint32_t ui = m.ui_rotation;
    auto swap = [](int &a, int &b) {
        int t = a;
        a = b;
        b = t;
    };
    if (m.setup && m.setup->video_flags == VIDEO_VECTOR) {
        if (ui & ORIENT_SWAP_XY) {
            swap(min_x, min_y);
            swap(max_x, max_y);
        }
    } else {
        int w = m.setup ? m.setup->bitmap_width : 0, h = m.setup ? m.setup->bitmap_height : 0;
        // The flips below mirror along the screen's axes, so the bitmap's size must be turned to
        // match them first.
        if (m.screen_rotation & ORIENT_SWAP_XY) swap(w, h);
        if (ui & ORIENT_FLIP_X) {
            // Mirroring exchanges the two limits: with w 256, columns 8 to 239 become 16 to 247.
            // Both are computed before either is stored, as each needs the old values.
            const int a = w - 1 - max_x, b = w - 1 - min_x;
            min_x = a;
            max_x = b;
        }
        if (ui & ORIENT_FLIP_Y) {
            const int a = h - 1 - max_y, b = h - 1 - min_y;
            min_y = a;
            max_y = b;
        }
        if (ui & ORIENT_SWAP_XY) {
            swap(min_x, min_y);
            swap(max_x, max_y);
        }
    }
    m.ui_left = min_x;
    m.ui_top = min_y;
    m.ui_width = max_x - min_x + 1;
    m.ui_height = max_y - min_y + 1;
}

// Draws the range on one line, without wrapping or handling line feeds. The end is given by
// pointer, so a piece of a longer string can be drawn in place.
void draw_ui_chars(const char *text, const char *end, int x, int y) {
    UiRotation rotation;
    for (; text < end; text++, x += machine_state.ui_cell_width) draw_glyph(static_cast<unsigned char>(*text), 0, x, y);
}

// Draws elements until one with a null text; a null list draws nothing. Wrapped lines and lines
// after a feed start again at the element's own x.
void draw_text_elements(const TextElement *list) {
    UiRotation rotation;
    const int cw = machine_state.ui_cell_width, line = machine_state.ui_cell_height + 1;
    for (; list && list->text; list++) {
        int cx = list->x, cy = list->y;
        for (const char *p = list->text; *p; p++) {
            if (*p == '\n') {
                cx = list->x;
                cy += line;
                continue;
            }
            // At a space the next word is measured ahead. With cells of 8 and a width of 288, a
            // space at 240 followed by 6 letters would end at 296, so the space becomes a line
            // break; 5 letters end at 288 and stay. A space at the start of a line is exempt,
            // since breaking there would gain no room.
            if (*p == ' ' && cx != list->x) {
                int word = 0;
                for (const char *q = p + 1; *q && *q != ' ' && *q != '\n'; q++) word += cw;
                if (cx + cw + word > machine_state.ui_width) {
                    cx = list->x;
                    cy += line;
                    continue;
                }
            }
            draw_glyph(static_cast<unsigned char>(*p), list->colour, cx, cy);
            cx += cw;
        }
    }
}

// Takes interface coordinates with the area's corner already added, and turns them into a bitmap
// column and row. Points outside the bitmap are dropped, so the line and box drawers need no
// clipping of their own.
void plot_ui_pixel(int x, int y, uint16_t pen) {
    ScreenBitmap *bitmap = machine_state.screen;
    if (!bitmap) return;
    const uint32_t r = machine_state.ui_rotation;
    int column = x, row = y;
    // The swap must come first because the flips mirror bitmap columns and rows. With swap and a
    // flip in x on a bitmap 288 wide, the point (10, 5) becomes column 287 - 5 = 282 in row 10.
    if (r & ORIENT_SWAP_XY) {
        column = y;
        row = x;
    }
    if (r & ORIENT_FLIP_X) column = bitmap->width - 1 - column;
    if (r & ORIENT_FLIP_Y) row = bitmap->height - 1 - row;
    if (column < 0 || row < 0 || column >= bitmap->width || row >= bitmap->height) return;
    static_cast<uint16_t *>(bitmap->rows[row])[column] = pen;
}

void draw_ui_hline(int x, int length, int y, uint16_t pen) {
    for (int i = 0; i < length; i++) plot_ui_pixel(x + i, y, pen);
}

void draw_ui_vline(int x, int y, int length, uint16_t pen) {
    for (int i = 0; i < length; i++) plot_ui_pixel(x, y + i, pen);
}

// Clamps a box as the box and the slider bar do; gives its absolute corner.
static void place_box(int &x, int &y, int &width, int &height) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (width > machine_state.ui_width) width = machine_state.ui_width;
    if (height > machine_state.ui_height) height = machine_state.ui_height;
    // Added last, because the limits above are relative to the area.
    x += machine_state.ui_left;
    y += machine_state.ui_top;
}

// Draws a white outline and fills the inside black, wiping what was there, so a box has to be
// drawn before its text.
void draw_ui_box(int x, int y, int width, int height) {
    place_box(x, y, width, height);
    const uint16_t white = font_pen(1), black = font_pen(0);
    draw_ui_hline(x, width, y, white);
    draw_ui_hline(x, width, y + height - 1, white);
    draw_ui_vline(x, y, height, white);
    draw_ui_vline(x + width - 1, y, height, white);
    for (int row = y + 1; row <= y + height - 2; row++) draw_ui_hline(x + 1, width - 2, row, black);
}

// value and default_value are percentages of the width. It clears no background, so
// draw_slider_box draws a box first.
void draw_slider_bar(int x, int y, int width, int height, int value, int default_value) {
    place_box(x, y, width, height);
    const uint16_t white = font_pen(1);
    // An eighth of the height is kept above and below the bar for the ticks that mark the default
    // value.
    const int t = height / 8;
    const int mark = x + (width - 1) * default_value / 100;
    draw_ui_vline(mark, y, t, white);
    draw_ui_hline(x, width, y + t, white);
    // The + 1 leaves one column filled at value 0; with a width of 101, value 75 fills 76 pixels.
    for (int row = y + t; row <= y + height - t - 1; row++) draw_ui_hline(x, (width - 1) * value / 100 + 1, row, white);
    draw_ui_hline(x, width, y + height - t - 1, white);
    draw_ui_vline(mark, y + height - t, t, white);
}

// Returns how many characters belong on the next line and moves *cursor to the start of the line
// after it. The text ends at end or at a terminator, whichever comes first. Callers stop when the
// cursor has not moved.
int measure_wrapped_line(const char **cursor, const char *end, int max_chars) {
    const char *p = *cursor;
    int count = 0;
    auto at_end = [&](const char *q) { return q >= end || *q == '\0'; };
    while (count < max_chars) {
        if (at_end(p)) {
            *cursor = p;
            return count;
        }
        if (*p == '\n') {
            *cursor = p + 1;
            return count;
        }
        if (*p == ' ') {
            const char *q = p + 1;
            while (!at_end(q) && *q != ' ' && *q != '\n') q++;
            const int length = int(q - p);
            // The space and its word are taken together or not at all. With max_chars 10, "hello
            // world" has 5 counted and 6 more to come, so it returns 5 and the cursor skips the
            // space to "world".
            if (count + length > max_chars) {
                if (count > 0) {
                    *cursor = p + 1;
                    return count;
                }
                *cursor = p + max_chars;
                // The line starts with a space and the word after it is too long for a whole line,
                // so it is cut at the limit.
                return max_chars;
            }
            count += length;
            p = q;
        } else {
            count++;
            p++;
        }
    }
    // A line filled exactly swallows the one space or line feed behind it. Otherwise the next line
    // would start with that blank, or a line feed would produce an extra empty line.
    if (!at_end(p) && (*p == ' ' || *p == '\n')) p++;
    *cursor = p;
    return count;
}

// Draws the box and the wrapped text half a cell inside it, with lines one and a half cells apart.
// The height is not checked against the text, so the caller must size the window beforehand, as
// draw_menu does.
void draw_text_window(const char *text, const char *end, int max_chars, int x, int y, int width, int height) {
    draw_ui_box(x, y, width, height);
    const int cw = machine_state.ui_cell_width, ch = machine_state.ui_cell_height;
    int line_y = y + ch / 2;
    const char *cursor = text;
    while (cursor < end && *cursor) {
        const char *start = cursor;
        const int n = measure_wrapped_line(&cursor, end, max_chars);
        if (cursor == start) break;  // no room for a single character
        draw_ui_chars(start, start + n, x + cw / 2, line_y);
        line_y += 3 * ch / 2;
    }
}

// Draws a centred menu around the selected item. items ends with a null pointer; subitems and
// inverse_flags may be null, and so may single subitems. Bits 1 and 2 of arrows show the decrease
// and increase arrows beside the selected value.
void draw_menu(const char *const *items, const char *const *subitems, const char *inverse_flags, int selected,
               int arrows) {
    const int cw = machine_state.ui_cell_width, ch = machine_state.ui_cell_height;
    const int uw = machine_state.ui_width, uh = machine_state.ui_height;
    if (cw <= 0 || ch <= 0 || !items) return;
    auto value_of = [&](int i) -> const char * { return subitems ? subitems[i] : nullptr; };

    const int widest = uw / cw;
    int maxlen = 0, count = 0;
    for (; items[count]; count++) {
        // Three cells go to the margins and selection marks, two more to the gap before a value.
        // An entry wider than the screen does not widen the menu; its value is shortened below
        // instead.
        int len = 3 + int(std::strlen(items[count]));
        if (const char *v = value_of(count)) len += 2 + int(std::strlen(v));
        if (len <= widest && len > maxlen) maxlen = len;
    }
    const int pitch = 3 * ch / 2;
    int visible = uh / pitch - 1, top = 0;
    if (visible > count) {
        visible = count;
    } else {
        // Keeps the selection in the middle, except near the ends. With 40 items and 17 rows, item
        // 20 gives top 12, while item 39 would give 31 and is held at 23.
        top = selected - visible / 2;
        if (top < 0) top = 0;
        if (top > count - visible) top = count - visible;
    }
    const int left = (uw - maxlen * cw) / 2;
    const int box_height = (3 * visible + 1) * ch / 2;
    const int boxtop = (uh - box_height) / 2;
    draw_ui_box(left, boxtop, maxlen * cw, box_height);

    ElementList list;
    bool shortened_selected = false;
    for (int i = 0; i < visible; i++) {
        const int item = top + i, y = boxtop + (3 * i + 1) * ch / 2;
        const char *value = value_of(item);
        // When items lie above or below the window, an arrow takes the place of the item in the
        // first or last row.
        if (i == 0 && item > 0) {
            list.add(glyph_up, 0, (uw - cw) / 2, y);
        } else if (i == visible - 1 && item < count - 1) {
            list.add(glyph_down, 0, (uw - cw) / 2, y);
        } else if (value) {
            list.add(items[item], 0, left + 3 * cw / 2, y);
            const char *shown = value;
            int n = int(std::strlen(value));
            // The 5 is the same 3 + 2 cells counted when the width was measured, so a value is
            // replaced exactly when its entry is wider than maxlen.
            if (n > maxlen - int(std::strlen(items[item])) - 5) {
                shown = "...";
                n = 3;
                if (item == selected) shortened_selected = true;
            }
            const int colour = inverse_flags && inverse_flags[item] ? 1 : 0;
            list.add(shown, colour, left + (maxlen - 1 - n) * cw - cw / 2, y);
        } else {
            list.add(items[item], 0, (uw - int(std::strlen(items[item])) * cw) / 2, y);
        }
    }

    const int row = selected - top;
    const int y = boxtop + (3 * row + 1) * ch / 2;
    // An out of range selection must not index subitems.
    const char *value = selected >= 0 && selected < count ? value_of(selected) : nullptr;
    const int right_x = left + (maxlen - 1) * cw - cw / 2;
    if (value && arrows) {
        const int whole = int(std::strlen(value));
        if (arrows & 1) list.add(glyph_decrease, 0, left + (maxlen - 2 - whole) * cw - cw / 2 - 1, y);
        if (arrows & 2) list.add(glyph_increase, 0, right_x, y);
    } else {
        list.add(glyph_select_right, 0, right_x, y);
    }
    list.add(glyph_select_left, 0, left + cw / 2, y);
    list.draw();

    // The selected value was cut to "...", so its full text goes into a window of its own. This
    // comes after list.draw() because the window lies over the menu.
    if (shortened_selected) {
        const int max_chars = widest - 2;
        const char *end = value + std::strlen(value);
        int lines = 0, longest = 0;
        // A measuring pass with the same function and limit that draw_text_window uses, so the
        // window fits the lines it will draw.
        for (const char *cursor = value; cursor < end;) {
            const char *start = cursor;
            const int n = measure_wrapped_line(&cursor, end, max_chars);
            if (cursor == start) break;
            lines++;
            if (n > longest) longest = n;
        }
        const int width = (longest + 1) * cw;
        // Three lines with cells of 8 need 24 + 16 = 40 pixels: one and a half cells from line to
        // line and two for the last with its margins.
        const int height = 3 * (lines - 1) * ch / 2 + 2 * ch;
        int wy = boxtop + 3 * (row + 1) * ch / 2;
        // The window hangs below the selected row; if it would pass the bottom of the area it is
        // placed above the row instead.
        if (wy + height > uh) wy = boxtop + 3 * row * ch / 2 - height;
        draw_text_window(value, end, max_chars, uw - width, wy, width, height);
    }
}

// Wraps the text into a centred box; a line starting with a tab is centred by itself. Text beyond
// the rows that fit on the screen is left out.
void show_message_window(const char *text) {
    const int cw = machine_state.ui_cell_width, ch = machine_state.ui_cell_height;
    if (cw <= 0 || ch <= 0 || !text) return;
    const int cols = machine_state.ui_width / cw;
    // The reverse of the box height below: a height of 224 with cells of 8 gives 18 rows, whose
    // box is 55 * 8 / 2 = 220 high.
    const int rows = (2 * machine_state.ui_height - ch) / (3 * ch);

    // The lines and list elements point into this buffer. It is static, so each call overwrites
    // the last message, which has been drawn by then.
    static char buffer[2048];
    struct Line {
        const char *text;
        int length;      // without the line feed
        bool line_feed;  // a line feed ends it
    };
    static Line lines[MAX_ELEMENTS - 1];
    int line_count = 0, longest = 0, used = 0;
    const char *s = text;
    // The second limit is the number of elements an ElementList can hold, so no stored line is
    // dropped when drawing.
    while (*s && line_count < rows && line_count < MAX_ELEMENTS - 1) {
        // Room for the longest line, its line feed and its end.
        if (used + cols + 1 > int(sizeof buffer)) break;
        char *out = buffer + used;
        const char *source = s;
        int n = 0;
        while (*s && *s != '\n') {
            // The limit is cols - 1 because the box is one cell wider than its longest line. A
            // line that is too long goes back to its last space, which is dropped, and reading
            // resumes after it; without a space the word is cut here.
            if (n >= cols - 1) {
                int space = n - 1;
                while (space >= 0 && out[space] != ' ') space--;
                if (space >= 0) {
                    n = space;
                    s = source + space + 1;
                }
                break;
            }
            out[n++] = *s++;
        }
        const bool line_feed = *s == '\n';
        if (line_feed) {
            out[n] = '\n';
            s++;
        }
        out[n + (line_feed ? 1 : 0)] = '\0';
        lines[line_count++] = {out, n, line_feed};
        if (n > longest) longest = n;
        // Each line keeps its own terminated piece of the buffer; the 2 leaves room for the line
        // feed and the terminator.
        used += n + 2;
        if (n == 0 && !line_feed) break;  // a line with no room for a character
    }

    const int width = (longest + 1) * cw;
    int x = (machine_state.ui_width - width) / 2;
    if (x < 0) x = 0;
    const int height = (3 * line_count + 1) * ch / 2;
    const int y = (machine_state.ui_height - height) / 2;
    draw_ui_box(x, y, width, height);

    ElementList list;
    for (int k = 0; k < line_count; k++) {
        const Line &l = lines[k];
        const int ly = y + (3 * k + 1) * ch / 2;
        if (l.text[0] == '\t') {
            // The tab is taken off the width and a line feed counts as one cell, so "\tABC" with a
            // line feed is centred as 4 cells.
            const int n = l.length - 1 + (l.line_feed ? 1 : 0);
            list.add(l.text + 1, 0, (machine_state.ui_width - n * cw) / 2, ly);
        } else {
            list.add(l.text, 0, x + cw / 2, ly);
        }
    }
    list.draw();
}
