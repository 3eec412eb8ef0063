// Until the in-game user interface exists: notices are accepted, nothing is shown.
#include "ui/ui.h"

int menu_state;
int slider_state;
int pause_step;

int show_legal_notice() { return 0; }
int show_start_notices() { return 0; }
void build_main_menu() {}
void build_slider_list() {}
int run_frame_ui() { return 0; }
