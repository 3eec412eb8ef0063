// The sound CPU's link: the 68000's command with its handshake (an NMI to the Z80,
// a 50 microsecond pause of the 68000), the Z80's ports and the YM2610's interrupt.
#include "machine/cpuexec.h"
#include "machine/timer.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "rom/romload.h"
#include "sound/sound.h"

int sound_reply;
int sound_command_pending;
int sound_handshake_counter;

static constexpr int SOUND_CPU = 1;
static constexpr int Z80_NMI_ON_TIMER = SOUND_CPU | -2 * 8;  // CPU 1 with the NMI value -2
static constexpr double HANDSHAKE_SECONDS = 5e-5;

void send_sound_command(uint32_t, uint32_t data) {
    int command = (data >> 8) & 0xff;
    // Timers of one due time fire in the order started: the latch holds the command
    // when the NMI arrives.
    start_oneshot_timer(0, command, store_sound_command);
    sound_command_pending = 1;
    if (cpu_accepts_interrupts(SOUND_CPU)) start_oneshot_timer(0, Z80_NMI_ON_TIMER, interrupt_cpu_on_timer);
    int c = sound_handshake_counter;
    int cpu = active_cpu >= 0 ? active_cpu : 0;
    // Without a timer to wake it (the pool is empty) the 68000 does not wait at all,
    // rather than for ever.
    if (start_oneshot_timer(HANDSHAKE_SECONDS, TRIGGER_SOUND_HANDSHAKE + c, fire_trigger_on_timer)) {
        change_cpu_suspend(cpu, 1, SUSPEND_TRIGGER);
        cpu_schedule[cpu].awaited_trigger = TRIGGER_SOUND_HANDSHAKE + c;
    }
    sound_handshake_counter = (c + 1) & 0xff;
}

// Points a Z80 window of `size` bytes at bank `number` of the sound region.
static int switch_window(int bank, uint32_t number, uint32_t size) {
    if (uint8_t *base = region_base_of(REGION_SOUND_CPU)) set_bank_base(bank, base + number * size);
    return 0;
}

int sound_cpu_port_read(uint32_t port) {
    uint32_t high = port >> 8;
    switch (port & 0xff) {
    case 0x00:
        sound_command_pending = 0;
        sound_latch_read = 1;
        return sound_latch;
    case 0x04: return ym2610_read_status_a();
    case 0x05: return ym2610_read_data_a();
    case 0x06: return ym2610_read_status_b();
    case 0x08: return switch_window(8, high & 0x7f, 0x800);
    case 0x09: return switch_window(7, high & 0x3f, 0x1000);
    case 0x0a: return switch_window(6, high & 0x1f, 0x2000);
    case 0x0b: return switch_window(5, high & 0x0f, 0x4000);
    default: return 0;
    }
}

void sound_cpu_port_write(uint32_t port, uint32_t data) {
    switch (port & 0xff) {
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07: ym2610_write(static_cast<int>(port & 3), static_cast<int>(data & 0xff)); break;
    case 0x0c: sound_reply = static_cast<int>(data); break;
    default: break;
    }
}

void fm_chip_irq_to_sound_cpu(int state) {
    static constexpr int ASSERT_LINE0 = 0 | SOUND_CPU << 3 | IRQ_ASSERT << 6;
    static constexpr int CLEAR_LINE0 = 0 | SOUND_CPU << 3 | IRQ_CLEAR << 6;
    if (cpu_accepts_interrupts(SOUND_CPU))
        start_oneshot_timer(0, state ? ASSERT_LINE0 : CLEAR_LINE0, apply_irq_line_packed);
}
