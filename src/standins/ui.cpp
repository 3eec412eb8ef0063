// Until the in-game user interface exists: notices are accepted, nothing is shown.
#include "ui.h"

#include "driver.h"

int menu_state;
int slider_state;
int pause_step;

int show_legal_notice() { return 0; }
int show_start_notices() { return 0; }
void build_main_menu() {}
void build_slider_list() {}
int run_frame_ui() { return 0; }
void show_popup_message(const char *, ...) {}

void fit_ui_to_visible_area(int left, int top, int right, int bottom) {
    machine_state.ui_left = left;
    machine_state.ui_top = top;
    machine_state.ui_width = right - left + 1;
    machine_state.ui_height = bottom - top + 1;
}
void draw_ui_chars(const char *, const char *, int, int) {}
