// machine/: the machine model and the run of one game, the CPU interface, the frame driver, timers.
// The machine model: game records, machine descriptions, the running-machine
// record, and running one game from start to shutdown.
#pragma once
#include <cstdint>

#include "machine/cpuintrf.h"
#include "memory/memory.h"
#include "sound/sound.h"
#include "video/tiles.h"

struct GameFile;
struct ScreenBitmap;
struct InputField;
struct InputFieldBinding;
struct RomEntry;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "memory is kept in little-endian host order");

// GameFlags: orientation in bits 0-2, then warnings and attributes.
enum GameFlags : uint32_t {
    GAME_ORIENTATION_MASK = 0x0007,
    GAME_NOT_WORKING = 0x0008,
    GAME_WRONG_COLOURS = 0x0010,
    GAME_IMPERFECT_COLOURS = 0x0020,
    GAME_NO_SOUND = 0x0040,
    GAME_IMPERFECT_SOUND = 0x0080,
    GAME_DIRECT_COLOUR = 0x0100,
    GAME_NO_COCKTAIL = 0x0200,
    GAME_NOT_A_GAME = 0x4000,
    GAME_WARNINGS = 0x02f8,  // any of these shows the known-problems notice
};

// OrientationFlags
enum OrientationFlags : uint32_t {
    ORIENT_FLIP_X = 1,
    ORIENT_FLIP_Y = 2,
    ORIENT_SWAP_XY = 4,
};

// VideoTraits: bits of MachineSetup::video_flags.
enum VideoTraits : uint32_t {
    VIDEO_VECTOR = 0x01,
    VIDEO_DYNAMIC_PALETTE = 0x04,
    VIDEO_UPDATE_AFTER_VBLANK = 0x10,
    VIDEO_UI_FONT_12X8 = 0x20,
};

struct MachineSetup {
    CpuSetup cpus[8];
    float frame_rate;
    int vblank_time_us;
    int sync_points_per_frame;
    void (*reset_machine)();
    int bitmap_width, bitmap_height;
    ClipRect visible_rect;
    const TileDecodeEntry *tile_decode_list;
    int colour_count;
    int colour_lookup_size;
    void (*build_palette)(uint8_t *palette_rgb, uint16_t *raw_colour_lookup, const uint8_t *colour_proms);
    uint32_t video_flags;
    void (*frame_end_hook)();
    int (*start_video)();
    void (*stop_video)();
    void (*draw_frame)(ScreenBitmap *bitmap, int full_refresh);
    int sound_flags;  // bit 0: stereo
    SoundChipSlot sound_chips[5];
    // Loads (write 0) or saves (1) the non-volatile memory; the file is null on a load when
    // there is none, and on a save when it cannot be made.
    void (*backup_memory_io)(GameFile *file, int write);
};

struct GameEntry {
    const char *source_path;
    const GameEntry *parent;
    const char *short_name;
    const char *title;
    const char *release_year;
    const char *maker;
    const MachineSetup *setup;
    const InputField *input_template;
    void (*game_init)();
    const RomEntry *rom_list;
    uint32_t game_flags;
};

// The run's options. Nothing fills them: every field stays zero.
struct RunOptions {
    GameFile *record_file;
    GameFile *playback_file;
    int osd_key_locked;
    int cheat_option;
};

constexpr int MAX_REGIONS = 32;
constexpr int MAX_TILE_SETS = 32;

struct MachineState {
    uint8_t *region_base[MAX_REGIONS];
    uint32_t region_size[MAX_REGIONS];
    uint32_t region_kind[MAX_REGIONS];
    TileSet *tile_sets[MAX_TILE_SETS];
    ScreenBitmap *screen;
    uint16_t *pen_of_colour;
    uint16_t *raw_colour_lookup;
    uint16_t *colour_lookup;
    const GameEntry *game;
    const MachineSetup *setup;
    int pixel_depth;
    int audio_rate;  // 0: no sound for the whole run
    InputFieldBinding *input_fields;
    InputFieldBinding *input_defaults;
    uint32_t screen_rotation;
    TileSet *ui_font;
    int ui_cell_width, ui_cell_height;
    int ui_left, ui_top, ui_width, ui_height;
    uint32_t ui_rotation;
    CpuMemoryContext cpu_memory[MAX_CPUS];
    uint8_t *game_palette_rgb;
};

extern MachineState machine_state;
extern const GameEntry *current_game;
extern const MachineSetup *current_setup;
extern int input_settings_found;
extern RunOptions run_options;
// Copies of the run options that the file access, input and user interface read.
extern GameFile *record_stream, *playback_stream;
extern int osd_key_locked;

// The game list: null-terminated, provided by the machine driver.
extern const GameEntry *game_list[];

int play_game_by_index(int index);
int prepare_emulation();
int launch_emulation();
int open_display();
void close_display();

// Writes a start-up failure to the log, only the first of a run.
void log_first_failure(const char *message);
// Set once a failure has been written to the log during this run.
extern int first_failure_logged;
