// The real emulator run headless on the synthetic set with input that runs out: where
// it waits for a person (a notice, the pause, a menu of the pause, the graphics viewer)
// it ends with exit 3 and says so, soon after its input ran out; a game that runs with
// nobody playing keeps running until it is closed.
#include <gtest/gtest.h>

#include <string>

#include "support/synthetic_run.h"

namespace {

constexpr int RUN_ENDED = 1;  // the entry's result after a run, a close's too
constexpr int NO_MORE_INPUT = 3;
const char waits_message[] = "no more input: the program waits for a person\n";

// The interface's key functions on keys of their own (virtual keys of the device).
const char interface_keys[] =
    "[Input]\n"
    "KeyFunctionCode12=9\n"     // ZOLT Menu
    "KeyFunctionCode18=80\n"    // Pause
    "KeyFunctionCode20=115\n";  // Show Gfx

// The legal notice's answer alone: down and up (UI Left, UI Right).
const char legal_notice_answer[] = "20 keydown 0x28\n40 keyup 0x28\n60 keydown 0x26\n80 keyup 0x26\n";

// A run of a folder of its own, with those keys and the sound captured.
SyntheticRun run_with_interface_keys(SyntheticRunOptions options) {
    SyntheticFolder folder;
    folder.put("config/joyjoy.torvelcfg", interface_keys);
    options.env.push_back({"HANDHELD_WAV", folder.path() + "/out.wav"});
    return folder.run(options);
}

// Frames shown, from the sound they handed to the device (11,025 Hz mono 16-bit).
double frames_shown(const SyntheticRun &run) {
    auto wav = run.written.find("out.wav");
    if (wav == run.written.end() || wav->second.size() < 44) return 0;
    return (double(wav->second.size()) - 44) / 2 / (11025.0 / 60);
}

TEST(RunWait, InputRunOutWhereTheProgramWaitsEndsWithExit3) {
    struct Row {
        const char *where;
        bool no_script;
        bool answer_notices;
        const char *script;
        int last_ms;  // of the script, after the notices when they are answered
    } rows[] = {
        {"the legal notice, no script", true, false, "", 0},
        {"the game information screen", false, false, legal_notice_answer, 80},
        {"the pause", false, true, "500 keydown 80\n520 keyup 80\n", NOTICE_MS + 520},
        {"the menu of the pause", false, true, "500 keydown 80\n520 keyup 80\n600 keydown 9\n620 keyup 9\n",
         NOTICE_MS + 620},
        {"the graphics viewer", false, true, "500 keydown 115\n520 keyup 115\n", NOTICE_MS + 520},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.where);
        SyntheticRunOptions options;
        options.answer_notices = r.answer_notices;
        options.script = r.script;
        options.seconds = 10;
        if (r.no_script) options.env = {{"HANDHELD_SCRIPT", ""}};
        SyntheticRun run = run_with_interface_keys(options);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, NO_MORE_INPUT);
        EXPECT_EQ(run.stderr_text, waits_message);
        // Once the game runs, every frame shown, paused or not, hands the device a frame of
        // sound: the wait ended within seconds of the clock after the input ran out.
        EXPECT_LT(frames_shown(run), (r.last_ms / 1000.0 + 3) * 60);
    }
}

// No wait: the machine runs, with the menu open or not, until the script's close or a
// signal (the time limit's SIGTERM) closes it.
TEST(RunWait, GameRunningWithNobodyPlayingRunsUntilClosed) {
    struct Row {
        const char *what;
        const char *script;
        int seconds;  // real time, then SIGTERM
        bool by_signal;
        double at_least_frames;
    } rows[] = {
        {"closed by its script 30 s on", "30000 close\n", 120, false, 29.5 * 60},
        {"the script spent as the notices are left", "", 3, true, 10 * 60},
        {"the menu open, the script spent", "500 keydown 9\n520 keyup 9\n", 3, true, 10 * 60},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SyntheticRunOptions options;
        options.script = r.script;
        options.seconds = r.seconds;
        SyntheticRun run = run_with_interface_keys(options);
        EXPECT_EQ(run.timed_out, r.by_signal);
        EXPECT_EQ(run.exit_code, RUN_ENDED) << run.stderr_text;
        EXPECT_EQ(run.stderr_text, "");
        EXPECT_NE(run.written.find("nvram/joyjoy.nv"), run.written.end());
        EXPECT_GT(frames_shown(run), r.at_least_frames);
    }
}

}  // namespace
