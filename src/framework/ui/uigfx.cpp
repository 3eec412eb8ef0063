// The graphics viewer: the palette 256 colours a page, and every decoded tile set in any of
// its colour codes. A loop of its own: the machine does not run while it is open.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/driver.h"
#include "input/inptport.h"
#include "machine/osdepend.h"
#include "neogeo/neogeo_video.h"
#include "video/palette.h"
#include "video/snapshot.h"
#include "video/tiles.h"
#include "ui/ui.h"

namespace {

// State of one viewer session: first is the top-left tile, page the palette page, and lay_out_grid
// recomputes the grid fields.
struct Viewer {
    int bank = -1;  // -1 the palette, else the tile set shown
    int colour = 0;
    int first = 0;
    int page = 0;
    bool neo_sprites = false;
    int cols = 0, rows = 0, per_page = 0;
};

constexpr int SPRITE_SET = 2;

// The palette view and the tile views choose which colours keep their pens.
void refresh_pens_for_view() {
    refresh_pens_own_pen_mode();
    refresh_pens_own_pen_mode();
}

void set_all_usage(uint8_t value) {
    if (palette_state.usage_flags) std::memset(palette_state.usage_flags, value, size_t(palette_state.colour_count));
}

// Assigns rather than ORs, so a colour that set_all_usage marked loses COLOUR_SHOW_TRANSPARENT
// when it is one of those shown. Colours out of range are ignored.
void mark_colour_shown(int colour) {
    if (palette_state.usage_flags && colour >= 0 && colour < palette_state.colour_count)
        palette_state.usage_flags[colour] = COLOUR_IN_USE;
}

void draw_text_at(const char *text, int x, int y) { draw_ui_chars(text, text + std::strlen(text), x, y); }

void draw_palette_view(const Viewer &v) {
    const int colours = machine_state.setup ? machine_state.setup->colour_count : 0;
    // The colours on this page, at most 256: with 600 colours, page 2 has 600 - 512 = 88.
    int n = colours - v.page * 256;
    if (n > 256) n = 256;
    if (palette_state.usage_flags) {
        // Clears every mark and then marks this page, so the refresh sees only the colours shown.
        // The pens are read further down, after the refresh, so that they are current.
        set_all_usage(0);
        for (int k = 0; k < n; k++) mark_colour_shown(v.page * 256 + k);
        refresh_pens_for_view();
    }
    // Swatches are a third wider than a character, with three cells to their left for the row
    // labels: a cell 6 wide gives swatches 8 wide starting at 18.
    const int c = machine_state.ui_cell_width, h = machine_state.ui_cell_height, w = 4 * c / 3;
    char text[16];
    for (int g = 0; g < 16; g++) {
        std::snprintf(text, sizeof text, "%X", g);
        draw_text_at(text, 3 * c + w * g, 2 * h);
        if (g * 16 < n) {
            // A row label is the colour number without its last hex digit: on page 1, g = 2 prints
            // 12, and column 0 of that row is colour 0x120, or 288.
            std::snprintf(text, sizeof text, "%3X", v.page * 16 + g);
            draw_text_at(text, 0, (g + 3) * h);
        }
    }
    for (int k = 0; k < n && machine_state.pen_of_colour; k++) {
        const uint16_t pen = machine_state.pen_of_colour[v.page * 256 + k];
        // draw_ui_hline takes absolute coordinates, unlike draw_text_at, so the interface origin
        // is added here.
        const int x = machine_state.ui_left + 3 * c + w * (k % 16), y = machine_state.ui_top + (k / 16 + 3) * h;
        for (int row = 0; row < h; row++) draw_ui_hline(x, w, y + row, pen);
    }
    draw_text_at("PALETTE", 0, 0);
}

void draw_caption(const Viewer &v, int last) {
    char text[64];
    std::snprintf(text, sizeof text, "GFXSET %d COLOR %2X CODE %X-%X", v.bank, v.colour, v.first, last);
    draw_text_at(text, 0, 0);
}

// One sprite tile through the board's own drawer, which decodes tiles on first use: full
// size, no flips, pen 0 transparent, within the clip.
void draw_sprite_tile(const TileSet *set, int tile, int colour, int x, int y, const ClipRect *clip) {
    draw_zoomed_tile_16bit(machine_state.screen->rows, set, unsigned(tile), unsigned(colour), 0, 0, x, y, 16, 16,
                           full_tile_columns, unshrunk_line_steps, clip);
}

void draw_sprite_view(const Viewer &v, const TileSet *set) {
    const ClipRect clip = {machine_state.ui_left, machine_state.ui_left + machine_state.ui_width - 1, machine_state.ui_top,
                           machine_state.ui_top + machine_state.ui_height - 1};
    if (palette_state.usage_flags) {
        set_all_usage(COLOUR_IN_USE | COLOUR_SHOW_TRANSPARENT);
        const int g = set->pens_per_colour;
        for (int k = 0; k < g; k++) mark_colour_shown(v.colour * g + k);
        refresh_pens_for_view();
    }
    int last = 0;
    for (int j = 0; j < v.per_page && v.first + j < set->tile_count; j++) {
        const int x = machine_state.ui_left + (j % v.cols) * set->tile_width;
        const int y = machine_state.ui_top + (j / v.cols) * set->tile_height + machine_state.ui_cell_height + 1;
        draw_sprite_tile(set, v.first + j, v.colour, x, y, &clip);
        last = v.first + j;
    }
    draw_caption(v, last);
}

void draw_tile_view(const Viewer &v, const TileSet *set) {
    const uint32_t screen_rotation = machine_state.screen_rotation;
    // The tiles are drawn under the interface's orientation. The machine's is put back after the
    // loop, so a return added in between must restore it too.
    machine_state.screen_rotation = machine_state.ui_rotation;
    if (palette_state.usage_flags) {
        set_all_usage(COLOUR_IN_USE | COLOUR_SHOW_TRANSPARENT);
        const int g = set->pens_per_colour;
        const uint16_t *lookup = machine_state.colour_lookup;
        const int size = palette_state.lookup_size;
        // Only a colour table inside the palette's own names game colours.
        if (lookup && set->colour_lookup >= lookup && set->colour_lookup < lookup + size) {
            // Offset of the set's table inside the palette's: with offset 256, colour code 3 and
            // 16 pens per code, the entries are 304 to 319. Entries past the end are skipped.
            const long o = set->colour_lookup - lookup;
            for (int j = 0; j < g; j++) {
                const long entry = o + long(v.colour) * g + j;
                if (entry < size) mark_colour_shown(machine_state.raw_colour_lookup[entry]);
            }
        }
        refresh_pens_for_view();
    }
    // Flipped where the machine's orientation and the interface's differ, so tiles stand upright.
    const uint32_t differ = screen_rotation ^ machine_state.ui_rotation;
    int flip_x = differ & ORIENT_FLIP_X ? 1 : 0, flip_y = differ & ORIENT_FLIP_Y ? 1 : 0;
    // With the axes swapped, a horizontal difference becomes a vertical one, so the flips change
    // places: 1, 0 becomes 0, 1.
    if (machine_state.ui_rotation & ORIENT_SWAP_XY) {
        const int t = flip_x;
        flip_x = flip_y;
        flip_y = t;
    }
    int last = 0;
    for (int j = 0; j < v.per_page && v.first + j < set->tile_count; j++) {
        const int x = machine_state.ui_left + (j % v.cols) * set->tile_width;
        const int y = machine_state.ui_top + (j / v.cols) * set->tile_height + machine_state.ui_cell_height;
        draw_tile_from_set(machine_state.screen, set, unsigned(v.first + j), unsigned(v.colour), flip_x, flip_y, x, y,
                           nullptr, TRANSPARENCY_NONE);
        last = v.first + j;
    }
    machine_state.screen_rotation = screen_rotation;
    draw_caption(v, last);
}

const TileSet *shown_set(const Viewer &v) { return v.bank >= 0 ? machine_state.tile_sets[v.bank] : nullptr; }

// The grid of the tile views; a tile wider or taller than the interface area gives none.
void lay_out_grid(Viewer &v) {
    // A per_page of 0 keeps the draw loops from running, so they never divide by a zero cols. An
    // area of 320 by 224 with a cell height of 8 holds 20 by 13 tiles of 16 by 16, 260 a page.
    const TileSet *set = shown_set(v);
    v.cols = v.rows = v.per_page = 0;
    if (!set || set->tile_width <= 0 || set->tile_height <= 0) return;
    v.cols = machine_state.ui_width / set->tile_width;
    v.rows = (machine_state.ui_height - machine_state.ui_cell_height) / set->tile_height;
    if (v.rows < 0) v.rows = 0;
    v.per_page = v.cols * v.rows;
}

void draw_view(Viewer &v) {
    wipe_bitmap(machine_state.screen);
    const TileSet *set = shown_set(v);
    if (!set) {
        draw_palette_view(v);
        return;
    }
    // The first tile carries over from the previous set, which may have been longer. With 100
    // tiles and 40 a page, it is pulled back to 60.
    if (v.first >= set->tile_count) {
        v.first = set->tile_count - v.per_page;
        if (v.first < 0) v.first = 0;
    }
    if (v.bank == SPRITE_SET && v.neo_sprites) draw_sprite_view(v, set);
    else draw_tile_view(v, set);
}

bool held(int code) { return is_key_held(code) != 0; }

}  // namespace

void show_graphics_viewer() {
    const int colours = palette_state.usage_flags ? palette_state.colour_count : 0;
    uint8_t *saved_usage = nullptr;
    if (palette_state.usage_flags) {
        // At least one byte is asked for, so that null means a failure; malloc may return null for
        // size 0. Without the copy the flags could not be restored, so the viewer does not open.
        saved_usage = static_cast<uint8_t *>(std::malloc(size_t(colours > 0 ? colours : 1)));
        if (!saved_usage) return;
        std::memcpy(saved_usage, palette_state.usage_flags, size_t(colours));
    }
    Viewer v;
    v.neo_sprites = runs_on_neogeo_board() != 0;
    const int colour_count = machine_state.setup ? machine_state.setup->colour_count : 0;
    bool changed = true;
    for (;;) {
        // Recomputed on each pass, because the keys at the end of the previous pass may have
        // changed the set.
        lay_out_grid(v);
        if (changed) {
            draw_view(v);
            changed = false;
        }
        // Asked to close: the viewer ends, and so does the run at the frame's end.
        if (platform_frame_tick()) break;

        const TileSet *set = shown_set(v);
        // A page by default, a row with Ctrl, a single tile with Shift; Shift is tested last and
        // wins over Ctrl.
        int step = v.per_page;
        if (held(KEY_LCTRL) || held(KEY_RCTRL)) step = v.cols;
        if (held(KEY_LSHIFT) || held(KEY_RSHIFT)) step = 1;
        // The bound is checked before the table is read, and the first empty place ends the banks.
        // From the palette, -1 + 1 is set 0.
        if (ui_function_repeating(IPT_UI_RIGHT, 8) && v.bank + 1 < MAX_TILE_SETS && machine_state.tile_sets[v.bank + 1]) {
            v.bank++;
            changed = true;
        }
        if (ui_function_repeating(IPT_UI_LEFT, 8) && v.bank >= 0) {
            v.bank--;
            changed = true;
        }
        set = shown_set(v);
        // Taken after the bank keys, which set changed themselves. The comparison below catches
        // the other keys and keeps a repeat at a limit from redrawing.
        const Viewer before = v;
        if (is_code_pressed_repeating(KEY_PGDN, 4)) {
            if (!set && (v.page + 1) * 256 < colour_count) v.page++;
            else if (set && v.first + step < set->tile_count) v.first += step;
        }
        if (is_code_pressed_repeating(KEY_PGUP, 4)) {
            if (set) v.first = v.first - step < 0 ? 0 : v.first - step;
            else if (v.page > 0) v.page--;
        }
        if (ui_function_repeating(IPT_UI_UP, 6) && set && v.colour < set->colour_code_count - 1) v.colour++;
        if (ui_function_repeating(IPT_UI_DOWN, 6) && v.colour > 0) v.colour--;
        if (v.page != before.page || v.first != before.first || v.colour != before.colour) changed = true;
        if (ui_function_went_down(IPT_UI_SNAPSHOT)) save_snapshot();
        if (ui_function_went_down(IPT_UI_SHOW_GFX) || ui_function_went_down(IPT_UI_CANCEL)) break;
    }
    wipe_bitmap(machine_state.screen);
    if (saved_usage) {
        // Every way out of the loop comes here. The refresh runs with all colours marked, and the
        // saved flags are copied back only after it.
        set_all_usage(COLOUR_IN_USE | COLOUR_SHOW_TRANSPARENT);
        refresh_pens_own_pen_mode();
        std::memcpy(palette_state.usage_flags, saved_usage, size_t(colours));
        std::free(saved_usage);
    }
}
