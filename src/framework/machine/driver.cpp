/*
 * Runs one game from its list entry to the final clean-up. play_game_by_index fills machine_state,
 * prepare_emulation then builds the input bindings, loads the regions and sets up the memory
 * tables, and launch_emulation opens display, video and sound, runs the CPU slices and closes them
 * again. The steps share machine_state, where a null pointer means nothing is held, so the release
 * routines can run after a partial start. A step that fails returns 1, and play_game_by_index
 * still releases whatever was obtained before it.
 */
#include "machine/driver.h"

#include <cstdlib>
#include <cstring>

#include "machine/cpuexec.h"
#include "handheld/gx.h"
#include "input/input.h"
#include "input/inputcfg.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "video/palette.h"
#include "rom/romload.h"
#include "video/snapshot.h"
#include "sound/sound.h"
#include "ui/uifont.h"
#include "ui/ui.h"

MachineState machine_state;
const GameEntry *current_game;
const MachineSetup *current_setup;
// Result of load_input_settings; launch_emulation shows the legal notice only when this is 0.
int input_settings_found;
RunOptions run_options;
GameFile *record_stream, *playback_stream;
int osd_key_locked;
int first_failure_logged;

// The user-interface font's colour table: the platform fills in its pens.
static uint16_t ui_font_pens[4];

// A nested routine fails before its caller does, so keeping the first message keeps the more
// specific one. The flag is set even when there is no log file.
void log_first_failure(const char *message) {
    if (first_failure_logged) return;
    first_failure_logged = 1;
    if (!log_file) return;
    std::fprintf(log_file, "%s\n", message);
    std::fflush(log_file);
}

// --- bring-up --------------------------------------------------------------

static void release_input_bindings_and_codes() {
    std::free(machine_state.input_fields);
    std::free(machine_state.input_defaults);
    // Nulled because this can run twice: once on a failure inside prepare_emulation and again from
    // release_machine. free accepts null.
    machine_state.input_fields = machine_state.input_defaults = nullptr;
    release_input_codes();
}

// Returns 0 when the machine is ready and 1 on failure. Failure paths here give back only the
// bindings and codes; regions already loaded stay in machine_state until release_machine frees
// them.
int prepare_emulation() {
    if (allocate_input_codes()) return 1;
    for (int i = 0; i < MAX_REGIONS; i++) {
        machine_state.region_base[i] = nullptr;
        machine_state.region_size[i] = 0;
        machine_state.region_kind[i] = 0;
    }
    if (const InputField *fields = machine_state.game->input_template) {
        machine_state.input_fields = build_input_bindings(fields);
        // A second, separate list from the same template, kept as the defaults. It is not
        // attempted when the first build failed, and either null ends in the same clean-up.
        if (machine_state.input_fields) machine_state.input_defaults = build_input_bindings(fields);
        if (!machine_state.input_fields || !machine_state.input_defaults) {
            release_input_bindings_and_codes();
            return 1;
        }
    }
    if (readroms()) {
        release_input_bindings_and_codes();
        return 1;
    }
    bind_cpu_cores();
    input_settings_found = load_input_settings();
    if (!build_memory_lookup_tables()) {
        release_input_bindings_and_codes();
        return 1;
    }
    // Runs last, so the game's own hook finds its regions loaded, the cores bound and the memory
    // tables built.
    if (machine_state.game->game_init) machine_state.game->game_init();
    return 0;
}

// Regions, memory tables, bindings and the code table; safe to repeat.
static void release_machine() {
    release_memory_tables();
    for (int i = 0; i < MAX_REGIONS; i++) {
        // Regions already given back by release_regions_after_start have a null base and are
        // skipped here, which prevents a double release.
        if (machine_state.region_base[i])
            release_region_pages(machine_state.region_base[i], machine_state.region_size[i]);
        machine_state.region_base[i] = nullptr;
        machine_state.region_size[i] = 0;
        machine_state.region_kind[i] = 0;
    }
    release_input_bindings_and_codes();
}

// --- display ---------------------------------------------------------------

// A field with bit 31 set is a fraction of the region; 64-bit so large regions cannot overflow.
static bool resolve_fraction(uint32_t &value, uint64_t region_bits) {
    // Bits 27-30 hold the numerator, bits 23-26 the denominator and the low 23 bits an offset
    // added afterwards. For a region of 524288 bits, 1/2 plus 4 gives 262144 + 4 = 262148. A plain
    // value passes through unchanged, and a zero denominator is refused.
    if (!(value & 0x80000000u)) return true;
    uint64_t numerator = (value >> 27) & 15, denominator = (value >> 23) & 15;
    if (denominator == 0) return false;
    value = static_cast<uint32_t>(numerator * region_bits / denominator + (value & 0x7fffff));
    return true;
}

static bool resolve_layout(TileLayout &layout, uint64_t region_bits) {
    // A fractional tile count is a share of the tiles that fit, not of the bits: with 524288 bits
    // and a stride of 256 there is room for 2048 tiles, so 1/2 gives 1024. A zero stride would
    // divide by zero and is refused.
    if (layout.tile_count & 0x80000000u) {
        uint64_t numerator = (layout.tile_count >> 27) & 15, denominator = (layout.tile_count >> 23) & 15;
        if (denominator == 0 || layout.tile_stride_bits == 0) return false;
        layout.tile_count = static_cast<uint32_t>(numerator * (region_bits / layout.tile_stride_bits) / denominator);
    }
    for (uint32_t &v : layout.plane_bit) if (!resolve_fraction(v, region_bits)) return false;
    for (uint32_t &v : layout.column_bit) if (!resolve_fraction(v, region_bits)) return false;
    for (uint32_t &v : layout.row_bit) if (!resolve_fraction(v, region_bits)) return false;
    return true;
}

// The last bit a decode of this layout reads, counted from the start of its data.
static uint64_t layout_extent_bits(const TileLayout &layout) {
    // The furthest bit belongs to the last tile and is the sum of the largest plane, column and
    // row offsets; adding 1 turns that index into a length. One single-plane 8x8 tile with columns
    // 0-7 and rows 0-56 gives 0 + 0 + 7 + 56 + 1 = 64 bits.
    if (layout.tile_count == 0) return 0;
    auto largest = [](const uint32_t *v, int n) {
        uint32_t m = 0;
        for (int i = 0; i < n; i++) m = v[i] > m ? v[i] : m;
        return m;
    };
    int planes = layout.bitplanes < 8 ? layout.bitplanes : 8;
    int w = layout.tile_width < 64 ? layout.tile_width : 64;
    int h = layout.tile_height < 64 ? layout.tile_height : 64;
    return uint64_t(layout.tile_count - 1) * layout.tile_stride_bits + largest(layout.plane_bit, planes) +
           largest(layout.column_bit, w) + largest(layout.row_bit, h) + 1;
}

// Decodes the game's tile sets in list order, so tile_sets[n] matches entry n of the list. A
// failure returns 1 with the earlier sets still stored; open_display then releases them through
// close_display.
static int decode_machine_graphics() {
    const TileDecodeEntry *entry = machine_state.setup->tile_decode_list;
    for (int n = 0; entry && n < MAX_TILE_SETS && entry[n].region_kind != TILE_LIST_END; n++) {
        const TileDecodeEntry &e = entry[n];
        int slot = region_slot_of(e.region_kind);
        const uint8_t *base = slot >= 0 ? machine_state.region_base[slot] : nullptr;
        uint64_t size = slot >= 0 && base ? machine_state.region_size[slot] : 0;
        // Works on a copy, because resolving fractions rewrites the fields and the entry's layout
        // is constant data.
        TileLayout layout = *e.layout;
        if (!resolve_layout(layout, size * 8)) return 1;
        // The layout must stay inside its region; a missing region decodes nothing.
        uint64_t start_bits = uint64_t(e.start_offset) * 8;
        // With no region the size is 0, so a fractional tile count has already become 0 and
        // passes; a fixed nonzero count without a region fails.
        if (layout.tile_count && (!base || start_bits + layout_extent_bits(layout) > size * 8)) return 1;
        TileSet *set = decode_tile_set(base ? base + e.start_offset : nullptr, &layout);
        if (!set) return 1;
        machine_state.tile_sets[n] = set;
        if (machine_state.colour_lookup) {
            // Points into the shared colour table at this entry's first colour; the set gets no
            // table of its own.
            set->colour_lookup = machine_state.colour_lookup + e.first_colour;
            set->colour_code_count = static_cast<int>(e.colour_code_count);
        }
    }
    return 0;
}

// Picks the font cell by video flag first, then by the size of the user-interface area: 12x16
// needs at least 420 in both directions, otherwise 6x8 is used.
static int open_ui_font() {
    UiFontLayout layout = UiFontLayout::Cell6x8;
    int cell_w = 6, cell_h = 8;
    if (machine_state.setup->video_flags & VIDEO_UI_FONT_12X8) {
        layout = UiFontLayout::Cell12x8;
        cell_w = 12;
    } else if (machine_state.ui_width >= 420 && machine_state.ui_height >= 420) {
        layout = UiFontLayout::Cell12x16;
        cell_w = 12;
        cell_h = 16;
    }
    // The font must follow the user interface's rotation rather than the game's, so
    // screen_rotation is swapped for the decode. It is put back before the result is tested, so a
    // failure cannot leave the wrong value behind.
    uint32_t rotation = machine_state.screen_rotation;
    machine_state.screen_rotation = machine_state.ui_rotation;
    TileSet *font = decode_ui_font(layout);
    machine_state.screen_rotation = rotation;
    if (!font) return 1;
    machine_state.ui_font = font;
    machine_state.ui_cell_width = cell_w;
    machine_state.ui_cell_height = cell_h;
    std::memset(ui_font_pens, 0, sizeof ui_font_pens);
    font->colour_lookup = ui_font_pens;
    font->colour_code_count = 2;
    return 0;
}

// Clears the pointers first so that close_display, called on any failure below, releases only what
// this call created. The && chain stops at the first step that fails.
int open_display() {
    for (TileSet *&set : machine_state.tile_sets) set = nullptr;
    machine_state.ui_font = nullptr;
    bool ok = start_palette() == 0 && decode_machine_graphics() == 0;
    if (ok) {
        const MachineSetup *s = machine_state.setup;
        machine_state.screen = screen_setup(s->bitmap_width, s->bitmap_height, machine_state.pixel_depth, s->video_flags);
        ok = machine_state.screen != nullptr;
    }
    ok = ok && open_ui_font() == 0 && init_palette() == 0;
    if (!ok) {
        close_display();
        return 1;
    }
    return 0;
}

// Releases each item only if it exists and then nulls it, so it also serves a display that was
// only partly opened.
void close_display() {
    for (TileSet *&set : machine_state.tile_sets) {
        if (set) release_tile_set(set);
        set = nullptr;
    }
    if (machine_state.ui_font) release_tile_set(machine_state.ui_font);
    machine_state.ui_font = nullptr;
    release_pens();
    if (machine_state.screen) release_bitmap(machine_state.screen);
    machine_state.screen = nullptr;
    release_palette();
}

// --- start, run and shutdown -------------------------------------------------

// Regions needed only to set the machine up are scrambled and given back.
static void release_regions_after_start() {
    // Seed of a xorshift generator. It must not be zero, since the three shifts would then yield
    // zero for ever; the sequence runs on from one region to the next.
    uint32_t noise = 0x2545f491u;
    for (int i = 0; i < MAX_REGIONS; i++) {
        if (!(machine_state.region_kind[i] & REGION_RELEASE_AFTER_START) || !machine_state.region_base[i]) continue;
        uint8_t *p = machine_state.region_base[i];
        for (uint32_t k = 0; k < machine_state.region_size[i]; k++) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            p[k] = static_cast<uint8_t>(noise);
        }
        release_region_pages(p, machine_state.region_size[i]);
        // The null base marks the region as gone, so release_machine will not release its pages
        // again.
        machine_state.region_base[i] = nullptr;
    }
}

static void load_backup_memory() {
    auto io = machine_state.setup->backup_memory_io;
    if (!io) return;
    GameFile *file = game_file_open(machine_state.game->short_name, nullptr, FILE_NVRAM, 0);
    // The handler is called even when no file was found, with a null pointer that it has to
    // accept.
    io(file, 0);
    if (file) game_file_close(file);
}

// The handler is called even when the NVRAM file cannot be made: it saves more than that
// file (the memory card), and writes to the file only when it has one.
static void save_backup_memory() {
    auto io = machine_state.setup->backup_memory_io;
    if (!io) return;
    GameFile *file = game_file_open(machine_state.game->short_name, nullptr, FILE_NVRAM, 1);
    io(file, 1);
    if (file) game_file_close(file);
}

// Each failure undoes the stages already opened, in reverse order, and returns 1. Once all of them
// are open the result is 0, even if the player leaves at a notice and no emulation takes place.
int launch_emulation() {
    const MachineSetup *setup = machine_state.setup;
    if (open_display()) {
        log_first_failure("Unable to initialize display");
        return 1;
    }
    if (setup->start_video && setup->start_video() != 0) {
        log_first_failure("Unable to start video emulation");
        close_display();
        return 1;
    }
    if (open_audio_chain() != 0) {
        log_first_failure("Unable to start audio emulation");
        if (setup->stop_video) setup->stop_video();
        close_display();
        return 1;
    }
    release_regions_after_start();

    bool confirmed = true;
    // A nonzero result from a notice means the player backed out. The slices are then skipped and
    // neither backup memory nor input settings are written, but the closing steps below still run.
    if (input_settings_found == 0 && show_legal_notice() != 0) confirmed = false;
    if (confirmed && show_start_notices() != 0) confirmed = false;

    if (confirmed) {
        snapshot_name_counter = 0;
        build_main_menu();
        build_slider_list();
        menu_state = 0;
        slider_state = 0;
        pause_step_pending = 0;
        // Backup memory is loaded before the first slice, so the game starts with it in place, and
        // saved only after drive_cpu_slices returns.
        load_backup_memory();
        drive_cpu_slices();
        save_backup_memory();
        save_input_settings();
    }
    close_audio_chain();
    if (setup->stop_video) setup->stop_video();
    close_display();
    return 0;
}

static void close_display_and_keys() {
    // Undoes the display mode in use; the direct LCD registers are restored only if the frame
    // buffer was mapped. The key input is closed in every mode.
    if (display_mode == DISPLAY_GAPI) {
        GXCloseDisplay();
    } else if (display_mode == DISPLAY_DIRECT_LCD && frame_buffer_base) {
        // Saved in the order 0x000, 0x040, 0x0c0; restored the other way round.
        static constexpr uint32_t offsets[3] = {0x000, 0x040, 0x0c0};
        uint8_t *controller = frame_buffer_base + LCD_CONTROLLER_OFFSET;
        for (int i = 2; i >= 0; i--) {
            volatile uint32_t *reg = reinterpret_cast<volatile uint32_t *>(controller + offsets[i]);
            *reg = saved_lcd_registers[i];
        }
    }
    GXCloseInput();
}

// The index must name a real entry of game_list, as it is not checked against the terminating
// null. Returns 0 after a completed launch and 1 if preparation or launch failed.
int play_game_by_index(int index) {
    const GameEntry *game = game_list[index];
    machine_state.game = current_game = game;
    machine_state.setup = current_setup = game->setup;
    machine_state.pixel_depth = 16;
    machine_state.audio_rate = 0;
    record_stream = run_options.record_file;
    playback_stream = run_options.playback_file;
    osd_key_locked = run_options.osd_key_locked;

    machine_state.screen_rotation = game->game_flags & GAME_ORIENTATION_MASK;
    machine_state.ui_rotation = 0;
    // Cleared for each run so that a failure in an earlier game does not silence this one's
    // message.
    first_failure_logged = 0;

    platform_start();

    int result = 1;
    if (prepare_emulation() != 0) {
        log_first_failure("Unable to initialize machine emulation");
    } else {
        result = launch_emulation();
    }
    // Reached on success and failure alike. It follows launch_emulation, which has closed video
    // and sound by then, so nothing there still uses the regions.
    release_machine();
    close_display_and_keys();
    return result;
}
