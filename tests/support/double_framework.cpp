// The framework's services that are not written yet.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "hiscore.h"
#include "support/doubles.h"
#include "ui.h"

int menu_state;
int slider_state;
int pause_step;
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
void show_popup_message(const char *format, ...) {
    char text[81];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    doubles.popup_text = text;
}
void fit_ui_to_visible_area(int left, int top, int right, int bottom) {
    doubles.ui_area = {left, top, right, bottom};
}
void draw_ui_chars(const char *text, const char *end, int x, int y) {
    doubles.ui_texts.push_back({std::string(text, end), x, y});
}

static bool score_list, scores_loaded;
void read_score_table(const char *) {
    note_call("read_score_table");
    score_list = doubles.score_table_present;
}
void arm_score_guards() {
    note_call("arm_score_guards");
    scores_loaded = false;
}
int score_guards_ready() { return doubles.score_guards_ready ? 1 : 0; }
void load_high_scores() {
    note_call("load_high_scores");
    scores_loaded = true;
}
void save_high_scores() { note_call("save_high_scores"); }
int high_scores_loaded() { return score_list && scores_loaded; }
int high_score_list_exists() { return score_list; }
void release_score_table() {
    note_call("release_score_table");
    score_list = scores_loaded = false;
}
