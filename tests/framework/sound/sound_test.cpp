// The sound chip interface: the driver table, starting, stopping and resetting chips,
// the time elapsed in the frame, and the sound command latch.
#include <algorithm>
#include <string>

#include "neogeo/ym2610.h"
#include "sound_fixture.h"

namespace {

const Ym2610Setup ym_config = {2, 8000000, {}, {}, {}, {}, {}, {}, {}, {}, {}};

// The doubles below append to this log, and a failed start is logged too, so a test can compare
// the whole order of calls.
std::vector<std::string> chip_events;
int starts_before_failure;
int test_start(const SoundChipSlot *) {
    chip_events.push_back("start");
    // The counter falls with each call, and 0 means success: from 2, two starts succeed and the
    // third fails; from 0, the first fails.
    return starts_before_failure-- > 0 ? 0 : 1;
}
void test_stop() { chip_events.push_back("stop"); }
void test_reset() { chip_events.push_back("reset"); }
// Walks the free list, so that a test can see whether an open that failed gave its timers back.
int free_timer_count() {
    int n = 0;
    for (Timer *t = free_timers; t; t = t->next) n++;
    return n;
}

// Puts the doubles into row 1 of the driver table after the base has set up the machine. saved_row
// is taken when the fixture is constructed, before that change, so the base TearDown puts the real
// row back even if SetUp ran more than once.
class SoundChips : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        chip_events.clear();
        starts_before_failure = 100;
        sound_chip_drivers[1].start_chip = test_start;
        sound_chip_drivers[1].stop_chip = test_stop;
        sound_chip_drivers[1].reset_chip = test_reset;
    }
    void chips(int count) {
        // Writes all the slots, so an earlier, longer list leaves nothing behind. Type 0 alone
        // makes a slot empty, although its setup pointer is still set.
        for (int i = 0; i < MAX_SOUND_CHIPS; i++) setup.sound_chips[i] = {i < count ? 1 : 0, &ym_config};
    }
};

TEST_F(SoundChips, TheDriverTableNamesAndMeasuresEachChip) {
    struct Row {
        SoundChipSlot slot;
        const char *name;
    } rows[] = {{{1, &ym_config}, "YM-2610"}, {{0, nullptr}, ""}, {{7, &ym_config}, ""}};
    for (const Row &r : rows) EXPECT_STREQ(sound_chip_name_of(&r.slot), r.name) << r.slot.chip_type;
    const SoundChipSlot ym = {1, &ym_config};
    EXPECT_EQ(sound_chip_drivers[1].count_chips(&ym), 2);
    EXPECT_EQ(sound_chip_drivers[1].chip_clock(&ym), 8000000);
    EXPECT_EQ(sound_chip_drivers[2].chip_type, -1);
}

TEST_F(SoundChips, ChipsStartStopAndResetInSlotOrderUpToTheFirstEmptySlot) {
    chips(5);
    setup.sound_chips[2].chip_type = 0;  // ends the list; the slots after it are never driven
    open();
    reset_sound_chips();
    close_audio_chain();
    EXPECT_EQ(chip_events, (std::vector<std::string>{"start", "start", "reset", "reset", "stop", "stop"}));
    chip_events.clear();
    chips(5);
    open();
    EXPECT_EQ(chip_events.size(), 5u);
}

TEST_F(SoundChips, TheSoundFailsToOpen) {
    struct Row {
        const char *name;
        void (*arrange)();
        std::vector<std::string> events;
        int output_stops;
    } rows[] = {
        // What had been opened is closed again: the chips started, the voices, the sound timer.
        {"a chip's start fails: the chips after it do not start",
         [] { starts_before_failure = 2; }, {"start", "start", "start", "stop", "stop"}, 1},
        {"the first chip's start fails", [] { starts_before_failure = 0; }, {"start"}, 1},
        {"the table's rows are out of order", [] { sound_chip_drivers[1].chip_type = 2; }, {}, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The framework runs SetUp once per test, so each row calls it by hand for a fresh log,
        // timer pool and driver functions. arrange has to come later, because SetUp resets the
        // start counter.
        SetUp();
        chips(3);
        r.arrange();
        const int free_timers_before = free_timer_count();
        EXPECT_EQ(open_audio_chain(), 1);
        EXPECT_EQ(chip_events, r.events);
        // The check of the table's order fails before the output is opened, so that row expects no
        // stop.
        EXPECT_EQ(call_count("audio_out_stop"), r.output_stops);
        EXPECT_EQ(sound_timer, nullptr);
        EXPECT_EQ(free_timer_count(), free_timers_before);
        // Closing the sound once more (as every run end does) stops nothing twice.
        close_audio_chain();
        EXPECT_EQ(chip_events, r.events);
        TearDown();
    }
}

TEST_F(SoundChips, AMachineWithoutChipsHandsOnSilentFrames) {
    open();
    step_audio_chain();
    EXPECT_EQ(frame_audio.count, 735u);
    EXPECT_EQ(output(), std::vector<int16_t>(2 * 735, 0));
    EXPECT_EQ(call_count("audio_out_start"), 1);
    close_audio_chain();
    EXPECT_EQ(call_count("audio_out_stop"), 1);
    EXPECT_EQ(sound_timer, nullptr);
}

TEST_F(SoundChips, ElapsedSamplesFollowTheSoundTimerAndStopAtTheFrame) {
    open();
    // 735 * 0.25 is 183.75 and is cut toward zero, so the negative count gives -183, not -184.
    // Past one whole frame the result stays at n.
    struct Row {
        int n;
        double frames;
        int samples;
    } rows[] = {{735, 0, 0}, {735, 0.25, 183}, {735, 1, 735}, {735, 3, 735}, {-735, 0.25, -183}, {-735, 3, -735}};
    for (const Row &r : rows) {
        elapse(r.frames);
        EXPECT_EQ(samples_elapsed_in_frame(r.n), r.samples) << r.n << " at " << r.frames;
    }
    // The frame step restarts the timer.
    elapse(0.5);
    step_audio_chain();
    EXPECT_EQ(samples_elapsed_in_frame(735), 0);
}

TEST_F(SoundChips, ASoundCommandIsLatchedUnread) {
    // Set to 1 first, so the 0 below can only come from storing the command.
    sound_latch_read = 1;
    store_sound_command(0x5a);
    EXPECT_EQ(sound_latch, 0x5a);
    EXPECT_EQ(sound_latch_read, 0);
}

}  // namespace
