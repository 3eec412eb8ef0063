// The run loop frame by frame: vblank slots, frame interrupts, the frame step,
// restarts, the watchdog and whole runs of a two-CPU machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "input/inptport.h"
#include "neogeo/ym2610.h"
#include "machine/osdepend.h"
#include "sound/sound.h"
#include "test_machine.h"

using namespace test_machine;

namespace {

std::vector<std::string> calls_among(std::initializer_list<const char *> names) {
    std::vector<std::string> out;
    for (const std::string &c : double_calls)
        for (const char *n : names)
            if (c == n) out.push_back(c);
    return out;
}

// The user interface double quits at frame `quit_at`; `each_frame` runs before that.
int frames, quit_at;
void (*each_frame)();
int frame_ui() {
    frames++;
    if (each_frame) each_frame();
    return frames >= quit_at ? 1 : 0;
}

class Frames : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        frames = 0;
        quit_at = 1;
        each_frame = nullptr;
        doubles.frame_ui = frame_ui;
    }
};

TEST_F(Frames, SlotsPerFrameIsTheLeastCommonMultipleOfTheInterruptCounts) {
    struct Row {
        int irqs0, irqs1, slots, per_irq0, per_irq1;
    } rows[] = {
        {1, 261, 261, 261, 1}, {2, 3, 6, 3, 2}, {4, 6, 12, 3, 2}, {0, 0, 1, -1, -1}, {0, 5, 5, -1, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.irqs0) + " and " + std::to_string(r.irqs1));
        setup.cpus[0].frame_irqs_per_frame = r.irqs0;
        setup.cpus[1].frame_irqs_per_frame = r.irqs1;
        bind();
        setup_frame_timing();
        EXPECT_EQ(vblank_slots_per_frame, r.slots);
        EXPECT_EQ(cpu_run_state[0].slots_per_irq, r.per_irq0);
        EXPECT_EQ(cpu_run_state[1].slots_per_irq, r.per_irq1);
        EXPECT_EQ(cpu_run_state[1].slot_countdown, r.per_irq1);
        EXPECT_EQ(vblank_slot_period, 1.0 / (float(r.slots) * 60.0f));
        EXPECT_EQ(cpu_run_state[1].irq_period, 1.0 / (std::max(r.irqs1, 1) * 60.0));
    }
    EXPECT_NEAR(scan_lines_per_second, 15360.0, 1e-6);
}

TEST_F(Frames, PeriodicRatesAreHertzOrNanoseconds) {
    struct Row {
        int rate;
        double period;
        bool timer;
    } rows[] = {{60, 1.0 / 60, true}, {50000, 50e-6, true}, {49999, 1.0 / 49999, true}, {0, 0, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.rate);
        setup.cpus[1].periodic_irq_rate = r.rate;
        bind();
        setup_frame_timing();
        EXPECT_EQ(cpu_run_state[1].periodic_period, r.period);
        ASSERT_EQ(cpu_run_state[1].periodic_timer != nullptr, r.timer);
        if (r.timer) {
            EXPECT_EQ(cpu_run_state[1].periodic_timer->due_time, r.period);
        }
    }
}

std::vector<double> irq_times, frame_times, stopwatch_starts;
int record_irq_time() {
    irq_times.push_back(current_time());
    return 0;
}

TEST_F(Frames, VblankSlotsStartOneSlotInOrAfterTheVblankTime) {
    // No vblank time: the first slot (and frame) comes one slot period after the start,
    // together with the slice timer and after it.
    setup.cpus[0].frame_irqs_per_frame = 1;
    bind();
    setup_frame_timing();
    EXPECT_EQ(vblank_slot_timer->due_time, 1.0 / 60.0f);
    EXPECT_EQ(active_timers, slice_timer);
    EXPECT_EQ(slice_timer->next, vblank_slot_timer);

    // 4 slots of 4167 us and a vblank of 10000 us: two slots without interrupts pass at once,
    // and the first interrupt comes 2500 us after the start.
    setup.cpus[0].frame_irqs_per_frame = 4;
    setup.cpus[0].frame_irq_source = record_irq_time;
    setup.vblank_time_us = 10000;
    irq_times.clear();
    frame_times.clear();
    stopwatch_starts.clear();
    bind();
    setup_frame_timing();
    EXPECT_TRUE(irq_times.empty());
    EXPECT_NEAR(vblank_slot_timer->due_time, 2.5e-3, 1e-9);
    EXPECT_NEAR(scan_lines_per_second, 224 / (1 / 60.0 - 10e-3), 1e-6);

    quit_at = 2;
    each_frame = [] {
        frame_times.push_back(current_time());
        stopwatch_starts.push_back(frame_stopwatch->set_time);
    };
    run();
    double slot = 1 / 240.0;
    std::vector<double> expected = {2.5e-3, 2.5e-3 + slot, 2.5e-3 + 2 * slot, 2.5e-3 + 3 * slot,
                                    2.5e-3 + 4 * slot, 2.5e-3 + 5 * slot};
    ASSERT_EQ(irq_times.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) EXPECT_NEAR(irq_times[i], expected[i], 1e-8) << i;
    ASSERT_EQ(frame_times.size(), 2u);
    EXPECT_NEAR(frame_times[0], expected[1], 1e-8);
    EXPECT_NEAR(frame_times[1], expected[5], 1e-8);
    // The end of vblank (which restarts the frame stopwatch) comes the vblank time after the frame step.
    EXPECT_NEAR(stopwatch_starts[1], expected[1] + 10e-3, 1e-8);
}

int raster_line() {
    note_call("irq " + std::to_string(cpu_run_state[0].frame_irqs_left) +
              (cpu_schedule[1].suspend_reasons ? " idle" : " awake"));
    return 1;
}

TEST_F(Frames, ANeoGeoLikeFrameRunsItsEventsInOrder) {
    setup.cpus[0].frame_irqs_per_frame = 261;
    setup.cpus[0].frame_irq_source = raster_line;
    setup.draw_frame = [](ScreenBitmap *, int) { note_call("draw_frame"); };
    setup.frame_end_hook = [] { note_call("frame_end_hook"); };
    // The audio CPU idles until the end of each slice.
    cores[1].during_slice = [](int) {
        change_cpu_suspend(1, 1, SUSPEND_TRIGGER);
        cpu_schedule[1].awaited_trigger = TRIGGER_SLICE_END;
    };
    quit_at = 3;
    static int cycles_at_quit;
    each_frame = [] { cycles_at_quit = cpu_run_state[0].cycles_run; };
    // A coin read at every port update and a paddle stepped at every end of vblank.
    static const InputField fields[] = {
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x0001, 0x0001, IPT_COIN1, nullptr},
        {KEY_0 + 5, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0xffff, 0xffff, IPT_PORT, nullptr},
        {0x00ff, 0x007f, IPT_PADDLE, nullptr},
        {0x0000, 0x00ff, IPT_EXTENSION | 100 << 8 | 4 << 16, nullptr},
        {KEY_LEFT, SEQ_NONE, IPT_EXTENSION, nullptr},
        {KEY_RIGHT, SEQ_NONE, IPT_EXTENSION, nullptr},
        {0, 0, IPT_END, nullptr},
    };
    machine_state.input_fields = build_input_bindings(fields);
    InputCodeState codes[STANDARD_CODE_COUNT] = {};
    for (int c = 0; c < KEYBOARD_CODE_COUNT; c++) codes[c] = {0, c, CODE_STANDARD_KEYBOARD};
    input_codes = codes;
    input_code_count = STANDARD_CODE_COUNT;
    doubles.note_key_queries = true;
    // A sound chip whose stream notes each update shows where the frame's sound step runs.
    static const Ym2610Setup ym_config = {1, 8000000, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    setup.sound_chips[0] = {1, &ym_config};
    doubles.ym2610_stream = true;
    bind();
    ASSERT_EQ(open_audio_chain(), 0);
    drive_cpu_slices();
    close_audio_chain();
    input_codes = nullptr;
    input_code_count = 0;
    std::free(machine_state.input_fields);
    machine_state.input_fields = nullptr;
    EXPECT_EQ(cpu_run_state[0].must_swap, 0);

    // The second frame, from the end of the first vblank to the end of the second.
    // The paddle's second key is the last query of the end of vblank.
    auto first = std::find(double_calls.begin(), double_calls.end(), "is_key_held 82");
    ASSERT_NE(first, double_calls.end());
    auto second = std::find(first + 1, double_calls.end(), "is_key_held 82");
    ASSERT_NE(second, double_calls.end());
    std::vector<std::string> frame(first + 1, second + 1);

    std::vector<std::string> expected = {"run 0", "run 1"};
    for (int left = 260; left >= 1; left--) {
        expected.push_back("irq " + std::to_string(left) + " idle");
        expected.push_back("run 0");
    }
    // At the frame's end the slice timer fires first (waking the audio CPU), then the last slot.
    for (const char *e : {"irq 0 awake", "ym2610 update", "draw_frame", "run_frame_ui", "platform_frame_tick",
                          "frame_end_hook", "is_key_held 31", "is_key_held 81", "is_key_held 82"})
        expected.push_back(e);
    EXPECT_EQ(frame, expected);

    // Three frames of 200000 cycles, less at most one truncated cycle per slice.
    int shortfall = 3 * 200000 - cycles_at_quit;
    EXPECT_GE(shortfall, 0);
    EXPECT_LE(shortfall, 3 * 262);
}

int reset_calls, free_counts_differ, first_free_count, audio_irqs_left_most;
int never_called() {
    ADD_FAILURE() << "the audio CPU took an interrupt without sound";
    return 0;
}

TEST_F(Frames, RestartsLeakNoTimersAndKeepTheAudioCpuSuspended) {
    machine_state.audio_rate = 0;
    setup.cpus[0].frame_irqs_per_frame = 2;
    setup.cpus[0].periodic_irq_rate = 120;
    setup.cpus[0].periodic_irq_source = [] { return 3; };
    setup.cpus[1].frame_irqs_per_frame = 3;
    setup.cpus[1].frame_irq_source = never_called;
    setup.reset_machine = [] { reset_calls++; };
    // What the main CPU sees of the audio CPU's frame interrupts: none left, ever.
    cores[2].during_slice = [](int) {
        audio_irqs_left_most = std::max(audio_irqs_left_most, cpu_run_state[1].frame_irqs_left);
    };
    audio_irqs_left_most = -100;
    reset_calls = free_counts_differ = 0;
    first_free_count = -1;
    quit_at = 1001;
    each_frame = [] {
        int n = free_timer_count();
        if (first_free_count < 0) first_free_count = n;
        if (n != first_free_count) free_counts_differ++;
        schedule_restart();
    };
    run();
    EXPECT_EQ(reset_calls, 1001);
    EXPECT_EQ(free_counts_differ, 0);
    EXPECT_GT(first_free_count, TIMER_POOL_SIZE - 10);
    EXPECT_EQ(cores[1].slices, 0);
    EXPECT_NE(cpu_schedule[1].suspend_reasons & SUSPEND_NO_SOUND, 0);
    EXPECT_EQ(audio_irqs_left_most, -1);
    EXPECT_GT(cores[2].slices, 1000);
    EXPECT_EQ(cpu_count, 0);
}

std::vector<int> restart_frames;
uint8_t score_ram[16];
TEST_F(Frames, TheWatchdogRestartsAGameThatStopsKickingIt) {
    // A score area on CPU 0 that the "game" sets up again at every frame.
    char folder[] = "/tmp/frames-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    char *previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(folder), 0);
    FILE *table = std::fopen("hiscore.dat", "w");
    std::fputs("testgame:\n0:4:8:5a:a5\n", table);
    std::fclose(table);
    row2.bus_read8 = [](uint32_t a) { return int(score_ram[a & 15]); };
    row2.bus_write8 = [](uint32_t a, uint32_t v) { score_ram[a & 15] = uint8_t(v); };

    setup.reset_machine = [] { restart_frames.push_back(frames); };
    restart_frames.clear();
    quit_at = 200;
    each_frame = [] {
        if (frames == 1) kick_watchdog(0, 0);
        score_ram[4] = 0x5a;
        score_ram[11] = 0xa5;
    };
    run();
    EXPECT_EQ(restart_frames, (std::vector<int>{0, 60}));
    // The scores are saved at the restart and loaded again once the table is rebuilt.
    const char *r = "game_file_open 4 r", *w = "game_file_open 4 w";
    EXPECT_EQ(calls_among({r, w}), (std::vector<std::string>{r, w, r, w}));

    SetUp();
    restart_frames.clear();
    quit_at = 200;
    run();
    EXPECT_EQ(restart_frames, std::vector<int>{0});
    std::remove("hiscore.dat");
    EXPECT_EQ(::chdir(previous), 0);
    std::free(previous);
    ::rmdir(folder);
}

int slices_of[2];
int buffer_words[2], slices_at_frame[2];
TEST_F(Frames, CpusSharingACoreSwapTheirRegisters) {
    setup.cpus[1].cpu_kind = CPU_M68000;
    setup.cpus[1].clock_hz = 6000000;
    slices_of[0] = slices_of[1] = 0;
    cores[2].during_slice = [](int) { slices_of[active_cpu]++; };
    quit_at = 5;
    each_frame = [] {
        for (int cpu = 0; cpu < 2; cpu++) {
            buffer_words[cpu] = *static_cast<int *>(cpu_run_state[cpu].register_buffer);
            slices_at_frame[cpu] = slices_of[cpu];
        }
    };
    run();
    EXPECT_GT(slices_at_frame[1], 0);
    EXPECT_EQ(buffer_words[0], slices_at_frame[0]);
    EXPECT_EQ(buffer_words[1], slices_at_frame[1]);

    // Without a register buffer a shared core cannot run: the run ends before it starts.
    SetUp();
    setup.cpus[1].cpu_kind = CPU_M68000;
    cores[2].register_size = -1;
    char text[256] = {};
    log_file = fmemopen(text, sizeof text - 1, "w");
    run();
    std::fclose(log_file);
    log_file = nullptr;
    EXPECT_STREQ(text, "No memory for the registers of CPU 0\n");
    EXPECT_EQ(cores[2].slices, 0);
    EXPECT_EQ(call_count("run_frame_ui"), 0);
    EXPECT_EQ(cpu_count, 0);
}

// A program for the two CPUs: once a frame the main CPU sends a command to the audio CPU
// (an NMI through a zero-delay timer) and waits 50 us for the handshake; the audio CPU has a
// 1000 Hz periodic interrupt.
int commands;
bool sent_this_frame;
int main_irq() {
    note_call("irq0 " + num(current_time()));
    sent_this_frame = false;
    return 1;
}
int audio_tick() {
    note_call("tick1 " + num(current_time()));
    return 0x38;
}
void main_program(int budget) {
    advance(2, std::min(budget, 3000));
    note_call("slice0 " + std::to_string(budget) + " " + num(current_time()));
    if (sent_this_frame) return;
    sent_this_frame = true;
    int handshake = TRIGGER_SOUND_HANDSHAKE + (commands++ & 255);
    start_oneshot_timer(0, 1 | -2 * 8, interrupt_cpu_on_timer);
    change_cpu_suspend(0, 1, SUSPEND_TRIGGER);
    cpu_schedule[0].awaited_trigger = handshake;
    start_oneshot_timer(50e-6, handshake, fire_trigger_on_timer);
}
void audio_program(int budget) {
    advance(1, budget / 2);
    note_call("slice1 " + std::to_string(budget) + " " + num(current_time()));
}

TEST_F(Frames, SixHundredFramesOfTwoCpusGiveTheSameTraceEveryRun) {
    std::vector<std::string> traces[2];
    for (auto &trace : traces) {
        SetUp();
        setup.cpus[0].frame_irqs_per_frame = 1;
        setup.cpus[0].frame_irq_source = main_irq;
        setup.cpus[1].periodic_irq_rate = 1000;
        setup.cpus[1].periodic_irq_source = audio_tick;
        cores[2].log_slices = cores[1].log_slices = false;
        cores[2].during_slice = main_program;
        cores[1].during_slice = audio_program;
        commands = 0;
        sent_this_frame = false;
        quit_at = 600;
        run();
        trace = double_calls;
    }
    EXPECT_EQ(traces[0], traces[1]);
    auto count = [&](const std::string &prefix) {
        return std::count_if(traces[0].begin(), traces[0].end(),
                             [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("run_frame_ui"), 600);
    EXPECT_EQ(count("irq0 "), 600);
    EXPECT_EQ(count("nmi 1 1"), 600);
    EXPECT_NEAR(count("tick1 "), 10000, 1);
    // Ten seconds have passed, in rebased times.
    EXPECT_LT(cpu_schedule[0].cpu_time, 1.0);
    EXPECT_LT(cpu_schedule[1].cpu_time, 1.0);
}

TEST_F(Frames, AnEmptyPoolEndsTheProgramWithAMessage) {
    EXPECT_EXIT(
        {
            bind();
            while (start_oneshot_timer(TIME_NEVER, 0, nullptr)) {
            }
            setup_frame_timing();
        },
        ::testing::ExitedWithCode(1), "Out of timers");
}

}  // namespace
