// The Neo-Geo board as the framework sees it: machine setups, tile layouts and
// the board's own registers.
#include "neogeo/neogeo.h"

#include <vector>

#include "neogeo/neogeo_board.h"
#include "machine/cpuexec.h"
#include "rom/romload.h"

// Describes the Neo-Geo board to the framework and answers the 68000's accesses to part of its
// registers. board_setup joins the address maps, port maps, tile layouts and callbacks into a
// machine setup, made once for whole-frame drawing and once for line-by-line interrupts. During
// play the maps send each access to a handler, which combines input ports, calendar, sound and
// raster state into the word the game reads, or changes that state. Bank switching goes through
// active_memory, so that both data reads and running code see the new bank.
Ym2610Setup neogeo_ym2610_setup = {
    1, 8000000, {0x081e, 0}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {fm_chip_irq_to_sound_cpu, nullptr}, {REGION_SOUND2, 0}, {REGION_SOUND1, 0}, {0x02320132, 0},
};

// Fix tiles: 8x8, 4 bits per pixel packed in nibbles, columns in byte pairs.
static const TileLayout fix_layout = {
    8, 8, 4096, 4, {0, 1, 2, 3},
    {132, 128, 196, 192, 4, 0, 68, 64},
    {0, 8, 16, 24, 32, 40, 48, 56},
    256,
};

// Sprite tiles: 16x16, four planes across each 32-bit word; the video start
// replaces the tile count with the real one.
static const TileLayout sprite_layout = {
    16, 16, 20, 4, {24, 8, 16, 0},
    {519, 518, 517, 516, 515, 514, 513, 512, 7, 6, 5, 4, 3, 2, 1, 0},
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 480},
    1024,
};

// A fix tile takes 256 bits, or 32 bytes, so 4096 of them fill 0x20000 bytes and the second set
// starts where the first ends. The sprites' 256 palettes of 16 colours account for all 4096
// colours of the setup.
static const TileDecodeEntry tile_decode_list[] = {
    {REGION_GFX1, 0, &fix_layout, 0, 16},        // the cartridge's fix tiles
    {REGION_GFX1, 0x20000, &fix_layout, 0, 16},  // the board's own fix tiles
    {REGION_GFX1, 0, &sprite_layout, 0, 256},    // a token set: the video start sets the count, the renderer reads the sprite region
    {TILE_LIST_END, 0, nullptr, 0, 0},
};

// Both ends of a range are inclusive, and MAP_END closes the list. Bank numbers tie a range to
// active_memory.bank_base: the window at 0x200000 is bank 4, which write_program_bank_select
// moves.
static const ReadRange m68000_reads[] = {
    {0x000000, 0x0fffff, MapHandlerCode::Rom},
    {0x100000, 0x10ffff, map_bank(1)},  // work RAM
    {0x200000, 0x2fffff, map_bank(4)},  // the selected program bank
    {0x300000, 0x300001, read_player1_and_dips},
    {0x300080, 0x300081, read_service_port},
    {0x320000, 0x320001, read_coin_calendar_reply_port},
    {0x340000, 0x340001, read_player2},
    {0x380000, 0x380001, read_start_select_port},
    {0x3c0000, 0x3c0001, read_vram_port},
    {0x3c0002, 0x3c0003, read_vram_port},
    {0x3c0004, 0x3c0005, read_vram_increment},
    {0x3c0006, 0x3c0007, read_video_line_counter},
    {0x3c000a, 0x3c000b, read_vram_port},
    {0x400000, 0x401fff, read_palette_word},
    {0x600000, 0x61ffff, read_vram_window},
    {0x800000, 0x800fff, read_memory_card_window},
    {0xc00000, 0xc1ffff, map_bank(3)},  // the BIOS
    {0xd00000, 0xd0ffff, read_backup_ram},
    {MAP_END, 0, {}},
};

// The top 16 bytes of the program window, from 0x2ffff0, select the bank when written but still
// read as program data. The two words from 0x3c0008 share one entry, so a single handler gets both
// halves of the raster position and tells them apart by offset 0 or 2. The backup RAM entry also
// has the address of its memory stored in backup_ram.
static const WriteRange m68000_writes[] = {
    {0x000000, 0x0fffff, MapHandlerCode::Rom, nullptr, nullptr},
    {0x100000, 0x10ffff, map_bank(1), nullptr, nullptr},
    {0x2ffff0, 0x2fffff, write_program_bank_select, nullptr, nullptr},
    {0x300000, 0x300001, kick_watchdog, nullptr, nullptr},
    {0x320000, 0x320001, send_sound_command, nullptr, nullptr},
    {0x380000, 0x380001, write_controller_select, nullptr, nullptr},
    {0x380030, 0x380031, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x380040, 0x380041, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x380050, 0x380051, write_calendar_control, nullptr, nullptr},
    {0x380060, 0x380063, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x3800e0, 0x3800e3, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x3a0000, 0x3a0001, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x3a0010, 0x3a0011, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x3a0002, 0x3a0003, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x3a0012, 0x3a0013, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x3a000a, 0x3a000b, select_board_fix_graphics, nullptr, nullptr},
    {0x3a001a, 0x3a001b, select_cartridge_fix_graphics, nullptr, nullptr},
    {0x3a000c, 0x3a000d, protect_backup_ram, nullptr, nullptr},
    {0x3a001c, 0x3a001d, unprotect_backup_ram, nullptr, nullptr},
    {0x3a000e, 0x3a000f, use_colour_bank1, nullptr, nullptr},
    {0x3a001e, 0x3a001f, use_colour_bank0, nullptr, nullptr},
    {0x3c0000, 0x3c0001, write_vram_pointer, nullptr, nullptr},
    {0x3c0002, 0x3c0003, write_vram_port, nullptr, nullptr},
    {0x3c0004, 0x3c0005, write_vram_increment, nullptr, nullptr},
    {0x3c0006, 0x3c0007, write_irq_control, nullptr, nullptr},
    {0x3c0008, 0x3c000b, write_raster_irq_position, nullptr, nullptr},
    {0x3c000c, 0x3c000d, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x400000, 0x401fff, write_palette_word, nullptr, nullptr},
    {0x600000, 0x61ffff, write_vram_window, nullptr, nullptr},
    {0x800000, 0x800fff, write_memory_card_window, nullptr, nullptr},
    {0xd00000, 0xd0ffff, write_backup_ram, &backup_ram, nullptr},
    {MAP_END, 0, {}, nullptr, nullptr},
};
// The sound CPU: a fixed 32 KB, four switched windows into its region, and 2 KB of
// RAM over the top of the region.
static const ReadRange z80_reads[] = {
    {0x0000, 0x7fff, MapHandlerCode::Rom},
    {0x8000, 0xbfff, map_bank(5)},
    {0xc000, 0xdfff, map_bank(6)},
    {0xe000, 0xefff, map_bank(7)},
    {0xf000, 0xf7ff, map_bank(8)},
    {0xf800, 0xffff, MapHandlerCode::Ram},
    {MAP_END, 0, {}},
};
// One range covers the fixed part and all four windows, as they differ only for reading.
static const WriteRange z80_writes[] = {
    {0x0000, 0xf7ff, MapHandlerCode::Rom, nullptr, nullptr},
    {0xf800, 0xffff, MapHandlerCode::Ram, nullptr, nullptr},
    {MAP_END, 0, {}, nullptr, nullptr},
};
// The handlers get the whole 16-bit port: the low byte selects, the high byte is a bank.
static const PortRange z80_port_reads[] = {{0x0000, 0xffff, sound_cpu_port_read, nullptr}, {MAP_END, 0, nullptr, nullptr}};
static const PortRange z80_port_writes[] = {{0x0000, 0xffff, nullptr, sound_cpu_port_write}, {MAP_END, 0, nullptr, nullptr}};

// The two setups differ only in these three arguments; anything changed in the body applies to
// both.
static constexpr MachineSetup board_setup(int (*frame_irq)(), int irqs_per_frame,
                                          void (*draw)(ScreenBitmap *, int)) {
    MachineSetup s{};
    s.cpus[0] = {CPU_M68000, 12000000, m68000_reads, m68000_writes, nullptr, nullptr, frame_irq, irqs_per_frame,
                 nullptr, 0, nullptr};
    // The sound CPU gets no interrupts by the frame; the YM2610 setup supplies
    // fm_chip_irq_to_sound_cpu instead. CPU_16BIT_PORTS goes with port handlers that use the high
    // byte as well.
    s.cpus[1] = {CPU_Z80 | CPU_AUDIO | CPU_16BIT_PORTS, 6000000, z80_reads, z80_writes, z80_port_reads,
                 z80_port_writes, generate_no_interrupt, 0, nullptr, 0, nullptr};
    s.frame_rate = 60.0f;
    s.vblank_time_us = 0;
    s.sync_points_per_frame = 1;
    s.reset_machine = board_reset;
    s.bitmap_width = 320;
    s.bitmap_height = 256;
    // Left, right, top and bottom, all inclusive: 304 x 224 pixels of the 320 x 256 bitmap are
    // shown.
    s.visible_rect = {8, 311, 16, 239};
    s.tile_decode_list = tile_decode_list;
    s.colour_count = 4096;
    s.colour_lookup_size = 4096;
    s.video_flags = VIDEO_DYNAMIC_PALETTE;
    s.start_video = board_video_open;
    s.stop_video = board_video_close;
    s.draw_frame = draw;
    s.sound_flags = 1;
    s.sound_chips[0] = {1, &neogeo_ym2610_setup};
    s.backup_memory_io = backup_ram_load_save;
    return s;
}

const MachineSetup neogeo_normal_setup = board_setup(board_frame_interrupt, 1, board_draw_frame);
// The 261 calls a frame must agree with the 261 in raster_frame_line and read_video_line_counter,
// which work out the current line from the calls left.
const MachineSetup neogeo_raster_setup = board_setup(board_line_interrupt, 261, board_raster_frame_finish);

// Input templates: a held input reads 0 unless its entry says otherwise.
#define PORT {0, 0, IPT_PORT, nullptr}
// The second value is the idle state. Making it equal to the mask gives a bit that reads 1 at rest
// and 0 while held.
#define FIELD(mask, kind) {mask, mask, kind, label_from_defaults}
// Expands to two records, and the extension with the key must directly follow the input it belongs
// to.
#define NAMED_KEY(mask, name, key) {mask, mask, IPT_BIT, name}, {key, 0x8000, IPT_EXTENSION, nullptr}
// The SETTING entries of a switch follow it, and their values must lie within its mask: "COMM
// Setting" has mask 0x38 and values from 0x00 to 0x38.
#define SWITCH(mask, idle, name) {mask, idle, IPT_SWITCH_NAME, name}
#define SETTING(value, name) {0, value, IPT_SWITCH_SETTING, name}
#define PLAYER2 0x10000
// Fills a whole 8-bit port, with the directions in bits 0 to 3 and buttons 1 to 4 in bits 4 to 7.
// mask_extra_buttons depends on that order.
#define JOYSTICK(player)                                                                           \
    FIELD(0x01, IPT_JOY_UP | (player)), FIELD(0x02, IPT_JOY_DOWN | (player)),                      \
        FIELD(0x04, IPT_JOY_LEFT | (player)), FIELD(0x08, IPT_JOY_RIGHT | (player)),                \
        FIELD(0x10, IPT_BUTTON1 | (player)), FIELD(0x20, (IPT_BUTTON1 + 1) | (player)),             \
        FIELD(0x40, (IPT_BUTTON1 + 2) | (player)), FIELD(0x80, (IPT_BUTTON1 + 3) | (player))
// Idles at 0 and so reads 1 while held, the reverse of FIELD; mask_extra_buttons tests for set
// bits. Button n is counted from IPT_BUTTON1, so n = 5 adds 4.
#define EXTRA_BUTTON(mask, n, player) {mask, 0, (IPT_BUTTON1 + (n) - 1) | (player) | IPF_CHEAT, label_from_defaults}
// Port numbers come from the order of the PORT marks. Two ports must stand before this macro for
// its five to become 2 to 6, the numbers the read handlers use: 2 for start and select, 3 for the
// DIP switches, 4 for coins, 6 for service.
#define PORTS_2_TO_6                                                                               \
    PORT, FIELD(0x01, IPT_START1), NAMED_KEY(0x02, "SELECT 1", 32), FIELD(0x04, IPT_START1 + 1),   \
        NAMED_KEY(0x08, "SELECT 2", 33), FIELD(0x30, IPT_UNKNOWN), FIELD(0x40, IPT_UNKNOWN),        \
        FIELD(0x80, IPT_UNKNOWN),                                                                   \
        PORT, SWITCH(0x01, 0x01, "Test Switch"), SETTING(0x01, "Off"), SETTING(0x00, "On"),         \
        SWITCH(0x02, 0x02, "Coin Chutes?"), SETTING(0x00, "1?"), SETTING(0x02, "2?"),               \
        SWITCH(0x04, 0x04, "Autofire (in some games)"), SETTING(0x04, "Off"), SETTING(0x00, "On"),  \
        SWITCH(0x38, 0x38, "COMM Setting"), SETTING(0x38, "Off"), SETTING(0x30, "1"),               \
        SETTING(0x20, "2"), SETTING(0x10, "3"), SETTING(0x00, "4"),                                 \
        SWITCH(0x40, 0x40, "Free Play"), SETTING(0x40, "Off"), SETTING(0x00, "On"),                 \
        SWITCH(0x80, 0x80, "Freeze"), SETTING(0x80, "Off"), SETTING(0x00, "On"),                    \
        PORT, FIELD(0x01, IPT_COIN1), FIELD(0x02, IPT_COIN1 + 1), FIELD(0x04, IPT_COIN1 + 2),       \
        PORT, SWITCH(0x03, 0x02, "Territory"), SETTING(0x00, "Japan"), SETTING(0x01, "USA"),        \
        SETTING(0x02, "Europe"), SWITCH(0x04, 0x04, "Machine Mode"), SETTING(0x00, "Home"),         \
        SETTING(0x04, "Arcade"),                                                                    \
        PORT, {0x01, 0, IPT_UNKNOWN, label_from_defaults}, {0x02, 0, IPT_UNKNOWN, label_from_defaults}, \
        {0x04, 0, IPT_UNKNOWN, label_from_defaults}, {0x08, 0, IPT_UNKNOWN, label_from_defaults},   \
        {0x10, 0, IPT_UNKNOWN, label_from_defaults}, {0x20, 0, IPT_UNKNOWN, label_from_defaults},   \
        {0x40, 0, IPT_UNKNOWN, label_from_defaults}, NAMED_KEY(0x80, "Test Switch", 47)
// Uses the whole byte as a position that rests at 0x7f, near the middle, instead of eight separate
// bits.
#define TRACKBALL(kind)                                                                            \
    {0xff, 0x7f, (kind) | IPF_REVERSE, label_from_defaults}, {0, 0, IPT_EXTENSION | 10 << 8 | 20 << 16, nullptr}

// Port 7 holds player 1's extra buttons in bits 0 to 3 and player 2's in bits 4 to 7, matching the
// first_bit values 0 and 4 passed to mask_extra_buttons.
const InputField neogeo_standard_inputs[] = {
    PORT, JOYSTICK(0),
    PORT, JOYSTICK(PLAYER2),
    PORTS_2_TO_6,
    PORT, EXTRA_BUTTON(0x01, 5, 0), EXTRA_BUTTON(0x02, 6, 0), EXTRA_BUTTON(0x04, 7, 0), EXTRA_BUTTON(0x08, 8, 0),
    EXTRA_BUTTON(0x10, 5, PLAYER2), EXTRA_BUTTON(0x20, 6, PLAYER2), EXTRA_BUTTON(0x40, 7, PLAYER2),
    EXTRA_BUTTON(0x80, 8, PLAYER2),
    {0, 0, IPT_END, nullptr},
};

// The X axis is port 0 and the Y axis port 7. read_player1_and_dips switches between them by
// controller_select, but only while bios_second_kind is nonzero. The buttons of both players share
// port 1.
const InputField neogeo_trackball_inputs[] = {
    PORT, TRACKBALL(IPT_TRACKBALL_X),
    PORT, FIELD(0x01, IPT_UNKNOWN), FIELD(0x02, IPT_UNKNOWN), FIELD(0x04, IPT_UNKNOWN), FIELD(0x08, IPT_UNKNOWN),
    FIELD(0x10, IPT_BUTTON1), FIELD(0x20, IPT_BUTTON1 + 1), FIELD(0x40, IPT_BUTTON1 | PLAYER2),
    FIELD(0x80, (IPT_BUTTON1 + 1) | PLAYER2),
    PORTS_2_TO_6,
    PORT, TRACKBALL(IPT_TRACKBALL_Y),
    {0, 0, IPT_END, nullptr},
};

RasterIrqState raster_irq_state;
int controller_select;
// Nonzero makes port 7 a second source for player 1's byte; zero makes it the extra buttons that
// are merged into both players' normal ones.
int bios_second_kind;

// An analog port is sampled on each read, just before its value is returned, so the caller gets
// the current position and not an older one.
int read_input_port(int n) {
    if (input_port_state.analog_field[n]) sample_analog_port(n);
    return input_port_state.value[n];
}

// Player buttons 5 to 8 of the second kind of controller come in on port 7; on the
// first kind of BIOS they clear the bits of the buttons they stand for.
static int mask_extra_buttons(int result, int first_bit) {
    // The player's port sits in bits 8 to 15, so buttons 1 to 4 are bits 12 to 15 and a cleared
    // bit means pressed. Button 5 presses 1 and 2 (0xcfff), 6 presses 3 and 4 (0x3fff), 7 presses
    // 1, 2 and 3 (0x8fff), and 8 presses all four (0x0fff). The low 12 bits stay as they were.
    static const int masks[4] = {0xcfff, 0x3fff, 0x8fff, 0x0fff};
    for (int i = 0; i < 4; i++)
        if (read_input_port(7) & (1 << (first_bit + i))) result &= masks[i];
    return result;
}

int read_player1_and_dips(uint32_t) {
    // The high byte is the selected controller and the low byte the DIP switches, whichever
    // controller is selected.
    if (bios_second_kind) return ((controller_select == 1 ? read_input_port(7) : read_input_port(0)) << 8) + read_input_port(3);
    return mask_extra_buttons((read_input_port(0) << 8) + read_input_port(3), 0);
}

int read_player2(uint32_t) {
    int result = read_input_port(1) << 8;
    return bios_second_kind ? result : mask_extra_buttons(result, 4);
}

int read_start_select_port(uint32_t) {
    int v = read_input_port(2);
    // Clears bits 4 to 6 before the shift: an idle port of 0xff returns 0x8f00 with a card in and
    // 0xff00 without.
    if (card_inserted) v &= 0x8f;  // the card-detect lines read 0
    return v << 8;
}

int read_service_port(uint32_t) { return read_input_port(6); }

int read_coin_calendar_reply_port(uint32_t) {
    // The port's own fields use only bits 0 to 2, so the exclusive or simply places the calendar's
    // pulse in bit 6 and its data in bit 7.
    int v = read_input_port(4) ^ (calendar_state.time_pulse << 6) ^ (calendar_state.data_bit << 7);
    // With an audio rate of 0 the high byte is a constant 1, and neither the sound reply nor a
    // pending command is looked at.
    if (machine_state.audio_rate == 0) return v | 0x100;
    v |= sound_reply << 8;
    // Bit 15 is held at 0 while a command waits. A reply of 0xc3 with idle coins and both calendar
    // bits 0 reads 0xc307, but 0x4307 until the command is taken.
    if (sound_command_pending) v &= 0x7fff;
    return v;
}

void write_controller_select(uint32_t, uint32_t data) { controller_select = data & 1; }

int raster_frame_line() {
    const int cpu = active_cpu >= 0 ? active_cpu : 0;
    const int line = 261 - cpu_run_state[cpu].frame_irqs_left;
    // A frame that began with the 68000 suspended gets no countdown of its own, and its
    // calls count on from 262; they are still that frame's lines 1 to 261.
    return line > 261 ? line - 261 : line;
}

int read_video_line_counter(uint32_t) {
    RasterIrqState &r = raster_irq_state;
    int l = raster_frame_line();
    int flag = r.raster_irq_enabled && (l == r.raster_irq_line || l == r.raster_repeat_interval + r.last_raster_line)
                   ? 1
                   : l == 261;
    // The line number comes from elapsed time and not from the call count used for the flag, so it
    // also moves between interrupt calls. Without a stopwatch it is 0.
    int line = frame_stopwatch ? static_cast<int>(time_since_timer_start(frame_stopwatch) * scan_lines_per_second) : 0;
    return ((line << 7) & 0x7f80) | (r.auto_animation_counter & 7) | (flag << 15);
}

void write_irq_control(uint32_t, uint32_t data) {
    RasterIrqState &r = raster_irq_state;
    // The speed is taken only when no bit outside 8 to 11 is set, and a speed of 0 is ignored.
    // Such a write has bit 4 clear, so 0x0400 sets speed 4 and also turns raster interrupts off
    // below.
    if ((data & 0xf0ff) == 0 && ((data >> 8) & 0xf) != 0) r.auto_animation_speed = (data >> 8) & 0xf;
    if (data & 0x10) {
        r.raster_irq_enabled = 1;
        if (data & 0x40) r.last_raster_line = 1000;
        // Decides how write_raster_irq_position reads a later position: a result above this value
        // is a fixed line, one up to it is a repeat interval.
        r.raster_absolute_threshold = (data & 0xc0) ? 16 : 29;
    } else {
        r.raster_irq_enabled = 0;
        r.last_raster_line = 1000;
    }
}

void write_raster_irq_position(uint32_t offset, uint32_t data) {
    RasterIrqState &r = raster_irq_state;
    data &= 0xffff;
    // The position arrives as two words, and each write replaces only its own half.
    // raster_commit_on_high_word names the half that completes it; the other is stored and returns
    // early, so a half-updated position is never acted on.
    if (offset == 2) {
        r.raster_position = (r.raster_position & 0xffff0000u) | data;
        if (r.raster_commit_on_high_word) return;
    } else if (offset == 0) {
        r.raster_position = (r.raster_position & 0xffffu) | (data << 16);
        if (!r.raster_commit_on_high_word) return;
    } else {
        return;
    }
    // The division is signed. 0x9600, or 38400, gives 101: above a threshold of 29, so the
    // interrupt line becomes 101, or 102 if the high word commits. 3072 gives 9 and becomes the
    // repeat interval.
    int n = static_cast<int32_t>(r.raster_position) / 384 + 1;
    if (n > r.raster_absolute_threshold)
        r.raster_irq_line = n + r.raster_commit_on_high_word;
    else
        r.raster_repeat_interval = n;
}

void set_bank_base(int bank, uint8_t *base) {
    active_memory.bank_base[bank] = base;
    // Opcode fetches use a pointer of their own, so changing bank_base does not move code that is
    // running in the bank. Forgetting the recorded handler and calling the core's page hook with
    // the current program counter makes it look the page up again.
    if (active_memory.opcode_handler == HANDLER_BANK1 + bank - 1) {
        // code running in the bank follows the switch
        active_memory.opcode_handler = HANDLER_NONE_RECORDED;
        int cpu = active_cpu >= 0 ? active_cpu : 0;
        const CpuCore *core = cpu_run_state[cpu].core;
        if (core && core->change_opcode_page) core->change_opcode_page(running_cpu_pc());
    }
}

// A program region that ends inside a megabyte (1.5 MB sets) shows that megabyte
// with its rest repeating, so a bank never reaches past the region.
static std::vector<uint8_t> program_tail;
// Together with the length this tells which piece of the region program_tail holds, so switching
// back to the same bank does not copy it again.
static const uint8_t *program_tail_source;
static uint32_t program_tail_length;

// Returns null without a region, the region's start for an offset past its end, a pointer into the
// region when a full bank fits, and otherwise the shared tail buffer.
uint8_t *program_bank(uint32_t offset) {
    uint8_t *base = region_base_of(REGION_CPU1);
    uint32_t size = region_size_of(REGION_CPU1);
    if (!base || offset >= size) return base;
    // Added in 64 bits so that a large offset cannot wrap round and seem to fit.
    if (uint64_t(offset) + PROGRAM_BANK_SIZE <= size) return base + offset;
    uint32_t have = size - offset;
    if (program_tail_source != base + offset || program_tail_length != have) {
        program_tail.resize(PROGRAM_BANK_SIZE);
        // A 1.5 MB region at offset 0x100000 has 0x80000 bytes left, so they appear twice in the
        // window. The earlier size test keeps the divisor above 0.
        for (uint32_t i = 0; i < PROGRAM_BANK_SIZE; i++) program_tail[i] = base[offset + i % have];
        program_tail_source = base + offset;
        program_tail_length = have;
    }
    // The buffer is resized to the same length each time and so does not move; a bank base already
    // pointing at it stays valid. It holds one tail at a time.
    return program_tail.data();
}

void write_program_bank_select(uint32_t, uint32_t data) {
    uint32_t size = region_size_of(REGION_CPU1);
    // A region of one bank or less has nothing to switch to, and the write is ignored.
    if (!region_base_of(REGION_CPU1) || size <= PROGRAM_BANK_SIZE) return;
    // Value 0 selects the second megabyte, because the first is always mapped at address 0. In a 3
    // MB region value 1 gives 0x200000; value 2 gives 0x300000, which is past the end and falls
    // back to 0x100000.
    uint32_t k = ((data & 7) + 1) * PROGRAM_BANK_SIZE;
    if (k >= size) k = PROGRAM_BANK_SIZE;
    set_bank_base(4, program_bank(k));
}

int board_frame_interrupt() {
    RasterIrqState &r = raster_irq_state;
    calendar_frame_tick();
    // After a step the count restarts at 0 and is raised to 1 below, so speed 4 steps the counter
    // on every fourth call. The game sees its low three bits through read_video_line_counter.
    if (static_cast<unsigned>(r.auto_animation_frames) >= static_cast<unsigned>(r.auto_animation_speed)) {
        r.auto_animation_counter++;
        r.auto_animation_frames = 0;
    }
    r.auto_animation_frames++;
    return 1;  // level 1, the frame interrupt
}
