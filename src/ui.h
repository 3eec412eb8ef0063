// The in-game user interface: notices, menus, sliders and the per-frame step.
#pragma once

int show_legal_notice();   // 0 accepted, 1 refused
int show_start_notices();  // 0 accepted, 1 refused
void build_main_menu();
void build_slider_list();
int run_frame_ui();        // 1: the user asked to quit
// Shows a short printf-style message over the picture for a while.
void show_popup_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Makes the interface use this rectangle of the screen bitmap (inclusive).
void fit_ui_to_visible_area(int left, int top, int right, int bottom);
// Draws text (up to end) with the interface font at (x, y) from the interface origin.
void draw_ui_chars(const char *text, const char *end, int x, int y);

extern int menu_state;
extern int slider_state;
extern int pause_step;
