// The menu's text pages: bookkeeping, game information (also the start-up screen) and the
// history texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "gamedata/datafile.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "ui/ui.h"

namespace {

// Builds the text pages shown by the menu, and the game information screen that also opens a run.
// The bookkeeping and information pages are rebuilt from machine state at each call, drawn in a
// message window and left through page_leave_step, whose result is the next page state. The
// history page instead loads and wraps its text once, keeps it in history_text between frames and
// scrolls it with draw_scrolled_text. That text is freed as soon as the page's state changes, and
// start_history_page drops a leftover one before the page is opened.
const char VERSION_TEXT[] = "0.5wip (Oct 15 2006)";

using PageText = TextBuffer<2048>;

// The remainder is padded with zeros so that it reads as decimals: 3579545 gives "3.579545 MHz"
// and 894886 gives "894.886 kHz". Without the padding 1005000 would read "1.5000".
void add_clock(PageText &page, const char *name, int clock) {
    if (clock < 1000000) page.add("%s %d.%03d kHz", name, clock / 1000, clock % 1000);
    else page.add("%s %d.%06d MHz", name, clock / 1000000, clock % 1000000);
}

// Appends the description that both forms of game_info_page share; the caller adds its own closing
// lines.
void build_game_info(PageText &page) {
    const GameEntry *game = machine_state.game;
    const MachineSetup *setup = machine_state.setup;
    page.add("%s\n%s %s\n\nCPU:\n", game->title, game->release_year, game->maker);
    // A kind of 0 ends the CPU list early, so used entries must stand together at the front.
    for (int i = 0; i < MAX_CPUS && setup->cpus[i].cpu_kind != 0; i++) {
        const CpuSetup &cpu = setup->cpus[i];
        const int index = cpu_core_index(cpu.cpu_kind);
        // The index is checked against the table before use, and a core that is absent or has no
        // describe function gives an empty name; the clock is still printed.
        const CpuCore *core = index >= 0 && index < CORE_COUNT ? cpu_core_table[index] : nullptr;
        const char *name = core && core->describe ? core->describe(nullptr, CPU_TEXT_NAME) : "";
        add_clock(page, name ? name : "", cpu.clock_hz);
        if (cpu.cpu_kind & CPU_AUDIO) page.add(" (sound)");
        page.add("\n");
    }
    page.add("\nSound%s:\n", setup->sound_flags & 1 ? " (stereo)" : "");
    // As with the CPUs, type 0 ends the list before MAX_SOUND_CHIPS is reached.
    for (int i = 0; i < MAX_SOUND_CHIPS && setup->sound_chips[i].chip_type != 0; i++) {
        const SoundChipSlot &slot = setup->sound_chips[i];
        const SoundChipDriver *driver =
            slot.chip_type >= 0 && slot.chip_type <= 1 ? &sound_chip_drivers[slot.chip_type] : nullptr;
        // Both driver functions are optional. Without count_chips no "2x" style prefix appears,
        // and without chip_clock the clock stays 0 and is left out below.
        const int n = driver && driver->count_chips ? driver->count_chips(&slot) : 0;
        if (n > 0) page.add("%dx", n);
        page.add("%s", driver ? driver->label : "");
        const int clock = driver && driver->chip_clock ? driver->chip_clock(&slot) : 0;
        if (clock >= 1000000) page.add(" %d.%06d MHz", clock / 1000000, clock % 1000000);
        else if (clock != 0) page.add(" %d.%03d kHz", clock / 1000, clock % 1000);
        page.add("\n");
    }
    if (setup->video_flags & VIDEO_VECTOR) {
        page.add("\nVector Game\n");
    } else {
        // The rectangle's limits are inclusive, hence the + 1: columns 0 to 255 are 256 pixels.
        const ClipRect &v = setup->visible_rect;
        page.add("\nScreen resolution:\n");
        page.add("%d x %d (%s) %f Hz\n", v.max_x - v.min_x + 1, v.max_y - v.min_y + 1,
                 game->game_flags & ORIENT_SWAP_XY ? "V" : "H", static_cast<double>(setup->frame_rate));
    }
}

// --- history -------------------------------------------------------------------------------------

const char history_missing[] = "\tHistory not available\n\n\t\x1a Return to Main Menu \x1b";
const char history_end[] = "\n\t\x1a Return to Main Menu \x1b\n";
char *history_text;  // held while the page is shown
// Index of the first history line shown, or 0 for the top. It goes from 0 straight to 2 and back,
// see history_page.
int history_position;

// The text wrapped to cols characters a line, with the page's return line after it. Lines
// break at their last space; a line without one is cut after cols characters.
char *wrap_history(const char *text, int cols) {
    // A negative width would turn into a huge number in the size_t comparison below, and no line
    // would ever be wrapped.
    if (cols < 1) cols = 1;
    const size_t length = std::strlen(text);
    // At most one added line feed per character, and the return line.
    char *out = static_cast<char *>(std::malloc(2 * length + sizeof history_end));
    if (!out) return nullptr;
    // n is the write position, line_start the output index where the current line begins, and
    // last_space the output index of that line's latest space, or -1.
    size_t n = 0, line_start = 0;
    long last_space = -1;
    for (const char *p = text; *p; p++) {
        const char c = *p;
        if (c == '\n') {
            out[n++] = c;
            line_start = n;
            last_space = -1;
            continue;
        }
        // The line is full and another character is waiting. With cols 5, "one two" reaches "one
        // t"; at the "w" the space at index 3 becomes a line feed and the new line already holds
        // "t".
        if (n - line_start == static_cast<size_t>(cols)) {
            // A space that falls just past a full line becomes the line feed itself, so the next
            // line does not start with a blank.
            if (c == ' ') {
                out[n++] = '\n';
                line_start = n;
                last_space = -1;
                continue;
            }
            if (last_space >= 0) {
                out[last_space] = '\n';
                line_start = static_cast<size_t>(last_space) + 1;
            } else {
                out[n++] = '\n';
                line_start = n;
            }
            // The part carried over follows the last space, so it holds no break point of its own.
            last_space = -1;
        }
        if (c == ' ') last_space = static_cast<long>(n);
        out[n++] = c;
    }
    // sizeof counts the terminator, so this copy also ends the string.
    std::memcpy(out + n, history_end, sizeof history_end);
    return out;
}

// Clearing the pointer makes a second call harmless and tells history_page to load the text again.
void release_history() {
    std::free(history_text);
    history_text = nullptr;
}

}  // namespace

void start_history_page() { release_history(); }

// Draws one frame of the counters; a coin counter still at 0 shows as "NA". The keys are read
// after drawing.
int bookkeeping_page(int state) {
    const InputPortState &s = input_port_state;
    PageText page;
    if (s.tickets_dispensed) page.add("Tickets dispensed: %d\n\n", s.tickets_dispensed);
    for (int c = 0; c < 4; c++) {
        page.add("Coin %c: ", 'A' + c);
        if (s.coin_counter[c] == 0) page.add("NA");
        else page.add("%d", s.coin_counter[c]);
        page.add("%s", s.coin_lockout[c] ? " (locked)\n" : "\n");
    }
    page.add("%s", return_line);
    show_message_window(page.text);
    return page_leave_step(state, read_menu_keys());
}

// State 0 is the start-up screen: it returns 1 while no key has come and 0 once one has, which is
// what the loop in show_start_notices tests. Other states are the menu page, left through
// page_leave_step.
int game_info_page(int state) {
    PageText page;
    build_game_info(page);
    if (state == 0) {
        page.add("\n\tTORVEL %s\n\tPress any key", VERSION_TEXT);
        // The box spans the whole interface area, so the start-up screen has no picture around its
        // text window.
        draw_ui_box(0, 0, machine_state.ui_width, machine_state.ui_height);
        show_message_window(page.text);
        if (poll_new_key_press() == SEQ_NONE) return 1;
        screen_wipe_requested = 1;
        return 0;
    }
    page.add("%s", return_line);
    show_message_window(page.text);
    return page_leave_step(state, read_menu_keys());
}

// Loads the text when none is held, draws it, then handles scrolling and leaving. A key therefore
// changes the position used by the next frame's drawing.
int history_page(int state) {
    const int cw = machine_state.ui_cell_width, ch = machine_state.ui_cell_height;
    const int cols = machine_state.ui_width / cw - 3;
    // Rows are one and a half cells high, plus half a cell for the box. With a height of 224 and
    // cells of 8, (448 - 8) / 24 gives 18 rows, of which 10 are used.
    const int rows = (2 * machine_state.ui_height - ch) / (3 * ch) - 8;
    if (!history_text) {
        char *buffer = static_cast<char *>(std::malloc(GAME_TEXT_SIZE));
        if (buffer && load_game_texts(machine_state.game, buffer) == 0) {
            // Ends the string at the buffer's last byte, so wrap_history's strlen stays inside it.
            buffer[GAME_TEXT_SIZE - 1] = '\0';
            history_text = wrap_history(buffer, cols);
            history_position = 0;
        }
        // The wrapped text is a separate allocation, so the raw buffer is freed on each path, a
        // failed load included.
        std::free(buffer);
    }
    if (!history_text) {
        show_message_window(history_missing);  // tried again at the next frame
    } else {
        draw_scrolled_text(&history_position, cols, rows, history_text);
        if (ui_function_repeating(IPT_UI_UP, 4) && history_position > 0)
            history_position = history_position == 2 ? 0 : history_position - 1;
        if (ui_function_repeating(IPT_UI_DOWN, 4)) history_position = history_position == 0 ? 2 : history_position + 1;
    }
    MenuKeys keys{};
    keys.select = ui_function_went_down(IPT_UI_SELECT) != 0;
    keys.cancel = ui_function_went_down(IPT_UI_CANCEL) != 0;
    keys.config = ui_function_went_down(IPT_UI_CONFIG_MENU) != 0;
    const int next = page_leave_step(state, keys);
    if (next != state) release_history();
    return next;
}

// Draws the lines from *position on in a centred box of the given rows, with arrows where text
// lies above or below. It corrects *position for the caller: a text that fits goes back to 0, and
// a position past the end is pulled back.
void draw_scrolled_text(int *position, int cols, int rows, const char *text) {
    const int cw = machine_state.ui_cell_width, ch = machine_state.ui_cell_height;
    const int uw = machine_state.ui_width;
    const int width = (cols + 1) * cw;
    int x = (uw - width) / 2;
    if (x < 0) x = 0;
    const int height = (3 * rows + 1) * ch / 2;
    const int y = (machine_state.ui_height - height) / 2;
    draw_ui_box(x, y, width, height);

    int n = 0;
    for (const char *p = text; *p; p++) n += *p == '\n';
    if (*position > 0) {
        if (n <= rows) {
            *position = 0;
        } else {
            rows--;  // the up arrow takes a row
            if (*position > n - rows) *position = n - rows;
        }
    }
    static const char up[] = "\x18", down[] = "\x19";
    std::vector<std::string> lines;
    std::vector<TextElement> elements;
    int k = 0;
    auto row_y = [&](int row) { return y + (3 * row + 1) * ch / 2; };
    if (*position > 0) elements.push_back({up, 0, (uw - cw) / 2, row_y(k++)});
    // If more lines remain than fit, the last row is kept for the down arrow.
    const int shown = n - *position > rows ? rows - 1 : rows;
    const char *p = text;
    for (int skipped = 0; skipped < *position && *p; p++) skipped += *p == '\n';
    // The elements keep pointers into these strings. Reserving up front stops the vector from
    // moving them while it grows, which could leave those pointers dangling.
    lines.reserve(static_cast<size_t>(shown > 0 ? shown : 0));
    for (int i = 0; i < shown && *p; i++) {
        const char *end = std::strchr(p, '\n');
        if (!end) end = p + std::strlen(p);
        lines.emplace_back(p, end);
        const std::string &line = lines.back();
        // A leading tab marks a centred line; the tab itself is not drawn or counted in the width.
        if (!line.empty() && line[0] == '\t') {
            const int m = static_cast<int>(line.size()) - 1;
            elements.push_back({line.c_str() + 1, 0, (uw - (m + 1) * cw) / 2, row_y(k++)});
        } else {
            elements.push_back({line.c_str(), 0, x + cw / 2, row_y(k++)});
        }
        p = *end ? end + 1 : end;
    }
    if (shown == rows - 1) elements.push_back({down, 0, (uw - cw) / 2, row_y(k)});
    // A null text ends the list for draw_text_elements.
    elements.push_back({nullptr, 0, 0, 0});
    draw_text_elements(elements.data());
}
