// The calendar chip: BCD counting by frame ticks, the date carries, and the 48-bit
// record put out one bit at a time.
#include <gtest/gtest.h>

#include <vector>

#include "neogeo/neogeo_board.h"

namespace {

// Hours, minutes, seconds, day and year are given as BCD, so 0x59 means 59, while the month is a
// plain number from 1 to 12 and the weekday runs from 0 to 6. Fields not named here start at zero,
// the frame count among them, so a second is complete after exactly 60 ticks.
CalendarState at(int hours, int minutes, int seconds, int day, int month, int year, int weekday) {
    CalendarState c{};
    c.hours = hours;
    c.minutes = minutes;
    c.seconds = seconds;
    c.day = day;
    c.month = month;
    c.year = year;
    c.weekday = weekday;
    return c;
}

void tick(int n) {
    for (int i = 0; i < n; i++) calendar_frame_tick();
}

// The counts of ticks follow from the start times: 23:59:07 is 53 seconds short of midnight, hence
// 53 * 60 ticks for the leap day row.
TEST(Calendar, TicksCountTheTimeAndTheDateOnInBcd) {
    struct Row {
        const char *name;
        CalendarState from;
        int ticks;
        CalendarState to;  // time_pulse and frame_count not compared
    } rows[] = {
        {"a second every 60 ticks, 0x09 to 0x10", at(0x12, 0x34, 0x09, 0x15, 6, 0x28, 3), 60,
         at(0x12, 0x34, 0x10, 0x15, 6, 0x28, 3)},
        {"59 ticks are not a second", at(0x12, 0x34, 0x09, 0x15, 6, 0x28, 3), 59, at(0x12, 0x34, 0x09, 0x15, 6, 0x28, 3)},
        {"the minute and the hour", at(0x09, 0x59, 0x59, 0x15, 6, 0x28, 3), 60, at(0x10, 0x00, 0x00, 0x15, 6, 0x28, 3)},
        {"the year's last second", at(0x23, 0x59, 0x59, 0x31, 12, 0x99, 6), 60, at(0x00, 0x00, 0x00, 0x01, 1, 0x00, 0)},
        {"29 February of 2028", at(0x23, 0x59, 0x07, 0x29, 2, 0x28, 2), 53 * 60, at(0x00, 0x00, 0x00, 0x01, 3, 0x28, 3)},
        {"28 February of 2027", at(0x23, 0x59, 0x59, 0x28, 2, 0x27, 0), 60, at(0x00, 0x00, 0x00, 0x01, 3, 0x27, 1)},
        {"28 February of 2028", at(0x23, 0x59, 0x59, 0x28, 2, 0x28, 1), 60, at(0x00, 0x00, 0x00, 0x29, 2, 0x28, 2)},
        {"28 February of 2000", at(0x23, 0x59, 0x59, 0x28, 2, 0x00, 1), 60, at(0x00, 0x00, 0x00, 0x29, 2, 0x00, 2)},
        {"30 April", at(0x23, 0x59, 0x59, 0x30, 4, 0x28, 0), 60, at(0x00, 0x00, 0x00, 0x01, 5, 0x28, 1)},
        {"30 May", at(0x23, 0x59, 0x59, 0x30, 5, 0x28, 2), 60, at(0x00, 0x00, 0x00, 0x31, 5, 0x28, 3)},
        {"the day goes on in BCD", at(0x23, 0x59, 0x59, 0x19, 7, 0x28, 5), 60, at(0x00, 0x00, 0x00, 0x20, 7, 0x28, 6)},
        {"a month out of range stops the carry", at(0x23, 0x59, 0x59, 0x31, 13, 0x28, 5), 60,
         at(0x00, 0x00, 0x00, 0x32, 13, 0x28, 6)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The state is global, so each row replaces all of it; otherwise the 59 ticks of one row
        // would leave the next a second that ends too early.
        calendar_state = r.from;
        tick(r.ticks);
        const CalendarState &c = calendar_state, &e = r.to;
        EXPECT_EQ(c.hours, e.hours);
        EXPECT_EQ(c.minutes, e.minutes);
        EXPECT_EQ(c.seconds, e.seconds);
        EXPECT_EQ(c.day, e.day);
        EXPECT_EQ(c.month, e.month);
        EXPECT_EQ(c.year, e.year);
        EXPECT_EQ(c.weekday, e.weekday);
    }
}

TEST(Calendar, TimePulseFlipsAtEveryTick) {
    calendar_state = at(0, 0, 0, 1, 1, 0, 0);
    // Starting at 58 puts the end of a second inside the four ticks: the count goes 59, 0, 1, 2,
    // and the pulse must go on alternating across the wrap.
    calendar_state.frame_count = 58;
    std::vector<int> pulses;
    for (int i = 0; i < 4; i++) {
        calendar_frame_tick();
        pulses.push_back(calendar_state.time_pulse);
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(calendar_state.frame_count, 2);
}

// Reset the index (4), then per bit: latch it (0), read, step on (2).
std::vector<int> read_record(int bits) {
    std::vector<int> out;
    // The index outlives a read, so without this reset the record would begin wherever the last
    // reader stopped.
    write_calendar_control(0, 4);
    for (int i = 0; i < bits; i++) {
        write_calendar_control(0, 0);
        out.push_back(calendar_state.data_bit);
        write_calendar_control(0, 2);
    }
    return out;
}

TEST(Calendar, PutsOutTheRecordOneBitAtATime) {
    calendar_state = at(0x23, 0x59, 0x07, 0x29, 2, 0x28, 2);
    std::vector<int> bits = read_record(48);
    const int bytes[6] = {0x07, 0x59, 0x23, 0x29, 2 | 2 << 4, 0x28};  // weekday in the low four bits, month above
    // Each byte comes lowest bit first: 0x07 gives 1, 1, 1 and then five zeros, and bit 8 is the
    // lowest bit of 0x59.
    for (int i = 0; i < 48; i++) EXPECT_EQ(bits[i], (bytes[i / 8] >> (i % 8)) & 1) << i;
    // Past bit 47 a latch leaves the bit as it was.
    int last = calendar_state.data_bit;
    // The read above stepped after its last bit too, so the index already stands past the record
    // here.
    for (int i = 0; i < 20; i++) {
        calendar_state.data_bit = last;
        write_calendar_control(0, 0);
        EXPECT_EQ(calendar_state.data_bit, last);
        write_calendar_control(0, 2);
    }
    // A byte write to the high lane (0x02 at 0x380050) is command 0; other commands do nothing.
    write_calendar_control(0, 4);
    // The upper half masks off the low lane, whose data is 0. Were the 0x02 taken as a step, the
    // index would become 1. The bit held before was 0, the top bit of year 0x28, so the 1 proves a
    // fresh latch.
    write_calendar_control(0, 0x00ff0200);
    EXPECT_EQ(calendar_state.bit_index, 0);
    EXPECT_EQ(calendar_state.data_bit, 1);  // seconds bit 0 latched
    write_calendar_control(0, 0x07);
    EXPECT_EQ(calendar_state.bit_index, 0);
}

}  // namespace
