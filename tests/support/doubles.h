// Controls and call record of the test doubles.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct DoubleControls {
    // framework services
    bool font_fails = false;           // the lifecycle tests' font double fails
    int ym2610_start_result = 0;  // what the YM2610's start returns
    bool ym2610_stream = false;   // its start makes a two-channel stream that notes each update
    int legal_notice_result = 0;
    int start_notices_result = 0;
    int (*frame_ui)() = nullptr;       // gives run_frame_ui's result; null: 1 (quit at the first frame)
    // platform services
    bool screen_fails = false;
    bool lay_out_ui = false;           // screen_setup gives the interface the visible area, as the display's does
    bool pens_fail = false;            // prepare_pens runs out of memory
    bool nvram_exists = false;
    bool nvram_create_fails = false;
    std::map<std::string, std::string> input_files;  // input settings files by name ("default", the game's)
    bool input_create_fails = false;
    int platform_display_mode = 2;
    bool note_key_queries = false;  // is_key_held notes "is_key_held <code>"
    int (*key_held)(int code) = nullptr;  // gives is_key_held's result; null: nothing is held
    std::function<void()> frame_tick;     // runs at every platform_frame_tick (a frame is shown)
    // board services
    std::set<int> card_files;  // the memory card files that exist, by number
};

extern DoubleControls doubles;
extern std::vector<std::string> double_calls;

void reset_doubles();
void note_call(const std::string &name);
// The index of the first call with this name, or -1.
int call_index(const std::string &name);
int call_count(const std::string &name);
