// The sound CPU's link: the 68000's command with its handshake, the Z80's ports and
// windows, and the YM2610's interrupt line.
#include "neogeo/board_machine.h"
#include <algorithm>

#include "sound/sound.h"

namespace board_machine {
namespace {

struct Link : Board {
    uint8_t *program = nullptr, *sound = nullptr;
    void SetUp() override {
        Board::SetUp();
        sound_command_pending = 0;
        sound_reply = 0;
        sound_handshake_counter = 0;
        program = add_region(REGION_CPU1, 0x100000);
        put_reset_vectors(program);
        put_words(program, 0x100, {0x60fe});  // bra.s *
        sound = add_region(REGION_SOUND_CPU, 0x40000);
        put_bytes(sound, 0, {0x31, 0x00, 0x00, 0x76, 0x18, 0xfd});  // ld sp,0; halt; jr halt
    }
};

TEST_F(Link, CommandStoresTheLatchThenSignalsAnNmiAndHoldsThe68000For50Microseconds) {
    bring_up();
    change_cpu_suspend(1, 0, SUSPEND_RESET);
    sound_handshake_counter = 254;
    send_sound_command(0, 0x5a00);
    EXPECT_EQ(sound_command_pending, 1);
    EXPECT_EQ(cpu_schedule[0].suspend_reasons & SUSPEND_TRIGGER, SUSPEND_TRIGGER);
    EXPECT_EQ(cpu_schedule[0].awaited_trigger, -4000 + 254);
    auto timers = pending_timers();
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_EQ(timers[0], std::make_pair(&store_sound_command, 0x5a));
    EXPECT_EQ(timers[1], std::make_pair(&interrupt_cpu_on_timer, -15));  // CPU 1, the NMI value
    EXPECT_EQ(timers[2], std::make_pair(&fire_trigger_on_timer, -4000 + 254));
    EXPECT_DOUBLE_EQ(active_timers->next->next->due_time - active_timers->due_time, 50e-6);
    // consecutive waits number on, wrapping from -3745 to -4000
    for (int expected : {-3745, -4000, -3999}) {
        send_sound_command(0, 0x0100);
        EXPECT_EQ(cpu_schedule[0].awaited_trigger, expected);
    }
    // a byte write to the low lane sends command 0
    send_sound_command(0, 0xff00ff);
    timers = pending_timers();
    EXPECT_EQ(std::count(timers.begin(), timers.end(), std::make_pair(&store_sound_command, 0)), 1);
    // with the Z80 off for want of sound, no NMI is started
    change_cpu_suspend(1, 1, SUSPEND_NO_SOUND);
    size_t before = pending_timers().size();
    send_sound_command(0, 0x0100);
    EXPECT_EQ(pending_timers().size(), before + 2);
}

// With no timer left to wake it, the 68000 goes on at once instead of waiting for ever.
TEST_F(Link, WithThePoolEmptyThe68000DoesNotWait) {
    bring_up();
    change_cpu_suspend(0, 0, SUSPEND_RESET);
    while (start_oneshot_timer(1.0, 0, nullptr)) {
    }
    send_sound_command(0, 0x0100);
    EXPECT_EQ(cpu_schedule[0].suspend_reasons, 0);
    EXPECT_EQ(sound_handshake_counter, 1);
}

// The Z80's NMI handler finds the new command in the latch; reading it clears the
// pending flag, and the reply reaches the 68000's reply port.
TEST_F(Link, TheZ80ReadsTheCommandOnItsNmiAndAnswers) {
    put_words(program, 0x100, {0x303c, 0x5a00,             // move.w #0x5a00, d0
                               0x33c0, 0x0032, 0x0000,     // move.w d0, 0x320000
                               0x60fe});                   // bra.s *
    put_bytes(sound, 0x66, {0xdb, 0x00,                    // in a,(0)
                            0x32, 0x00, 0xf8,              // ld (0xf800),a
                            0xdb, 0x00,                    // in a,(0): the same again
                            0x32, 0x01, 0xf8,              // ld (0xf801),a
                            0x2f, 0xd3, 0x0c,              // cpl; out (0x0c),a
                            0xed, 0x45});                  // retn
    bring_up();
    run_frames(1);
    EXPECT_EQ(sound[0xf800], 0x5a);
    EXPECT_EQ(sound[0xf801], 0x5a);
    EXPECT_EQ(sound_command_pending, 0);
    EXPECT_EQ(sound_latch_read, 1);
    EXPECT_EQ(sound_reply, 0xa5);
    EXPECT_EQ(read_coin_calendar_reply_port(0) >> 8, 0xa5);
}

// The 68000's local time at two reads around a write: after a command it runs again
// exactly 50 us (600 cycles) after the write, the write's own 16 cycles passing inside
// the wait, where a write to an unused register costs only those 16.
static double mark_time[2];
static int mark_first(uint32_t) { return mark_time[0] = current_time(), 0; }
static int mark_second(uint32_t) { return mark_time[1] = current_time(), 0; }

TEST_F(Link, TheCommandCostsThe68000Exactly600Cycles) {
    double span[2];
    for (int command = 0; command < 2; command++) {
        TearDown();
        SetUp();
        uint16_t target = command ? 0x0032 : 0x0038, low = command ? 0x0000 : 0x0030;  // 0x320000 or 0x380030
        put_words(program, 0x100, {0x4a79, 0x0010, 0x0000,  // tst.w 0x100000
                                   0x33c0, target, low,     // move.w d0, the register
                                   0x4a79, 0x0010, 0x0002,  // tst.w 0x100002
                                   0x60fe});
        bring_up();
        attach_read_range(0, 0x100000, 0x100001, mark_first);
        attach_read_range(0, 0x100002, 0x100003, mark_second);
        run_frames(1);
        span[command] = mark_time[1] - mark_time[0];
    }
    EXPECT_NEAR((span[1] - span[0]) * 12000000, 600.0 - 16, 1e-6);
}

// A window switched while the Z80 runs in it: the next opcode comes from the new bank.
TEST_F(Link, BankPortsSwitchTheWindowsAlsoUnderTheRunningCode) {
    put_bytes(sound, 0, {0x31, 0x00, 0x00,     // ld sp,0
                         0x01, 0x0b, 0x1f,     // ld bc,0x1f0b
                         0xc3, 0x00, 0x80});   // jp 0x8000
    put_bytes(sound, 0x8000, {0xed, 0x78,                            // in a,(c): bank 15 at 0x8000
                              0x3e, 0x11, 0x32, 0x00, 0xf8, 0x76});  // (the old bank) ld a,0x11; ...
    put_bytes(sound, 0x3c002, {0x3e, 0x77, 0x32, 0x00, 0xf8, 0x76});  // ld a,0x77; ld (0xf800),a; halt
    bring_up();
    run_frames(1);
    EXPECT_EQ(active_memory.bank_base[5], sound + 0x3c000);
    EXPECT_EQ(sound[0xf800], 0x77);
    // each window's bank number is masked to its size; the results are 0
    struct Row { uint32_t port; int bank; uint32_t offset; } rows[] = {
        {0x1f0b, 5, 0x3c000}, {0xff0a, 6, 0x3e000}, {0xff09, 7, 0x3f000}, {0xff08, 8, 0x3f800}, {0x0308, 8, 0x1800},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(sound_cpu_port_read(r.port), 0) << std::hex << r.port;
        EXPECT_EQ(active_memory.bank_base[r.bank], sound + r.offset) << std::hex << r.port;
    }
}

TEST_F(Link, TheChipsInterruptAssertsAndClearsTheZ80sLine) {
    bring_up();
    change_cpu_suspend(1, 0, SUSPEND_RESET);
    fm_chip_irq_to_sound_cpu(1);
    fm_chip_irq_to_sound_cpu(0);
    auto timers = pending_timers();
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0], std::make_pair(&apply_irq_line_packed, 72));  // line 0 of CPU 1 asserted
    EXPECT_EQ(timers[1], std::make_pair(&apply_irq_line_packed, 8));   // and cleared
    change_cpu_suspend(1, 1, SUSPEND_NO_SOUND);
    fm_chip_irq_to_sound_cpu(1);
    EXPECT_EQ(pending_timers().size(), 2u);
}

}  // namespace
}  // namespace board_machine
