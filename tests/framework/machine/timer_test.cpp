// The timer pool, the choice of CPU slices, slice cuts, suspension, triggers
// and the one-second rebase, driven step by step as the run loop would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "test_machine.h"

using namespace test_machine;

namespace {

constexpr double HZ = 1048576.0;  // 2^20: cycle times are exact binary fractions
double cycles(double n) { return n / HZ; }

std::vector<std::pair<int, double>> fired;
void record(int parameter) { fired.emplace_back(parameter, current_time()); }

class Timers : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        fired.clear();
        setup.cpus[0].clock_hz = static_cast<int>(HZ);
        setup.cpus[1].clock_hz = static_cast<int>(2 * HZ);
        bind();
    }
    // One pass of the scheduler; a chosen CPU gets its counter loaded as a core would.
    int next_slice() {
        int cpu = -1;
        if (!schedule_next_slice(&cpu)) return -1;
        cores[cpu == 0 ? 2 : 1].left = slice_budget;
        return cpu;
    }
    CoreLog &core_of(int cpu) { return cores[cpu == 0 ? 2 : 1]; }
    void end_slice(int cpu) {
        CoreLog &c = core_of(cpu);
        int ran = slice_budget - (c.left > 0 ? 0 : c.left);
        c.left = 0;
        account_cpu_slice(cpu, ran);
    }
};

TEST_F(Timers, ResetRebuildsTheSchedules) {
    setup.cpus[1].clock_hz = 4000000;
    row1.speed_factor = 0.5;
    bind();
    EXPECT_EQ(free_timer_count(), TIMER_POOL_SIZE);
    EXPECT_EQ(active_timers, nullptr);
    const CpuSchedule &s = cpu_schedule[1];
    EXPECT_EQ(s.suspend_reasons, SUSPEND_RESET);
    EXPECT_EQ(s.cycles_left_ptr, &cores[1].left);
    EXPECT_EQ(s.cpu_index, 1);
    EXPECT_EQ(s.cycles_per_second, 2000000.0);
    EXPECT_EQ(slider_seconds_per_cycle[1], 1 / 2000000.0);
    set_cpu_clock_factor(1, 2.0);
    EXPECT_EQ(cpu_schedule[1].cycles_per_second, 8000000.0);
    EXPECT_EQ(slider_cycles_per_second[1], 8000000.0);
    EXPECT_EQ(cpu_schedule[1].seconds_per_cycle, 1 / 8000000.0);
}

TEST_F(Timers, DueTimersFireInExpiryOrderAndTiesKeepTheirStartOrder) {
    start_oneshot_timer(2e-3, 1, record);
    start_oneshot_timer(1e-3, 2, record);
    start_oneshot_timer(2e-3, 3, record);           // same instant as 1: after it
    start_oneshot_timer(2e-3 - 2e-9, 4, record);    // 2 ns earlier than 1: before it
    start_oneshot_timer(2e-3 + 0.5e-9, 5, record);  // within 1 ns of 1 and 3: after them
    // Every CPU is still held in reset, so each pass only fires timers.
    for (int pass = 0; pass < 10 && fired.size() < 5; pass++) EXPECT_EQ(next_slice(), -1);
    std::vector<int> order;
    for (auto &[p, when] : fired) order.push_back(p);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3, 5}));
    EXPECT_EQ(fired[0].second, 1e-3);  // callbacks see their own expiry as now
    EXPECT_EQ(fired[2].second, 2e-3);
    EXPECT_EQ(free_timer_count(), TIMER_POOL_SIZE);
}

Timer *self;
void restart_self(int) { restart_timer(self); }
void release_self(int p) {
    record(p);
    release_timer(self);
}

TEST_F(Timers, PeriodicTimersRearmAndOneShotsGoBackToThePool) {
    Timer *periodic = start_periodic_timer(cycles(1000), 7, record);
    start_oneshot_timer(cycles(1500), 8, record);
    EXPECT_EQ(free_timer_count(), TIMER_POOL_SIZE - 2);
    while (fired.size() < 4) next_slice();
    EXPECT_EQ(fired, (std::vector<std::pair<int, double>>{
                         {7, cycles(1000)}, {8, cycles(1500)}, {7, cycles(2000)}, {7, cycles(3000)}}));
    EXPECT_EQ(periodic->set_time, cycles(3000));
    EXPECT_EQ(periodic->due_time, cycles(4000));
    EXPECT_EQ(free_timer_count(), TIMER_POOL_SIZE - 1);

    // A one-shot that restarts itself in its callback stays allocated, as a stopwatch.
    self = start_oneshot_timer(cycles(100), 0, restart_self);
    while (fired.size() < 5) next_slice();
    EXPECT_EQ(free_timer_count(), TIMER_POOL_SIZE - 2);
    EXPECT_EQ(self->due_time, TIME_NEVER);
    EXPECT_EQ(self->set_time, cycles(3100));
    release_timer(self);
    // A periodic timer given back by its own callback is not re-armed.
    release_timer(periodic);
    self = start_periodic_timer(cycles(10), 9, release_self);
    start_oneshot_timer(cycles(100), 10, record);
    while (fired.back().first != 10) next_slice();
    EXPECT_EQ(std::count_if(fired.begin(), fired.end(), [](auto &f) { return f.first == 9; }), 1);
    EXPECT_EQ(free_timer_count(), TIMER_POOL_SIZE);
}

TEST_F(Timers, AnEmptyPoolGivesNoTimer) {
    std::vector<Timer *> all;
    for (int i = 0; i < TIMER_POOL_SIZE; i++) {
        all.push_back(start_oneshot_timer(TIME_NEVER, 0, nullptr));
        ASSERT_NE(all.back(), nullptr);
    }
    EXPECT_EQ(start_oneshot_timer(1e-3, 0, record), nullptr);
    EXPECT_EQ(start_periodic_timer(1e-3, 0, record), nullptr);
    release_timer(all[100]);
    EXPECT_EQ(start_oneshot_timer(1e-3, 0, record), all[100]);
}

TEST_F(Timers, BudgetsAreWholeCyclesUpToTheFirstExpiry) {
    change_cpu_suspend(0, 0, SUSPEND_RESET);
    change_cpu_suspend(1, 0, SUSPEND_RESET);
    start_oneshot_timer(cycles(2.5), 1, record);
    start_oneshot_timer(cycles(10), 2, record);

    ASSERT_EQ(next_slice(), 0);  // the cursor starts at the last CPU: CPU 0 first
    EXPECT_EQ(slice_budget, 2);  // 2.5 cycles truncated
    EXPECT_EQ(current_time(), 0.0);
    advance(2, 1);
    EXPECT_EQ(current_time(), cycles(1));
    end_slice(0);
    EXPECT_EQ(cpu_schedule[0].cpu_time, cycles(2));
    EXPECT_EQ(current_time(), cycles(2));

    ASSERT_EQ(next_slice(), 1);  // then CPU 1, at twice the clock
    EXPECT_EQ(slice_budget, 5);
    end_slice(1);
    EXPECT_EQ(cpu_schedule[1].cpu_time, cycles(2.5));

    // CPU 0 would get half a cycle: no CPU runs, the timer fires, and CPU 0 is considered first again.
    ASSERT_EQ(next_slice(), 0);
    EXPECT_EQ(fired, (std::vector<std::pair<int, double>>{{1, cycles(2.5)}}));
    EXPECT_EQ(slice_budget, 8);
    EXPECT_EQ(current_time(), cycles(2));
}

TEST_F(Timers, TimersInsideARunningSliceCutIt) {
    struct Row {
        const char *name;
        double delay;  // in cycles, from the moment 100 cycles into a 1000-cycle slice
        int left, cut;
    } rows[] = {
        {"zero delay ends the slice", 0, 0, 900},
        {"keeps the cycles up to the expiry and one more", 50, 51, 849},
        {"due exactly at the slice end", 900, 900, 0},
        {"after the slice", 2000, 900, 0},
    };
    for (bool burns : {false, true}) {
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(r.name) + (burns ? " (burn operation)" : " (counter)"));
            SetUp();
            row2 = make_row<2>(burns);
            bind();
            change_cpu_suspend(0, 0, SUSPEND_RESET);
            start_periodic_timer(cycles(1000), 0, nullptr);
            ASSERT_EQ(next_slice(), 0);
            ASSERT_EQ(slice_budget, 1000);
            advance(2, 100);
            start_oneshot_timer(cycles(r.delay), 5, record);
            EXPECT_EQ(cores[2].left, r.left);
            EXPECT_EQ(cpu_schedule[0].cycles_cut, r.cut);
            EXPECT_EQ(cores[2].burned, burns ? r.cut : 0);
            EXPECT_EQ(current_time(), cycles(100));  // cutting does not move the CPU's time
            advance(2, r.left);
            end_slice(0);
            EXPECT_EQ(cpu_schedule[0].cpu_time, cycles(100 + r.left));
            if (r.delay == 0) {
                // The zero-delay timer fires before any CPU runs again.
                EXPECT_EQ(next_slice(), 0);
                EXPECT_EQ(fired, (std::vector<std::pair<int, double>>{{5, cycles(100)}}));
            }
            fired.clear();
        }
    }
}

TEST_F(Timers, SuspensionFixesTheTimeAndResumeJumpsToNow) {
    change_cpu_suspend(0, 0, SUSPEND_RESET);
    start_periodic_timer(cycles(1000), 0, nullptr);
    ASSERT_EQ(next_slice(), 0);
    advance(2, 100);
    // The CPU waits for a trigger: its slice ends at once, at the moment it stopped.
    change_cpu_suspend(0, 1, SUSPEND_TRIGGER);
    cpu_schedule[0].awaited_trigger = TRIGGER_SOUND_HANDSHAKE + 7;
    EXPECT_EQ(cores[2].left, 0);
    EXPECT_EQ(current_time(), cycles(100));
    end_slice(0);
    EXPECT_EQ(cpu_schedule[0].cpu_time, cycles(100));

    // A trigger nobody waits for changes nothing; the awaited one resumes the CPU at the time it fires.
    start_oneshot_timer(cycles(1400), TRIGGER_SOUND_HANDSHAKE + 6, fire_trigger_on_timer);
    start_oneshot_timer(cycles(2400), TRIGGER_SOUND_HANDSHAKE + 7, fire_trigger_on_timer);
    int passes = 0, cpu;
    while ((cpu = next_slice()) == -1 && passes < 10) {
        passes++;
        EXPECT_EQ(cpu_schedule[0].suspend_reasons, SUSPEND_TRIGGER);
    }
    EXPECT_EQ(passes, 3);  // the timers at 1000, 1500 and 2000 cycles
    EXPECT_EQ(cpu, 0);
    EXPECT_EQ(cpu_schedule[0].suspend_reasons, 0);
    EXPECT_EQ(cpu_schedule[0].awaited_trigger, 0);
    EXPECT_EQ(cpu_schedule[0].cpu_time, cycles(2500));  // it does not run the time it spent suspended
    EXPECT_EQ(slice_budget, 500);
}

TEST_F(Timers, ATriggerEndsTheRunningSlice) {
    for (bool burns : {false, true}) {
        SCOPED_TRACE(burns ? "burn operation" : "counter");
        SetUp();
        row1 = make_row<1>(burns);
        bind();
        change_cpu_suspend(1, 0, SUSPEND_RESET);
        start_periodic_timer(cycles(1000), 0, nullptr);
        ASSERT_EQ(next_slice(), 1);
        ASSERT_EQ(slice_budget, 2000);
        advance(1, 1500);
        fire_trigger(TRIGGER_SLICE_END);
        EXPECT_EQ(cores[1].left, 0);
        EXPECT_EQ(cpu_schedule[1].cycles_cut, 500);
        EXPECT_EQ(cores[1].burned, burns ? 500 : 0);
        end_slice(1);
        EXPECT_EQ(cpu_schedule[1].cpu_time, 1500 / (2 * HZ));
    }
}

TEST_F(Timers, TimesAreRebasedEverySecond) {
    change_cpu_suspend(0, 0, SUSPEND_RESET);
    Timer *quarter = start_periodic_timer(0.25, 0, nullptr);
    Timer *stopwatch = start_oneshot_timer(TIME_NEVER, 0, nullptr);
    double since = 0;
    for (int slice = 0; slice < 4; slice++) {
        ASSERT_EQ(next_slice(), 0);
        advance(2, slice_budget);
        since = time_since_timer_start(stopwatch);
        end_slice(0);
    }
    EXPECT_EQ(since, 1.0);
    EXPECT_EQ(cpu_schedule[0].cpu_time, 0.0);
    EXPECT_EQ(cpu_schedule[1].cpu_time, -0.25);  // the suspended CPU moved with the timers
    EXPECT_EQ(quarter->due_time, 0.0);
    EXPECT_EQ(quarter->set_time, -0.25);
    EXPECT_EQ(stopwatch->set_time, -1.0);
    EXPECT_EQ(stopwatch->due_time, TIME_NEVER);
    EXPECT_EQ(time_since_timer_start(stopwatch), 1.0);
    EXPECT_EQ(current_time(), 0.0);
}

}  // namespace
