// Running one game: the order of start-up and shutdown, and every failure path.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <string>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "neogeo/ym2610.h"
#include "handheld/gx.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "rom/romload.h"
#include "support/doubles.h"
#include "ui/uifont.h"

// Plays a game through play_game_by_index with doubles for the platform, files, screen, font and
// sound, then compares the noted calls, the log text and what is left in machine_state. The
// fixture rebuilds one shared game and its setup before a test, and the table loops repeat SetUp
// and TearDown per row because the log stream and the globals are shared. The font and tile tests
// call open_display and close_display directly and so fill machine_state themselves. The core
// table test expects the process to exit and runs in a child.
extern UiFontLayout last_font_layout;

namespace {

// A coin read at every frame start and a paddle stepped at every end of vblank, so the
// key queries show when the ports are updated.
const InputField some_fields[] = {
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x0001, 0x0001, IPT_COIN1, label_from_defaults},
    {KEY_0 + 5, SEQ_NONE, IPT_EXTENSION, nullptr},
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x00ff, 0x007f, IPT_PADDLE, label_from_defaults},
    {0x0000, 0x00ff, IPT_EXTENSION | 100 << 8 | 4 << 16, nullptr},
    {KEY_LEFT, SEQ_NONE, IPT_EXTENSION, nullptr},
    {KEY_RIGHT, SEQ_NONE, IPT_EXTENSION, nullptr},
    {0, 0, IPT_END, nullptr},
};
// More fields than the port state can follow: the bindings cannot be built.
const InputField *too_many_fields() {
    // Static, so the returned pointer stays valid after the call. The resize counts the port entry
    // already there, leaving MAX_INPUT_FIELDS + 1 fields behind it, one over the limit.
    static std::vector<InputField> fields = [] {
        std::vector<InputField> f(1, InputField{0xffff, 0xffff, IPT_PORT, nullptr});
        f.resize(1 + MAX_INPUT_FIELDS + 1, InputField{0x0001, 0x0001, IPT_UNKNOWN, nullptr});
        f.push_back({0, 0, IPT_END, nullptr});
        return f;
    }();
    return fields.data();
}

std::vector<std::string> machine_events;

// Records twice: machine_events tells whether a file was passed, and note_call places the event
// among the doubles' calls. A null file gives "load none" or "save none".
void backup_io(GameFile *file, int write) {
    machine_events.push_back(std::string(write ? "save" : "load") + (file ? " file" : " none"));
    note_call(write ? "backup save" : "backup load");
}
// Returned by start_video; a non-zero value makes the start-up fail at that step.
int video_result;
int start_video() {
    note_call("start_video");
    return video_result;
}
// Whether CPU 0's lookup tables existed when the game was set up and when video stopped.
bool tables_at_init, tables_at_video_stop;
// Whether the bindings existed when the game was set up.
bool bindings_at_init;
// CPU 0's read table stands for the whole set of lookup tables.
bool tables_built() { return machine_state.cpu_memory[0].read_table != nullptr; }
// Samples the tables during the call, because they are gone by the time play_game_by_index
// returns.
void stop_video() {
    note_call("stop_video");
    tables_at_video_stop = tables_built();
}
// Bindings and tables are sampled here since both are released before a test can look at them.
void game_init() {
    note_call("game_init");
    tables_at_init = tables_built();
    bindings_at_init = machine_state.input_fields && machine_state.input_defaults;
}

// A read map with a code that is neither a special value nor a handler.
const ReadRange invalid_map[] = {
    {0x0000, 0x0fff, ReadAccess(static_cast<MapHandlerCode>(-5))},
    {MAP_END, 0, {}},
};

const Ym2610Setup ym_config = {1, 8000000, {}, {}, {}, {}, {}, {}, {}, {}, {}};

// Returns a fresh value so that SetUp can undo whatever a test changed in the shared setup.
MachineSetup make_setup() {
    MachineSetup s{};
    s.sound_chips[0] = {1, &ym_config};
    s.cpus[0].cpu_kind = CPU_M68000;
    s.cpus[0].clock_hz = 12000000;
    s.cpus[1].cpu_kind = CPU_Z80 | CPU_AUDIO | CPU_16BIT_PORTS;
    s.cpus[1].clock_hz = 6000000;
    s.frame_rate = 60.0f;
    s.sync_points_per_frame = 1;
    s.bitmap_width = 320;
    s.bitmap_height = 256;
    s.visible_rect = {8, 311, 16, 239};
    s.colour_count = 4096;
    s.colour_lookup_size = 4096;
    s.video_flags = VIDEO_DYNAMIC_PALETTE;
    s.start_video = start_video;
    s.stop_video = stop_video;
    s.backup_memory_io = backup_io;
    return s;
}

// The game entry stores this object's address, so SetUp assigns a new value to it and does not
// replace the object.
MachineSetup setup = make_setup();

// ROM lists for the real loader; the file doubles find no ROM file.
const RomEntry one_region[] = {rom_region(4096, 0x81), rom_end()};
const RomEntry released_region[] = {rom_region(4096, 0x89 | REGION_RELEASE_AFTER_START), rom_end()};
const RomEntry missing_required[] = {rom_region(4096, 0x81), rom_load("absent.rom", 0, 1024, 0x12345678), rom_end()};
// A checksum of 0 marks a file with no known good dump: its absence is a warning and the game
// still runs. The non-zero checksum in the list above makes an absent file fatal.
const RomEntry missing_no_dump[] = {rom_region(4096, 0x81), rom_load("nodump.rom", 0, 1024, 0), rom_end()};
// The loader's closing line, expected even when the list names no file. A log without it shows
// that the run failed before the ROM step.
const std::string rom_end_line = std::string(20, ' ') + "\n";

GameEntry game = {".\\drivers\\test", nullptr, "testgame", "Test Game", "2026", "Nobody", &setup,
                  some_fields, game_init, nullptr, 0};

class Lifecycle : public ::testing::Test {
protected:
    char log_text[4096] = {};
    void SetUp() override {
        reset_doubles();
        machine_events.clear();
        video_result = 0;
        tables_at_init = tables_at_video_stop = bindings_at_init = false;
        // Undoes earlier changes to the setup, such as an invalid read map or a removed backup
        // callback.
        setup = make_setup();
        game.game_flags = 0;
        game.input_template = some_fields;
        game.rom_list = nullptr;
        game_list[0] = &game;
        game_list[1] = nullptr;
        machine_state.ui_width = machine_state.ui_height = 0;
        // The stream gets one byte less than the zeroed buffer, so the text stays terminated even
        // when the log fills up.
        log_file = fmemopen(log_text, sizeof log_text - 1, "w");
        gx_state = GxState{};
        // Without this reset, a failure logged by an earlier row or test would silence the
        // messages expected now.
        first_failure_logged = 0;
    }
    // A test may have closed the stream and cleared the pointer already, hence the check; clearing
    // it here keeps later code from writing to a closed stream.
    void TearDown() override {
        if (log_file) std::fclose(log_file);
        log_file = nullptr;
    }
    std::string log() {
        // The stream is buffered, so text reaches log_text only after a flush.
        if (log_file) std::fflush(log_file);
        return log_text;
    }
    // The calls named here, in the order they happened.
    std::vector<std::string> calls_among(std::initializer_list<const char *> names) {
        // The outer loop walks the recorded calls, so the result keeps their order and repeats,
        // whatever the order of the names.
        std::vector<std::string> out;
        for (const std::string &c : double_calls)
            for (const char *n : names)
                if (c == n) out.push_back(c);
        return out;
    }
};

TEST_F(Lifecycle, RunsEveryStepInOrder) {
    // Even a file of an older version counts as found: the expected calls contain no
    // show_legal_notice.
    doubles.input_files["testgame"] = std::string("ZOLTCFG\x07", 8);  // present, of an older version
    doubles.nvram_exists = true;
    doubles.note_key_queries = true;
    game.rom_list = missing_no_dump;  // looked for by name, then by CRC text
    // The missing ROM has no known dump, so the run still returns 0.
    EXPECT_EQ(play_game_by_index(0), 0);
    std::vector<std::string> expected = {
        "platform_start", "game_file_open 1 r",
        "game_file_open 1 r", "game_file_open 5 r", "game_file_open 5 r", "game_file_close", "is_key_held 31", "game_init", "screen_setup",
        "decode_ui_font", "prepare_pens", "start_video", "audio_out_start", "open_ym2610_chips", "show_start_notices",
        "build_main_menu", "build_slider_list", "game_file_open 3 r", "backup load", "game_file_close",
        // the run loop: one frame, then the double's user interface quits
        "restart_ym2610_chips", "is_key_held 31",
        "run_frame_ui", "is_key_held 31", "is_key_held 81", "is_key_held 82", "game_file_open 3 w", "backup save", "game_file_close", "game_file_open 5 w", "game_file_close", "game_file_open 5 w", "game_file_close",
        "close_ym2610_chips", "audio_out_stop", "stop_video", "release_pens", "release_bitmap",
    };
    // Compares the complete list, so one added, dropped or moved call fails here. Shutdown mirrors
    // start-up: the sound chips close before the audio output, then video stops, then the pens and
    // the bitmap go.
    EXPECT_EQ(double_calls, expected);
    // The memory tables are built before the game is set up and released after video stops.
    EXPECT_TRUE(tables_at_init);
    EXPECT_TRUE(bindings_at_init);
    EXPECT_TRUE(tables_at_video_stop);
    // The tables existed while video stopped and are gone now, which places their release between
    // the two.
    EXPECT_FALSE(tables_built());
    EXPECT_EQ(log(), "loading nodump.rom  \n" + rom_end_line +
                         "nodump.rom   NOT FOUND (NO GOOD DUMP KNOWN)\nWARNING: the game might not run correctly.\n");
    EXPECT_EQ(gx_state.display_closes, 1);
    EXPECT_EQ(gx_state.input_closes, 1);
    EXPECT_EQ(machine_events, (std::vector<std::string>{"load file", "save file"}));
    EXPECT_EQ(machine_state.screen, nullptr);
    EXPECT_EQ(machine_state.ui_font, nullptr);
    EXPECT_EQ(machine_state.colour_lookup, nullptr);
    EXPECT_EQ(machine_state.input_fields, nullptr);
    EXPECT_EQ(machine_state.pixel_depth, 16);
}

TEST_F(Lifecycle, FailuresLogTheFirstMessageAndReleaseEverything) {
    // The rows follow the order of the start-up steps, and the three flags tell how far each got.
    // A failed start_video gets no stop_video, while a failed audio start does, since video was
    // already running; the chips that failed to start are not closed.
    struct Row {
        const char *name;
        void (*arrange)();
        std::string log;
        bool video_stopped, audio_closed, ran;
    } rows[] = {
        {"bindings", [] { game.input_template = too_many_fields(); }, "Unable to initialize machine emulation\n", false, false, false},
        // Missing required files: the loader's report stands in for the bring-up message.
        {"roms", [] { game.rom_list = missing_required; },
         "loading absent.rom  \n" + rom_end_line +
             "absent.rom   NOT FOUND\nERROR: required files are missing, the game cannot be run.\n",
         false, false, false},
        {"memory tables", [] { setup.cpus[0].read_ranges = invalid_map; },
         rom_end_line + "memory: CPU 0 read range 00000000-00000fff has the invalid code -5\n"
         "Unable to initialize machine emulation\n", false, false, false},
        // More colours than 16-bit pens can name.
        {"palette start", [] { setup.colour_count = 70000; }, rom_end_line + "Unable to initialize display\n", false, false, false},
        {"screen", [] { doubles.screen_fails = true; }, rom_end_line + "Unable to initialize display\n", false, false, false},
        {"font", [] { doubles.font_fails = true; }, rom_end_line + "Unable to initialize display\n", false, false, false},
        {"palette init", [] { doubles.pens_fail = true; }, rom_end_line + "Unable to initialize display\n", false, false, false},
        {"video", [] { video_result = 1; }, rom_end_line + "Unable to start video emulation\n", false, false, false},
        {"audio", [] { doubles.ym2610_start_result = 1; }, rom_end_line + "Unable to start audio emulation\n", true, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        // Set before arrange runs, so that the "roms" row can replace it with its own list.
        game.rom_list = one_region;
        r.arrange();
        // Each row must end in 1, unlike a declined notice, which returns 0.
        EXPECT_EQ(play_game_by_index(0), 1);
        EXPECT_EQ(log(), r.log);
        EXPECT_EQ(call_count("stop_video") == 1, r.video_stopped);
        EXPECT_EQ(call_count("close_ym2610_chips") == 1, r.audio_closed);
        EXPECT_EQ(call_count("run_frame_ui") == 1, r.ran);
        // Nothing is left allocated, whichever step failed.
        EXPECT_EQ(machine_state.region_base[0], nullptr);
        EXPECT_FALSE(tables_built());
        EXPECT_EQ(machine_state.screen, nullptr);
        EXPECT_EQ(machine_state.input_fields, nullptr);
        EXPECT_EQ(machine_state.input_defaults, nullptr);
        EXPECT_EQ(machine_state.ui_font, nullptr);
        EXPECT_EQ(machine_state.colour_lookup, nullptr);
        // The input is closed once even in the "bindings" row, which fails before the ROMs are
        // loaded.
        EXPECT_EQ(gx_state.input_closes, 1);
        // Closes this row's stream before the next SetUp opens another on the same buffer.
        TearDown();
    }
}

TEST_F(Lifecycle, OnlyTheFirstFailureIsLogged) {
    log_first_failure("one");
    log_first_failure("two");
    EXPECT_EQ(log(), "one\n");
}

TEST_F(Lifecycle, WithoutALogStreamFailuresAreDropped) {
    std::fclose(log_file);
    log_file = nullptr;
    game.rom_list = missing_required;
    EXPECT_EQ(play_game_by_index(0), 1);
    // The flag is raised even with no stream to write to, so the failure takes its usual path and
    // only the text is lost.
    EXPECT_EQ(first_failure_logged, 1);
}

// Declining is no error: the result is 0 and the log stays empty. Only the run loop, the backup
// memory and the saving of settings are skipped.
TEST_F(Lifecycle, DecliningANoticeSkipsTheRunButStopsEverything) {
    struct Row {
        const char *name;
        int settings_found, legal, start;
        bool legal_shown;
    } rows[] = {
        {"legal refused", 0, 1, 0, true},
        {"start notice refused", 1, 0, 1, false},
        {"start notice refused after legal", 0, 0, 1, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        // A settings file suppresses the legal notice; without one the notice comes first and its
        // refusal alone ends the game.
        if (r.settings_found) doubles.input_files["testgame"] = std::string("ZOLTCFG\x08", 8);
        doubles.legal_notice_result = r.legal;
        // A non-zero result refuses. In the third row the legal notice returns 0 and the start
        // notice 1, so both are shown before the game ends.
        doubles.start_notices_result = r.start;
        doubles.nvram_exists = true;
        EXPECT_EQ(play_game_by_index(0), 0);
        EXPECT_EQ(log(), "");
        EXPECT_EQ(call_count("show_legal_notice"), r.legal_shown ? 1 : 0);
        // Kind 5 opened for writing is the settings file, so a declined game leaves the stored
        // settings untouched.
        EXPECT_EQ(calls_among({"run_frame_ui", "backup load", "backup save", "game_file_open 5 w"}),
                  std::vector<std::string>{});
        EXPECT_EQ(calls_among({"close_ym2610_chips", "stop_video", "release_pens"}),
                  (std::vector<std::string>{"close_ym2610_chips", "stop_video", "release_pens"}));
        EXPECT_TRUE(tables_at_video_stop);
        EXPECT_FALSE(tables_built());
        TearDown();
    }
}

// The callback runs at both ends even without a file: a null file on load tells the game that
// nothing was stored, and a file that cannot be created reaches it as null on save.
TEST_F(Lifecycle, BackupMemoryFollowsTheNvramFile) {
    struct Row {
        const char *name;
        bool exists, create_fails;
        std::vector<std::string> events;
    } rows[] = {
        {"no file yet", false, false, {"load none", "save file"}},
        {"file exists", true, false, {"load file", "save file"}},
        {"cannot create", true, true, {"load file", "save none"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        doubles.nvram_exists = r.exists;
        doubles.nvram_create_fails = r.create_fails;
        EXPECT_EQ(play_game_by_index(0), 0);
        EXPECT_EQ(machine_events, r.events);
        TearDown();
    }
    SetUp();
    setup.backup_memory_io = nullptr;
    EXPECT_EQ(play_game_by_index(0), 0);
    // With no callback the backup file is opened neither for reading nor for writing; the sum is 0
    // only if both counts are.
    EXPECT_EQ(call_count("game_file_open 3 r") + call_count("game_file_open 3 w"), 0);
}

// A null template is allowed: the game is still set up and run, just without bindings.
TEST_F(Lifecycle, GameWithoutInputTemplateHasNoBindings) {
    game.input_template = nullptr;
    EXPECT_EQ(play_game_by_index(0), 0);
    EXPECT_FALSE(bindings_at_init);
    EXPECT_EQ(call_count("game_init"), 1);
}

TEST_F(Lifecycle, RegionsReleasedAfterStartKeepTheirSize) {
    game.rom_list = released_region;
    uint8_t *base_during_run = nullptr;
    uint32_t size_during_run = 0;
    // The callback is a plain function pointer, so its lambda cannot capture; these static
    // pointers lead it to the locals.
    static uint8_t **base_seen;
    static uint32_t *size_seen;
    base_seen = &base_during_run;
    size_seen = &size_during_run;
    setup.backup_memory_io = [](GameFile *, int write) {
        // Looks only at the load call, which comes after start-up has released the region.
        if (!write) {
            *base_seen = machine_state.region_base[0];
            *size_seen = machine_state.region_size[0];
        }
    };
    EXPECT_EQ(play_game_by_index(0), 0);
    EXPECT_EQ(base_during_run, nullptr);
    // Also proves that the callback ran: the null base above would hold even if it had not, but
    // the size starts at 0.
    EXPECT_EQ(size_during_run, 4096u);
    EXPECT_EQ(machine_state.region_size[0], 0u);  // cleared at the end of the run
}

// GAPI closes its display; the direct LCD mode puts the controller words back instead.
TEST_F(Lifecycle, ClosingTheDisplayFollowsItsMode) {
    // Reaches 0x1000 bytes past the controller offset, enough for the highest word used, at 0x0c0.
    const size_t span = LCD_CONTROLLER_OFFSET + 0x1000;
    uint8_t *fb = static_cast<uint8_t *>(mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(fb, MAP_FAILED);
    // Offsets are in bytes from the start of the controller and are added before the cast to a
    // word pointer.
    auto reg = [&](uint32_t offset) { return reinterpret_cast<uint32_t *>(fb + LCD_CONTROLLER_OFFSET + offset); };
    struct Row {
        int mode;
        int display_closes;
        uint32_t r000, r040, r0c0;
    } rows[] = {
        {DISPLAY_GAPI, 1, 0, 0, 0},
        {DISPLAY_RAW_FRAMEBUFFER, 0, 0, 0, 0},
        {DISPLAY_DIRECT_LCD, 0, 0x11111111, 0x22222222, 0x33333333},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        SetUp();
        *reg(0x000) = *reg(0x040) = *reg(0x0c0) = 0;
        doubles.platform_display_mode = r.mode;
        frame_buffer_base = fb;
        // The three saved words belong to offsets 0x000, 0x040 and 0x0c0. The registers were
        // zeroed just before, so a non-zero word after the run was put back by the shutdown.
        saved_lcd_registers[0] = 0x11111111;
        saved_lcd_registers[1] = 0x22222222;
        saved_lcd_registers[2] = 0x33333333;
        EXPECT_EQ(play_game_by_index(0), 0);
        // Only the GAPI row expects a display close, while the input is closed in all three modes.
        EXPECT_EQ(gx_state.display_closes, r.display_closes);
        EXPECT_EQ(gx_state.input_closes, 1);
        EXPECT_EQ(*reg(0x000), r.r000);
        EXPECT_EQ(*reg(0x040), r.r040);
        EXPECT_EQ(*reg(0x0c0), r.r0c0);
        TearDown();
    }
    // Cleared before the unmapping, so that no later shutdown writes through a stale pointer.
    frame_buffer_base = nullptr;
    munmap(fb, span);
}

TEST_F(Lifecycle, OrientationComesFromTheGameFlags) {
    game.game_flags = ORIENT_SWAP_XY | ORIENT_FLIP_X | GAME_NOT_WORKING;
    EXPECT_EQ(play_game_by_index(0), 0);
    // The GAME_NOT_WORKING bit must not leak into the rotation, and the user interface stays
    // unrotated.
    EXPECT_EQ(machine_state.screen_rotation, uint32_t(ORIENT_SWAP_XY | ORIENT_FLIP_X));
    EXPECT_EQ(machine_state.ui_rotation, 0u);
}

// The first two rows bracket the switch: at width 420, a height of 419 still gets the small cell
// and 420 the large one. The 12x8 flag wins even at 640 by 480, which would be big enough for the
// large cell.
TEST_F(Lifecycle, UiFontFollowsTheUiArea) {
    struct Row {
        int w, h;
        uint32_t traits;
        UiFontLayout layout;
        int cell_w, cell_h;
    } rows[] = {
        {420, 419, 0, UiFontLayout::Cell6x8, 6, 8},
        {420, 420, 0, UiFontLayout::Cell12x16, 12, 16},
        {640, 480, VIDEO_UI_FONT_12X8, UiFontLayout::Cell12x8, 12, 8},
        {240, 320, 0, UiFontLayout::Cell6x8, 6, 8},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.w * 1000 + r.h);
        setup.video_flags = VIDEO_DYNAMIC_PALETTE | r.traits;
        // open_display is called without play_game_by_index, so the game and setup pointers must
        // be filled in by hand.
        machine_state.game = &game;
        machine_state.setup = &setup;
        machine_state.ui_width = r.w;
        machine_state.ui_height = r.h;
        ASSERT_EQ(open_display(), 0);
        EXPECT_EQ(last_font_layout, r.layout);
        EXPECT_EQ(machine_state.ui_cell_width, r.cell_w);
        EXPECT_EQ(machine_state.ui_cell_height, r.cell_h);
        EXPECT_EQ(machine_state.ui_font->colour_code_count, 2);
        // Releases the font and screen of this row before the next one opens its own.
        close_display();
    }
}

TEST_F(Lifecycle, TileLayoutFractionsResolveAgainstTheRegion) {
    static TileLayout layout = {};
    layout.tile_width = layout.tile_height = 8;
    layout.bitplanes = 2;
    // The region has 1024 * 8 = 8192 bits and a tile takes 64, so the whole holds 128 tiles and
    // half of it 64.
    layout.tile_count = region_fraction(1, 2);  // half the region's tiles
    // A quarter of 8192 bits plus 4 is bit 2052.
    layout.plane_bit[0] = region_fraction(1, 4, 4);
    layout.plane_bit[1] = 0;
    // Eight columns one bit apart and eight rows 8 bits apart fill the 64-bit stride exactly.
    for (int i = 0; i < 8; i++) layout.column_bit[i] = i, layout.row_bit[i] = 8 * i;
    layout.tile_stride_bits = 64;
    static const TileDecodeEntry list[] = {{0x89, 0, &layout, 16, 4}, {TILE_LIST_END, 0, nullptr, 0, 0}};
    static uint8_t region[1024];
    region[0] = 0x80;                 // plane 1 at bit 0
    // Bit 2052 lies in byte 256 at bit 4 counted from the top, which is mask 0x08.
    region[(1024 * 8 / 4 + 4) / 8] = 0x08;  // plane 0 at a quarter of the region plus 4 bits
    setup.tile_decode_list = list;
    machine_state.game = &game;
    machine_state.setup = &setup;
    // Slot 3 is used on purpose: the decode list names the region by its kind 0x89, not by its
    // position.
    machine_state.region_base[3] = region;
    machine_state.region_size[3] = sizeof region;
    machine_state.region_kind[3] = 0x89;
    ASSERT_EQ(open_display(), 0);
    ASSERT_NE(machine_state.tile_sets[0], nullptr);
    const TileSet &set = *machine_state.tile_sets[0];
    EXPECT_EQ(set.tile_count, 1024 * 8 / 64 / 2);
    // Both planes set their bit, giving 3. A wrong offset for either plane would leave 1, 2 or 0.
    EXPECT_EQ(set.pixels[0], 3);  // both resolved plane offsets land on pixel (0, 0)
    EXPECT_EQ(set.pixels[1], 0);
    // The 16 in the decode list is where this tile set's colours start in the lookup table.
    EXPECT_EQ(set.colour_lookup, machine_state.colour_lookup + 16);
    EXPECT_EQ(set.colour_code_count, 4);
    close_display();
    // A layout reaching past its region ends the set-up.
    layout.tile_count = 200;
    // 200 tiles of 64 bits need 12800 bits, more than the 8192 in the region, so the display fails
    // to open and no tile set is kept.
    EXPECT_EQ(open_display(), 1);
    EXPECT_EQ(machine_state.tile_sets[0], nullptr);
    // The region is a static array that the loader did not allocate, so the slot is emptied before
    // another test can use or release it.
    machine_state.region_base[3] = nullptr;
    machine_state.region_size[3] = 0;
    machine_state.region_kind[3] = 0;
}

TEST(CoreTable, AMisnumberedRowEndsTheProgram) {
    // The statement runs in a child process, so the bad table row and the setup pointer do not
    // reach other tests. The row claims id 5 but sits in slot 1, and binding must exit with code
    // 1; the empty pattern accepts whatever is printed.
    EXPECT_EXIT(
        {
            static CpuCore wrong = dummy_cpu_core;
            wrong.core_id = 5;
            cpu_core_table[1] = &wrong;
            static MachineSetup s{};
            current_setup = &s;
            bind_cpu_cores();
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
