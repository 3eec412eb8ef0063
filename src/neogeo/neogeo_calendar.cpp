// The calendar chip: date and time in BCD, counted on one frame at a time, and put
// out one bit at a time on the 68000's command.
#include "neogeo/neogeo_board.h"

CalendarState calendar_state;

// One up in two BCD digits: a units digit of 10 carries into the tens.
static int bcd_increment(int v) {
    v++;
    if ((v & 0x0f) == 0x0a) v = ((v >> 4) + 1) << 4;
    return v;
}

void calendar_frame_tick() {
    CalendarState &c = calendar_state;
    c.time_pulse ^= 1;
    if (++c.frame_count != 60) return;
    c.frame_count = 0;
    c.seconds = bcd_increment(c.seconds);
    if (c.seconds != 0x60) return;
    c.seconds = 0;
    c.minutes = bcd_increment(c.minutes);
    if (c.minutes != 0x60) return;
    c.minutes = 0;
    c.hours = bcd_increment(c.hours);
    if (c.hours == 0x24) {
        c.hours = 0;
        calendar_next_day();
    }
}

void calendar_next_day() {
    CalendarState &c = calendar_state;
    c.day = bcd_increment(c.day);
    if (++c.weekday == 7) c.weekday = 0;
    if (c.month < 1 || c.month > 12) return;
    static constexpr int day_after_last[13] = {0, 0x32, 0, 0x32, 0x31, 0x32, 0x31, 0x32, 0x32, 0x31, 0x32, 0x31, 0x32};
    int end = day_after_last[c.month];
    if (c.month == 2) end = ((c.year >> 4) * 10 + (c.year & 0x0f)) % 4 == 0 ? 0x30 : 0x29;
    if (c.day == end) {
        c.day = 1;
        calendar_next_month();
    }
}

void calendar_next_month() {
    CalendarState &c = calendar_state;
    if (++c.month != 13) return;
    c.month = 1;
    c.year = bcd_increment(c.year);
    if (c.year == 0xa0) c.year = 0;
}

// The 48-bit record: seconds, minutes, hours, day, weekday and month in four bits
// each, year.
static int record_bit(int index) {
    const CalendarState &c = calendar_state;
    int byte;
    switch (index >> 3) {
    case 0: byte = c.seconds; break;
    case 1: byte = c.minutes; break;
    case 2: byte = c.hours; break;
    case 3: byte = c.day; break;
    case 4: byte = (c.weekday & 0x0f) | (c.month & 0x0f) << 4; break;
    default: byte = c.year; break;
    }
    return (byte >> (index & 7)) & 1;
}

void write_calendar_control(uint32_t, uint32_t data) {
    CalendarState &c = calendar_state;
    switch (data & 0xff) {
    case 0:
        if (c.bit_index >= 0 && c.bit_index <= 47) c.data_bit = record_bit(c.bit_index);
        break;
    case 2:
        if (c.bit_index < 48) c.bit_index++;  // past the record every index reads nothing
        break;
    case 4: c.bit_index = 0; break;
    default: break;
    }
}
