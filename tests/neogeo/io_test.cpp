// The board's own registers: player, coin and start ports, the interrupt and
// raster registers, the line counter and the program bank select.
#include <gtest/gtest.h>

#include <vector>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "memory/memory.h"
#include "rom/romload.h"

namespace {

// The handlers under test work on global state, so SetUp puts back the parts these tests change
// most. TearDown empties region slot 0 because ProgramBankSelect points it at a local vector that
// dies with the test.
struct Board : ::testing::Test {
    void SetUp() override {
        input_port_state = InputPortState{};
        raster_irq_state = RasterIrqState{};
        controller_select = bios_second_kind = 0;
        card_inserted = sound_reply = sound_command_pending = 0;
        calendar_state = CalendarState{};
        machine_state.audio_rate = 44100;
    }
    void TearDown() override {
        machine_state.region_base[0] = nullptr;
        machine_state.region_size[0] = 0;
        machine_state.region_kind[0] = 0;
    }
    // Sets only the ports named; the others keep their values, and later steps of a test rely on
    // that.
    void ports(std::initializer_list<std::pair<int, int>> values) {
        for (auto [n, v] : values) input_port_state.value[n] = static_cast<uint16_t>(v);
    }
};

TEST_F(Board, Player1PortMergesTheDipsAndButtonsFiveToEightMaskTheFirstFour) {
    // Port 0 lands in the high byte and port 3 in the low byte.
    ports({{0, 0xff}, {3, 0x5a}});
    EXPECT_EQ(read_player1_and_dips(0), 0xff5a);
    // Each low bit of port 7 clears bits in the top half of the player byte: 0x01 clears 0x30,
    // 0x02 clears 0xc0, 0x04 clears 0x70 and 0x08 clears 0xf0. Bits add up, so 0x03 also clears
    // 0xf0, while the high four bits leave player 1 alone.
    struct { int port7, expected; } cases[] = {
        {0x01, 0xcf5a}, {0x02, 0x3f5a}, {0x04, 0x8f5a}, {0x08, 0x0f5a}, {0x03, 0x0f5a}, {0xf0, 0xff5a},
    };
    for (auto c : cases) {
        ports({{7, c.port7}});
        EXPECT_EQ(read_player1_and_dips(0), c.expected) << c.port7;
    }
    // Second kind of BIOS: port 7 replaces port 0 while the controller select is 1.
    bios_second_kind = 1;
    // With the mask still applied, 0x12 would read as 0x02; the full 0x12 shows that this BIOS
    // kind skips it.
    ports({{0, 0x12}, {7, 0x0f}});
    EXPECT_EQ(read_player1_and_dips(0), 0x125a);
    write_controller_select(0, 0xffff);
    EXPECT_EQ(controller_select, 1);
    EXPECT_EQ(read_player1_and_dips(0), 0x0f5a);
}

TEST_F(Board, Player2UsesTheHighButtonsOfPort7) {
    // Bit 4 does for player 2 what bit 0 does for player 1, clearing 0x30 from 0xff.
    ports({{1, 0xff}, {7, 0x10}});
    EXPECT_EQ(read_player2(0), 0xcf00);
    ports({{7, 0x80}});
    EXPECT_EQ(read_player2(0), 0x0f00);
    // Port 7 still holds 0x80, yet nothing is masked for the second kind.
    bios_second_kind = 1;
    EXPECT_EQ(read_player2(0), 0xff00);
}

TEST_F(Board, StartCoinAndServicePorts) {
    ports({{2, 0xff}, {4, 0x07}, {6, 0x80}});
    EXPECT_EQ(read_start_select_port(0), 0xff00);
    // An inserted card clears 0x70 in the high byte, turning 0xff into 0x8f.
    card_inserted = 1;
    EXPECT_EQ(read_start_select_port(0), 0x8f00);
    EXPECT_EQ(read_service_port(0), 0x80);

    calendar_state.time_pulse = 1;
    calendar_state.data_bit = 1;
    sound_reply = 0xab;
    // The high byte is the sound reply; the low byte joins the 0x07 of port 4 with 0xc0 from the
    // two calendar bits.
    EXPECT_EQ(read_coin_calendar_reply_port(0), 0xabc7);
    // A pending command clears the top bit, so 0xab reads as 0x2b.
    sound_command_pending = 1;
    EXPECT_EQ(read_coin_calendar_reply_port(0), 0x2bc7);
    machine_state.audio_rate = 0;  // sound off: the reply reads 0x01
    EXPECT_EQ(read_coin_calendar_reply_port(0), 0x1c7);
}

TEST_F(Board, InterruptControlSetsSpeedAndRasterMode) {
    RasterIrqState &r = raster_irq_state;
    // The high byte carries the speed, the low byte the raster mode.
    write_irq_control(0, 0x0500);
    EXPECT_EQ(r.auto_animation_speed, 5);
    EXPECT_EQ(r.raster_irq_enabled, 0);
    // 0x10 in the low byte enables the raster interrupt, and this write leaves the speed at 5
    // although its high byte is 6.
    write_irq_control(0, 0x0610);
    EXPECT_EQ(r.auto_animation_speed, 5);
    EXPECT_EQ(r.raster_irq_enabled, 1);
    EXPECT_EQ(r.raster_absolute_threshold, 29);
    // A value other than 1000, so that the check below can only pass if the write changed it.
    r.last_raster_line = 20;
    write_irq_control(0, 0x0050);
    EXPECT_EQ(r.last_raster_line, 1000);
    EXPECT_EQ(r.raster_absolute_threshold, 16);
    write_irq_control(0, 0x0000);
    EXPECT_EQ(r.auto_animation_speed, 5);
    EXPECT_EQ(r.raster_irq_enabled, 0);
}

TEST_F(Board, RasterPositionCommitsOnTheConfiguredWord) {
    RasterIrqState &r = raster_irq_state;
    // Offset 2 is the low word of a 32-bit position, offset 0 the high word. The line number is n
    // = position / 384 + 1, so position 0 gives 1.
    write_raster_irq_position(2, 0);  // n = 1 with threshold 0: the absolute line
    EXPECT_EQ(r.raster_irq_line, 1);
    r.raster_absolute_threshold = 29;
    // n = 10 lies below the threshold of 29, so it is taken as an interval instead of a line.
    write_raster_irq_position(2, 384 * 9);  // n = 10: the repeat interval
    EXPECT_EQ(r.raster_repeat_interval, 10);
    write_raster_irq_position(0, 1);  // high word alone commits nothing
    EXPECT_EQ(r.raster_repeat_interval, 10);
    EXPECT_EQ(r.raster_position, 0x10000u + 384 * 9);
    r.raster_commit_on_high_word = 1;
    write_raster_irq_position(0, 0);
    write_raster_irq_position(2, 384 * 40);
    EXPECT_EQ(r.raster_repeat_interval, 10);  // the low word waits for the high one
    // Position 384 * 40 gives n = 41, which is above the threshold and so an absolute line; the
    // extra line makes it 42.
    write_raster_irq_position(0, 0);
    EXPECT_EQ(r.raster_irq_line, 42);  // one line more for these games
    r.raster_commit_on_high_word = 0;
    write_raster_irq_position(0, 0xffff);  // negative positions divide toward zero
    // The two words form -384, so n = -1 + 1 = 0, again below the threshold.
    write_raster_irq_position(2, 0xfe80);  // -384
    EXPECT_EQ(r.raster_repeat_interval, 0);
}

TEST_F(Board, FrameInterruptStepsAnimationEverySpeedFrames) {
    RasterIrqState &r = raster_irq_state;
    r.auto_animation_speed = 2;
    std::vector<int> counter;
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(board_frame_interrupt(), 1);
        counter.push_back(r.auto_animation_counter);
    }
    // The first step comes on the third call, then one every second call.
    EXPECT_EQ(counter, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    // At speed 0 the counter steps on every frame.
    r.auto_animation_speed = 0;
    int before = r.auto_animation_counter;
    board_frame_interrupt();
    board_frame_interrupt();
    EXPECT_EQ(r.auto_animation_counter, before + 2);
}

TEST_F(Board, LineCounterFlagsAndAnimation) {
    RasterIrqState &r = raster_irq_state;
    // The handler works out the line from the running CPU's count of interrupts left: line = 261 -
    // frame_irqs_left.
    active_cpu = 0;
    // Only the low three bits are returned: 0x0b reads as 3.
    r.auto_animation_counter = 0x0b;
    cpu_run_state[0].frame_irqs_left = 0;  // line 261
    EXPECT_EQ(read_video_line_counter(0), 0x8003);
    cpu_run_state[0].frame_irqs_left = 261 - 40;
    EXPECT_EQ(read_video_line_counter(0), 0x0003);
    r.raster_irq_enabled = 1;
    r.raster_irq_line = 40;
    EXPECT_EQ(read_video_line_counter(0), 0x8003);
    // A frame that began with the 68000 suspended counts on past 261: its line 40 still raises the flag.
    cpu_run_state[0].frame_irqs_left = -1 - 39;
    EXPECT_EQ(read_video_line_counter(0), 0x8003);
    // SetUp does not reset these two, so they are put back here for the tests that follow.
    cpu_run_state[0].frame_irqs_left = 0;
    active_cpu = -1;
}

TEST_F(Board, ProgramBankSelect) {
    // The buffer stays at 3 MB while region_size claims less, so every expected pointer lies
    // inside it.
    std::vector<uint8_t> rom(0x300000);
    machine_state.region_base[0] = rom.data();
    machine_state.region_kind[0] = REGION_CPU1;
    active_memory.opcode_handler = 0;
    // Value n asks for offset (n + 1) * 0x100000. An offset at or past the region's size falls
    // back to 0x100000.
    struct { uint32_t size; uint32_t data; uint8_t *expected; } cases[] = {
        {0x200000, 0, rom.data() + 0x100000},
        {0x200000, 7, rom.data() + 0x100000},  // 8 MB is past the region
        {0x200000, 1, rom.data() + 0x100000},  // 2 MB is the region's end: past it too
        {0x300000, 1, rom.data() + 0x200000},  // the bank after the first
        {0x100000, 1, nullptr},                // one megabyte: ignored
    };
    for (auto c : cases) {
        machine_state.region_size[0] = c.size;
        // Cleared before each case, so that an ignored write shows as nullptr.
        active_memory.bank_base[4] = nullptr;
        write_program_bank_select(0, c.data);
        EXPECT_EQ(active_memory.bank_base[4], c.expected) << c.size << " " << c.data;
    }
    // rom is about to be freed, and the bank must not keep pointing into it.
    active_memory.bank_base[4] = nullptr;
}

TEST(NeogeoMap, RegistersSitAtTheirAddresses) {
    const ReadRange *r = neogeo_normal_setup.cpus[0].read_ranges;
    const WriteRange *w = neogeo_normal_setup.cpus[0].write_ranges;
    // Walks the table in order up to MAP_END and returns the first range holding the address, or
    // nullptr for an unmapped one.
    auto read_at = [&](uint32_t a) {
        for (const ReadRange *e = r; e->first != MAP_END; e++)
            if (a >= e->first && a <= e->last) return e;
        return static_cast<const ReadRange *>(nullptr);
    };
    auto write_at = [&](uint32_t a) {
        for (const WriteRange *e = w; e->first != MAP_END; e++)
            if (a >= e->first && a <= e->last) return e;
        return static_cast<const WriteRange *>(nullptr);
    };
    EXPECT_EQ(read_at(0x0fffff)->access.code, MapHandlerCode::Rom);
    EXPECT_EQ(read_at(0x10fffe)->access.code, map_bank(1));
    EXPECT_EQ(read_at(0x2ffff0)->access.code, map_bank(4));
    EXPECT_EQ(read_at(0xc1ffff)->access.code, map_bank(3));
    EXPECT_EQ(read_at(0x300000)->access.fn, read_player1_and_dips);
    EXPECT_EQ(read_at(0x3c0006)->access.fn, read_video_line_counter);
    // The range that serves 0x3c0006 ends before this address.
    EXPECT_EQ(read_at(0x3c0008), nullptr);
    EXPECT_EQ(read_at(0x500000), nullptr);
    EXPECT_EQ(write_at(0x2ffff0)->access.fn, write_program_bank_select);
    EXPECT_EQ(write_at(0x200000), nullptr);
    // Reads and writes have separate tables: this range reads as the player 1 port but writes to
    // the watchdog.
    EXPECT_EQ(write_at(0x300001)->access.fn, kick_watchdog);
    EXPECT_EQ(write_at(0x3c000a)->access.fn, write_raster_irq_position);
    EXPECT_EQ(write_at(0x3a000e)->access.fn, use_colour_bank1);
    EXPECT_EQ(write_at(0xd0ffff)->base_out, &backup_ram);
    // Both setups share one read table, so the read checks above hold for the raster setup too.
    EXPECT_EQ(neogeo_raster_setup.cpus[0].read_ranges, r);
}

}  // namespace
