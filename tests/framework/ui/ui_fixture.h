// A machine for the in-game interface: a Neo-Geo-sized screen, the real interface font and
// palette, a game on the Neo-Geo BIOS with switches, keys and a paddle, two tile sets and
// two mixer channels. Keys come from a script of frames, one entry per frame shown; the
// screen is read back by matching the font's glyphs.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gamedata/datafile.h"
#include "handheld/device.h"
#include "input/inptport.h"
#include "input/inputcfg.h"
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "machine/osdepend.h"
#include "machine/timer.h"
#include "neogeo/neogeo_board.h"
#include "neogeo/ym2610.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "support/doubles.h"
#include "launcher/png_reader.h"
#include "ui/ui.h"
#include "video/png.h"
#include "video/palette.h"
#include "video/snapshot.h"
#include "video/tiles.h"
#include "rom/romload.h"

namespace ui_fixture {

namespace fs = std::filesystem;

// Keys held on the frame being shown, and those of the frames to come.
inline std::set<int> held;
inline std::deque<std::set<int>> script;
inline int frames_shown;
// Called at every frame shown, after the keys of the next frame are taken.
inline std::function<void()> on_frame;

// Checks run when the script reaches them, on the screen as it is shown at that frame
// (also inside the interface's own loops: pause, notices, the viewer).
constexpr int CHECK = -1;
inline std::deque<std::function<void()>> checks;
inline void check(std::function<void()> f) {
    checks.push_back(std::move(f));
    script.push_back({CHECK});
}

inline void next_keys() {
    frames_shown++;
    handheld_clock_advance(16667);  // a frame's time passes while it is shown
    while (!script.empty() && script.front().count(CHECK)) {
        script.pop_front();
        if (!checks.empty()) {
            auto f = std::move(checks.front());
            checks.pop_front();
            f();
        }
    }
    static int empty_ticks;
    if (script.empty()) {
        // A test that ran out of script inside a loop of the interface is ended by it.
        static const std::set<int> way_out[4] = {{KEY_ESC}, {}, {KEY_ENTER}, {}};
        held = ++empty_ticks == 1 ? std::set<int>{} : way_out[empty_ticks % 4];
    } else {
        empty_ticks = 0;
        held = script.front();
        script.pop_front();
    }
    if (on_frame) on_frame();
}

// Keys that are pressed for a frame and let go; a set of them pressed together.
inline void press(std::initializer_list<int> codes) {
    script.push_back(std::set<int>(codes));
    script.push_back({});
}
inline void press(int code, int times = 1) {
    for (int i = 0; i < times; i++) press({code});
}
inline void hold(std::initializer_list<int> codes, int frames) {
    for (int i = 0; i < frames; i++) script.push_back(std::set<int>(codes));
}
inline void idle(int frames) { hold({}, frames); }
// A key pressed as the script's last entry, for what ends a run or a loop.
inline void last_key(int code) { script.push_back({code}); }

// Switches on a port of their own, keys of the game's own, a paddle.
inline const InputField test_inputs[] = {
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x0001, 0x0001, IPT_BUTTON1, label_from_defaults},
    {0x0002, 0x0002, IPT_COIN1, label_from_defaults},
    {0x0004, 0x0004, IPT_BIT | IPF_TOGGLE, "Toggle"},
    {KEY_B, SEQ_NONE, IPT_EXTENSION, nullptr},
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x0030, 0x0010, IPT_SWITCH_NAME, "Difficulty"},
    {0x0000, 0x0000, IPT_SWITCH_SETTING, "Easy"},
    {0x0000, 0x0010, IPT_SWITCH_SETTING, "Normal"},
    {0x0000, 0x0020, IPT_SWITCH_SETTING, "Hard"},
    {0x0040, 0x0040, IPT_SWITCH_NAME, "Free Play"},
    {0x0000, 0x0040, IPT_SWITCH_SETTING, "Off"},
    {0x0000, 0x0000, IPT_SWITCH_SETTING, "On"},
    {0x0300, 0x0300, IPT_SWITCH_NAME, "Lives"},  // no setting has its value
    {0x0000, 0x0000, IPT_SWITCH_SETTING, "1"},
    {0x0000, 0x0100, IPT_SWITCH_SETTING, "2"},
    {0x0800, 0x0800, IPT_SWITCH_NAME | IPF_CHEAT, "Invincible"},  // hidden: no cheats here
    {0x0000, 0x0800, IPT_SWITCH_SETTING | IPF_CHEAT, "Off"},
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x00ff, 0x0080, IPT_PADDLE, label_from_defaults},
    {0x0000, 0x00ff, IPT_EXTENSION | 30 << 8 | 4 << 16, nullptr},
    {0, 0, IPT_END, nullptr},
};
// Binding indexes of the switches and the paddle.
constexpr int DIFFICULTY = 5, FREE_PLAY = 9, LIVES = 12, PADDLE = 18;

// 8 x 8 tiles of 4 bits a pixel, one nibble a pixel in row order.
inline const TileLayout small_tiles = [] {
    TileLayout l{};
    l.tile_width = 8;
    l.tile_height = 8;
    l.tile_count = 64;
    l.bitplanes = 4;
    for (int p = 0; p < 4; p++) l.plane_bit[p] = uint32_t(3 - p);
    for (int c = 0; c < 8; c++) l.column_bit[c] = uint32_t(4 * c);
    for (int r = 0; r < 8; r++) l.row_bit[r] = uint32_t(32 * r);
    l.tile_stride_bits = 256;
    return l;
}();
// 16 x 16 tiles in the same form, from the same data.
inline const TileLayout large_tiles = [] {
    TileLayout l = small_tiles;
    l.tile_width = 16;
    l.tile_height = 16;
    l.tile_count = 16;
    for (int c = 0; c < 16; c++) l.column_bit[c] = uint32_t(4 * c);
    for (int r = 0; r < 16; r++) l.row_bit[r] = uint32_t(64 * r);
    l.tile_stride_bits = 1024;
    return l;
}();
inline const TileDecodeEntry test_graphics[] = {
    {0, 0, &small_tiles, 0, 256},
    {0, 0, &large_tiles, 256, 16},
    {0, 0, &large_tiles, 0, 256},  // as the Neo-Geo's sprites: set 2
    {TILE_LIST_END, 0, nullptr, 0, 0},
};

inline void draw_test_frame(ScreenBitmap *bitmap, int);

// The tiles of region 0: tile t has the value (x + y + t) & 15 at each pixel.
inline void fill_test_graphics(uint8_t *region) {
    for (int t = 0; t < 64; t++)
        for (int p = 0; p < 64; p++) {
            const int nibble = (p % 8 + p / 8 + t) & 15;
            uint8_t &b = region[t * 32 + p / 2];
            b = uint8_t(p % 2 ? (b & 0xf0) | nibble : (b & 0x0f) | nibble << 4);
        }
}
inline void test_game_init() { fill_test_graphics(machine_state.region_base[0]); }
inline const RomEntry test_roms[] = {rom_region(2048, REGION_GFX1), rom_end()};

// The test machine: the game on the BIOS record, its setup, a folder of its own (history
// texts, snapshots) as the current and the program folder, keys from the script.
class MachineTest : public ::testing::Test {
protected:
    bool own_game_list = true;  // the test machine is the game list's only game
    MachineSetup setup{};
    Ym2610Setup ym{1, 8000000, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    GameEntry bios{".\\drivers\\neogeo", nullptr, "neogeo", "Neo-Geo", "1990", "SNK", &setup, nullptr, nullptr,
                   nullptr, GAME_NOT_A_GAME};
    GameEntry game{".\\drivers\\test", &bios, "testgame", "Test Game", "2026", "Nobody", &setup, test_inputs,
                   test_game_init, test_roms, 0};
    fs::path folder;
    fs::path saved_cwd;
    char saved_directory[MAX_PROGRAM_PATH] = {};

    void SetUp() override {
        setenv("HANDHELD_HEADLESS", "1", 1);
        handheld_clock_set_step(0);
        reset_doubles();
        held.clear();
        script.clear();
        checks.clear();
        frames_shown = 0;
        on_frame = nullptr;
        doubles.key_held = [](int code) { return held.count(code) ? code : 0; };
        doubles.frame_tick = next_keys;
        doubles.ym2610_stream = true;
        for (int &f : function_pressed) f = 0;

        char name[] = "/tmp/ui-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "screenshots");
        saved_cwd = fs::current_path();
        fs::current_path(folder);
        std::strcpy(saved_directory, program_directory);
        std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s/", name);
        release_text_indexes();

        setup.frame_rate = 60.0f;
        setup.bitmap_width = 320;
        setup.bitmap_height = 256;
        setup.visible_rect = {8, 311, 16, 239};
        setup.colour_count = 4096;
        setup.colour_lookup_size = 4096 + 256;
        setup.video_flags = VIDEO_DYNAMIC_PALETTE;
        setup.tile_decode_list = test_graphics;
        setup.draw_frame = draw_test_frame;
        setup.sound_flags = 1;
        setup.sound_chips[0] = {1, &ym};
        if (own_game_list) {
            game_list[0] = &game;
            game_list[1] = nullptr;
        }
    }
    void TearDown() override {
        fs::current_path(saved_cwd);
        std::strcpy(program_directory, saved_directory);
        fs::remove_all(folder);
        release_text_indexes();
        on_frame = nullptr;
        doubles.frame_tick = nullptr;
        handheld_clock_set_step(1000);
    }
};

// --- reading the screen --------------------------------------------------------------------------

inline uint16_t pixel(int x, int y) { return static_cast<uint16_t *>(machine_state.screen->rows[y])[x]; }
// Whether the cell at this bitmap pixel holds the character in the colour given.
inline bool glyph_is(int x, int y, unsigned char c, int colour) {
    const TileSet *font = machine_state.ui_font;
    const ScreenBitmap *b = machine_state.screen;
    if (x < 0 || y < 0 || x + font->tile_width > b->width || y + font->tile_height > b->height) return false;
    const uint8_t *tile = font->pixels + size_t(c) * size_t(font->tile_pitch);
    const uint16_t *pens = font->colour_lookup + colour * font->pens_per_colour;
    for (int r = 0; r < font->tile_height; r++) {
        const uint16_t *row = static_cast<const uint16_t *>(b->rows[y + r]) + x;
        for (int col = 0; col < font->tile_width; col++)
            if (row[col] != pens[tile[r * font->row_pitch + col]]) return false;
    }
    return true;
}
// The character whose cell starts at this bitmap pixel, in the colour given, or 0.
inline char glyph_at(int x, int y, int colour) {
    for (int n = 0; n < 95 + 12; n++) {
        const int c = n < 95 ? 32 + n : 16 + n - 95;  // the printable ones, then the arrows
        if (glyph_is(x, y, static_cast<unsigned char>(c), colour)) return char(c);
    }
    return 0;
}
// Where the text stands on the screen (its first cell, from the interface origin), in
// normal or inverse colour.
inline bool find(const std::string &text, int colour, int *at_x, int *at_y) {
    const ScreenBitmap *b = machine_state.screen;
    const int cw = machine_state.ui_font->tile_width;
    for (int y = 0; y < b->height; y++)
        for (int x = 0; x < b->width; x++) {
            size_t i = 0;
            while (i < text.size() && glyph_is(x + int(i) * cw, y, static_cast<unsigned char>(text[i]), colour)) i++;
            if (i == text.size()) {
                if (at_x) *at_x = x - machine_state.ui_left;
                if (at_y) *at_y = y - machine_state.ui_top;
                return true;
            }
        }
    return false;
}
inline bool shows(const std::string &text, int colour = 0) { return find(text, colour, nullptr, nullptr); }
// The n characters at a point of the interface area ('?' where no glyph is).
inline std::string text_at(int x, int y, int n, int colour = 0) {
    std::string out;
    for (int i = 0; i < n; i++) {
        const char c =
            glyph_at(machine_state.ui_left + x + i * machine_state.ui_cell_width, machine_state.ui_top + y, colour);
        out += c ? c : '?';
    }
    return out;
}

// --- pictures ------------------------------------------------------------------------------------

// The visible area as a PNG file, as a snapshot writes it; false when it cannot be written.
inline bool save_picture(const fs::path &path) {
    const ClipRect &v = machine_state.setup->visible_rect;
    ScreenBitmap *area = make_padded_bitmap(v.max_x - v.min_x + 1, v.max_y - v.min_y + 1, 16);
    if (!area) return false;
    copy_bitmap(area, machine_state.screen, -v.min_x, -v.min_y);
    GameFile file{};
    file.file = std::fopen(path.c_str(), "wb");
    const bool written = file.file && write_png(&file, area);
    if (file.file) std::fclose(file.file);
    release_bitmap(area);
    return written;
}
// The RGB pixels of a PNG file, empty when it cannot be read.
inline std::vector<uint8_t> png_pixels(const fs::path &path, uint32_t *width, uint32_t *height) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    PngImage image{};
    const int read = png_read_file(f, &image);
    std::fclose(f);
    if (!read || image.colour_type != 2 || image.bit_depth != 8) return {};
    *width = image.width;
    *height = image.height;
    return image.pixels;
}
// The screen against the picture a person approved, pixel for pixel. When they differ (or
// there is none yet) the picture the test got is written beside it as <name>.got.png.
inline void expect_golden(const char *name) {
    const fs::path golden = fs::path(UI_FIXTURES) / (std::string(name) + ".png");
    const fs::path got = fs::path(UI_FIXTURES) / (std::string(name) + ".got.png");
    const fs::path now = fs::path("now.png");
    ASSERT_TRUE(save_picture(now));
    uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> expected = png_pixels(golden, &w1, &h1), actual = png_pixels(now, &w2, &h2);
    ASSERT_FALSE(actual.empty());
    if (expected.empty() || w1 != w2 || h1 != h2 || expected != actual) {
        fs::create_directories(got.parent_path());
        fs::copy_file(now, got, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "the screen differs from " << golden << "; it is in " << got;
    } else {
        fs::remove(got);
    }
}

// The interface of a game brought up as a run brings it up, driven one frame at a time.
class UiTest : public MachineTest {
protected:
    std::vector<uint8_t> graphics;

    void SetUp() override {
        MachineTest::SetUp();
        bring_up();
    }
    void TearDown() override {
        take_down();
        MachineTest::TearDown();
    }

    // What the run of a game makes before its first frame, as far as the interface uses it.
    void bring_up() {
        machine_state = MachineState{};
        machine_state.game = current_game = &game;
        machine_state.setup = current_setup = &setup;
        machine_state.pixel_depth = 16;
        graphics.assign(2048, 0);
        fill_test_graphics(graphics.data());
        machine_state.region_base[0] = graphics.data();
        machine_state.region_size[0] = uint32_t(graphics.size());
        ASSERT_EQ(allocate_input_codes(), 0);
        machine_state.input_fields = build_input_bindings(game.input_template);
        machine_state.input_defaults = build_input_bindings(game.input_template);
        input_port_state = InputPortState{};
        for (int &f : function_pressed) f = 0;
        load_default_keys();
        fit_ui_to_visible_area(8, 16, 311, 239);
        ASSERT_EQ(open_display(), 0);
        // Colours a person can tell apart in the pictures.
        for (int k = 0; k < setup.colour_count; k++)
            set_color_own_pen_mode(k, uint8_t(k * 37), uint8_t(k * 91 >> 2), uint8_t(k * 53 >> 4));
        reset_timer_pool();
        load_channel_levels(nullptr);
        ASSERT_EQ(open_audio_chain(), 0);
        build_main_menu();
        build_slider_list();
        menu_state = slider_state = pause_step_pending = 0;
        popup_frames_left = 0;
        screen_wipe_requested = full_refresh_request = 0;
        snapshot_name_counter = 0;
        audio_out_set_level_db(0);
    }
    void take_down() {
        close_audio_chain();
        close_display();
        save_default_keys();
        std::free(machine_state.input_fields);
        std::free(machine_state.input_defaults);
        release_input_codes();
        machine_state = MachineState{};
    }

    // One emulated frame from the interface's side: the picture, the interface, the frame shown.
    int frame() {
        if (screen_wipe_requested) {
            wipe_bitmap(machine_state.screen);
            screen_wipe_requested = 0;
        }
        draw_test_frame(machine_state.screen, full_refresh_request);
        full_refresh_request = 0;
        if (run_frame_ui()) return 1;
        platform_frame_tick();
        return 0;
    }
    // Frames until the script's last keys have been seen; 1 when the interface asked to quit.
    int run() {
        for (;;) {
            const bool last = script.empty();
            const int quit = frame();
            if (quit || last) {
                held.clear();
                return quit;
            }
        }
    }

    InputFieldBinding &binding(int i) { return machine_state.input_fields[i]; }

};

// The game's picture: a backdrop and a row of tiles, through the palette as a machine's video.
inline void draw_test_frame(ScreenBitmap *bitmap, int) {
    refresh_pens_own_pen_mode();
    const ClipRect visible = machine_state.setup->visible_rect;
    paint_bitmap_area(bitmap, machine_state.pen_of_colour[0x123], &visible);
    for (int t = 0; t < 38; t++)
        draw_tile_from_set(bitmap, machine_state.tile_sets[0], unsigned(t), 7, 0, 0, 8 + 8 * t, 200, &visible,
                           TRANSPARENCY_NONE);
}

}  // namespace ui_fixture
