// The Neo-Geo board as the framework sees it: machine setups, tile layouts and
// the board's own registers.
#include "drivers/neogeo.h"

#include "drivers/neogeo_board.h"
#include "romload.h"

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

static const TileDecodeEntry tile_decode_list[] = {
    {REGION_GFX1, 0, &fix_layout, 0, 16},        // the cartridge's fix tiles
    {REGION_GFX1, 0x20000, &fix_layout, 0, 16},  // the board's own fix tiles
    {REGION_GFX1, 0, &sprite_layout, 0, 256},    // a token set: the video start sets the count, the renderer reads the sprite region
    {TILE_LIST_END, 0, nullptr, 0, 0},
};

static const ReadRange m68000_reads[] = {{MAP_END, 0, {}}};
static const WriteRange m68000_writes[] = {{MAP_END, 0, {}, nullptr, nullptr}};
static const ReadRange z80_reads[] = {{MAP_END, 0, {}}};
static const WriteRange z80_writes[] = {{MAP_END, 0, {}, nullptr, nullptr}};
static const PortRange z80_port_reads[] = {{MAP_END, 0, nullptr, nullptr}};
static const PortRange z80_port_writes[] = {{MAP_END, 0, nullptr, nullptr}};

static constexpr MachineSetup board_setup(int (*frame_irq)(), int irqs_per_frame,
                                          void (*draw)(ScreenBitmap *, int)) {
    MachineSetup s{};
    s.cpus[0] = {CPU_M68000, 12000000, m68000_reads, m68000_writes, nullptr, nullptr, frame_irq, irqs_per_frame,
                 nullptr, 0, nullptr};
    s.cpus[1] = {CPU_Z80 | CPU_AUDIO | CPU_16BIT_PORTS, 6000000, z80_reads, z80_writes, z80_port_reads,
                 z80_port_writes, generate_no_interrupt, 0, nullptr, 0, nullptr};
    s.frame_rate = 60.0f;
    s.vblank_time_us = 0;
    s.sync_points_per_frame = 1;
    s.reset_machine = board_reset;
    s.bitmap_width = 320;
    s.bitmap_height = 256;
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
const MachineSetup neogeo_raster_setup = board_setup(board_line_interrupt, 261, board_raster_frame_finish);

const InputField neogeo_standard_inputs[] = {{0, 0, IPT_END, nullptr}};
const InputField neogeo_trackball_inputs[] = {{0, 0, IPT_END, nullptr}};

int board_frame_interrupt() { return 1; }
