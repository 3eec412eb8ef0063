// ui/: the in-game interface: drawing and text, the font, popups, menus, sliders, the graphics viewer.
// A menu or page takes its state and returns the next one: 0 back (or closed), -1 close the
// whole menu, otherwise the selected row + 1.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// --- uiframe.cpp: the per-frame step, pause ---------------------------------------------------

int run_frame_ui();  // 1: the user asked to quit
extern int menu_state;          // 0 no menu; -1 open the main menu where it was left
extern int slider_state;        // 0 no slider; -1 the slider last shown; else its index + 1
extern int pause_step_pending;  // 1: the pause was left with shift held, for one frame
// 1 from the pause's start to its end (a stepped frame included): the sound stays silent.
int paused_silent();

// --- uipopup.cpp ----------------------------------------------------------------------------

// Shows a short printf-style message over the picture for a while (two seconds of frames).
void show_popup_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Draws the popup once: a one-line box at the bottom, or a message window when too wide.
void draw_popup_message(const char *text);
extern char popup_text[81];
extern int popup_frames_left;  // frames the popup is still shown

// --- uimenu.cpp: the main menu and its lists ---------------------------------------------------

void build_main_menu();
int main_menu(int state);
int dip_switch_menu(int state);
int default_keys_menu(int state);
int game_keys_menu(int state);
int analog_settings_menu(int state);
// Whether a field is offered (cheat fields only with the cheat option).
int input_field_visible(uint32_t kind);
// The menu keys of this frame, each function asked once: the four directions repeat
// (unit 8), the others count once per press.
struct MenuKeys {
    bool up, down, left, right, select, cancel, config;
};
MenuKeys read_menu_keys();
// The keys that leave a page (UI Select or UI Cancel back, Config Menu closes): 0, -1, or
// `state` to stay. Leaving asks for a screen wipe.
int page_leave_step(int state, const MenuKeys &keys);
// One step of a list of `count` rows whose last row returns: moves with UI Up and UI Down,
// leaves with UI Select on the last row, UI Cancel or Config Menu. The next state.
int list_menu_step(int row, int count, const MenuKeys &keys);
// The text that ends every page: a centred "Return to Main Menu" between the two arrows.
extern const char return_line[];
extern const char return_row_text[];  // "Return to Main Menu"

// --- uipages.cpp: the text pages ---------------------------------------------------------------

int bookkeeping_page(int state);
int game_info_page(int state);  // state 0: the start-up screen, until a key is pressed
int history_page(int state);
void start_history_page();  // a new run: no text held
// Shows the lines of a text from the line `*position` on, with arrows where lines are hidden.
void draw_scrolled_text(int *position, int cols, int rows, const char *text);

// --- uicard.cpp -----------------------------------------------------------------------------

int memory_card_menu(int state);
void start_memory_card_menu();  // a new run: card 000 offered, no message
// Whether the game runs on the Neo-Geo board: its parent or grandparent is the BIOS record.
int runs_on_neogeo_board();

// --- uinotice.cpp: the screens before the game runs ---------------------------------------------

int show_legal_notice();   // 0 accepted, 1 refused
int show_start_notices();  // 0 accepted, 1 refused

// --- uislider.cpp ---------------------------------------------------------------------------

void build_slider_list();
int slider_step(int state);
void volume_slider(int increment, int argument);
void channel_volume_slider(int increment, int channel);
void brightness_slider(int increment, int argument);
void gamma_slider(int increment, int argument);
void draw_slider_box(const char *caption, int value, int default_value);

// --- uigfx.cpp ------------------------------------------------------------------------------

void show_graphics_viewer();

// --- uitext.cpp: drawing -------------------------------------------------------------------

// Appends printf-style text at *used within size bytes; what does not fit is dropped.
void append_text_v(char *buffer, size_t size, size_t *used, const char *format, va_list args);
// A text built piece by piece in a fixed buffer.
template <size_t N>
struct TextBuffer {
    char text[N] = {};
    size_t used = 0;
    void add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        append_text_v(text, N, &used, format, args);
        va_end(args);
    }
};

// Makes the interface use this rectangle of the screen bitmap (inclusive).
void fit_ui_to_visible_area(int left, int top, int right, int bottom);
// Draws text (up to end) with the interface font at (x, y) from the interface origin.
void draw_ui_chars(const char *text, const char *end, int x, int y);

// One piece of text of a list; a null text ends the list.
struct TextElement {
    const char *text;
    int colour;  // 0 normal, 1 inverse
    int x, y;    // from the interface origin
};
// Draws the elements, wrapping at spaces where the next word would cross the right edge.
void draw_text_elements(const TextElement *list);
// One-pixel runs in absolute interface coordinates.
void draw_ui_hline(int x, int length, int y, uint16_t pen);
void draw_ui_vline(int x, int y, int length, uint16_t pen);
// One pixel in absolute interface coordinates; points outside the screen are dropped.
void plot_ui_pixel(int x, int y, uint16_t pen);
// A black box with a white frame.
void draw_ui_box(int x, int y, int width, int height);
// A bar filled to value percent with ticks at default_value percent.
void draw_slider_bar(int x, int y, int width, int height, int value, int default_value);
// Length of the next line of the text wrapped at max_chars; moves the cursor past it.
int measure_wrapped_line(const char **cursor, const char *end, int max_chars);
// A box with the text wrapped inside.
void draw_text_window(const char *text, const char *end, int max_chars, int x, int y, int width, int height);
// One frame of a menu. subitems and inverse_flags may be null; arrows: bit 0 the value can be
// decreased, bit 1 increased.
void draw_menu(const char *const *items, const char *const *subitems, const char *inverse_flags, int selected,
               int arrows);
// A centred box holding a text of several lines; a line starting with a tab is centred.
void show_message_window(const char *text);
