// The framework's services that are not written yet.
#include <cstdlib>

#include "support/doubles.h"
#include "ui/ui.h"

int menu_state;
int slider_state;
int pause_step;
// Each notice is noted before its result is returned, so double_calls shows the order in which the
// two were asked for, whatever results the test set.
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
