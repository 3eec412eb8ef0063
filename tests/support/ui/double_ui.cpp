// The in-game interface, as the machine's own tests need it: notices give the test's
// answers, the frame step gives what the test says (quit at the first frame by default).
// Linked as object files, so that these stand in front of the framework's own interface.
#include "support/doubles.h"
#include "ui/ui.h"

int menu_state;
int slider_state;
int pause_step_pending;
int show_legal_notice() {
    note_call("show_legal_notice");
    return doubles.legal_notice_result;
}
int show_start_notices() {
    note_call("show_start_notices");
    return doubles.start_notices_result;
}
void build_main_menu() { note_call("build_main_menu"); }
void build_slider_list() { note_call("build_slider_list"); }
int run_frame_ui() {
    note_call("run_frame_ui");
    return doubles.frame_ui ? doubles.frame_ui() : 1;
}
