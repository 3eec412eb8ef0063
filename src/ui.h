// The in-game user interface: notices, menus, sliders and the per-frame step.
#pragma once

int show_legal_notice();   // 0 accepted, 1 refused
int show_start_notices();  // 0 accepted, 1 refused
void build_main_menu();
void build_slider_list();
int run_frame_ui();        // 1: the user asked to quit
// Shows a short printf-style message over the picture for a while.
void show_popup_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

extern int menu_state;
extern int slider_state;
extern int pause_step;
