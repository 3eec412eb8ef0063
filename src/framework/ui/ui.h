// ui/: the in-game interface: drawing and text, the font, popups, menus, sliders, the graphics viewer.
// The in-game user interface: notices, menus, sliders and the per-frame step.
#pragma once
#include <cstdint>

int show_legal_notice();   // 0 accepted, 1 refused
int show_start_notices();  // 0 accepted, 1 refused
void build_main_menu();
void build_slider_list();
int run_frame_ui();        // 1: the user asked to quit
// Shows a short printf-style message over the picture for a while (two seconds of frames).
void show_popup_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Draws the popup once: a one-line box at the bottom, or a message window when too wide.
void draw_popup_message(const char *text);
extern char popup_text[81];
extern int popup_frames_left;  // frames the popup is still shown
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

extern int menu_state;
extern int slider_state;
extern int pause_step;
