// The palette: each game colour owns one display pen whose RGB follows the colour.
#include <cstdlib>
#include <cstring>

#include "machine/driver.h"
#include "video/palette.h"
#include "platform/display.h"
#include "rom/romload.h"
#include "ui/ui.h"

// Keeps the game's colours, their display pens and the lookup table of pens in step. start_palette
// allocates the tables and must succeed before init_palette fills them and obtains the pens. After
// that, a colour change rewrites RGB values while the pen stays the same, and a refresh moves
// colours to or from the transparent pen according to their usage flags. The tables are shared
// through palette_state and machine_state, and release_palette frees both sets.
PaletteState palette_state;

// Pens are 16-bit and two are reserved for the user interface.
constexpr int MAX_COLOURS = 65532;
constexpr uint32_t REGION_COLOUR_PROMS = 0x91;

// Freeing null does nothing and every pointer is cleared afterwards, so this also works after a
// partial allocation or when called twice. start_palette relies on both.
void release_palette() {
    PaletteState &p = palette_state;
    std::free(machine_state.game_palette_rgb);
    std::free(machine_state.raw_colour_lookup);
    std::free(machine_state.colour_lookup);
    std::free(machine_state.pen_of_colour);
    std::free(p.pen_list);
    std::free(p.palette_entries);
    std::free(p.usage_flags);
    std::free(p.previous_usage_flags);
    std::free(p.just_remapped);
    machine_state.game_palette_rgb = nullptr;
    machine_state.raw_colour_lookup = machine_state.colour_lookup = machine_state.pen_of_colour = nullptr;
    p = PaletteState{};
}

int start_palette() {
    release_palette();
    const MachineSetup *s = machine_state.setup;
    const int colours = s->colour_count, lookup = s->colour_lookup_size;
    if (colours < 0 || colours > MAX_COLOURS || lookup < 0) return 1;
    PaletteState &p = palette_state;
    p.colour_count = colours;
    p.lookup_size = lookup;
    const size_t n = size_t(colours);
    bool ok = true;
    auto take = [&ok](size_t bytes) {
        // calloc may return null for zero bytes, which would look like a failure, so at least one
        // byte is requested. ok stays false after any failure, and one check below covers all
        // tables.
        void *b = std::calloc(bytes ? bytes : 1, 1);
        ok = ok && b;
        return b;
    };
    machine_state.game_palette_rgb = static_cast<uint8_t *>(take(n * 3));
    if (lookup > 0) {
        machine_state.raw_colour_lookup = static_cast<uint16_t *>(take(size_t(lookup) * 2));
        machine_state.colour_lookup = static_cast<uint16_t *>(take(size_t(lookup) * 2));
    }
    // Two entries precede the colours, so colour k sits at k + 2; 256 colours need 258 entries.
    p.pen_list = static_cast<uint16_t *>(take((n + 2) * 2));
    p.palette_entries = static_cast<uint8_t *>(take((n + 2) * 3));
    machine_state.pen_of_colour = static_cast<uint16_t *>(take(n * 2));
    p.usage_flags = static_cast<uint8_t *>(take(n));
    p.previous_usage_flags = static_cast<uint8_t *>(take(n));
    p.just_remapped = static_cast<uint8_t *>(take(n));
    if (!ok) {
        release_palette();
        return 1;
    }
    // The previous flags stay zero, yet the first refresh reports no change from this, because it
    // compares only COLOUR_SHOW_TRANSPARENT.
    std::memset(p.usage_flags, COLOUR_IN_USE, n);
    p.palette_mode = PALETTE_OWN_PENS;
    return 0;
}

int init_palette() {
    PaletteState &p = palette_state;
    const MachineSetup *s = machine_state.setup;
    const int colours = p.colour_count, lookup = p.lookup_size;
    uint8_t *rgb = machine_state.game_palette_rgb;
    uint16_t *raw = machine_state.raw_colour_lookup;
    if (!rgb) return 1;
    // Default colours from the low three bits of the index, repeating every eight: colour 3 is red
    // plus green, colour 8 is black again.
    for (int i = 0; i < colours; i++) {
        rgb[i * 3 + 0] = (i & 1) ? 255 : 0;
        rgb[i * 3 + 1] = (i & 2) ? 255 : 0;
        rgb[i * 3 + 2] = (i & 4) ? 255 : 0;
    }
    // Without colours the modulus would divide by zero. With 256 colours, entry 300 defaults to
    // colour 44.
    if (raw && colours > 0)
        for (int j = 0; j < lookup; j++) raw[j] = static_cast<uint16_t>(j % colours);
    // Runs after the defaults, so entries it leaves alone keep them. raw is null when the lookup
    // size is zero.
    if (s->build_palette) s->build_palette(rgb, raw, region_base_of(REGION_COLOUR_PROMS));

    // Six bytes are the two black triples ahead of the colours.
    std::memset(p.palette_entries, 0, 6);
    std::memcpy(p.palette_entries + 6, rgb, size_t(colours) * 3);
    if (prepare_pens(colours + 2, p.palette_entries, p.pen_list, (s->video_flags & VIDEO_DYNAMIC_PALETTE) ? 1 : 0))
        return 1;
    for (int k = 0; k < colours; k++) machine_state.pen_of_colour[k] = p.pen_list[k + 2];
    p.transparent_pen = p.pen_list[1];
    for (int j = 0; raw && j < lookup; j++) {
        // An entry out of range is reported and its colour_lookup slot is not written; setup still
        // succeeds.
        if (raw[j] < colours) {
            machine_state.colour_lookup[j] = machine_state.pen_of_colour[raw[j]];
        } else {
            show_popup_message("colortable[%d] (=%d) out of range (total_colors = %d)", j, raw[j], colours);
        }
    }
    return 0;
}

void set_color_own_pen_mode(int colour, uint8_t r, uint8_t g, uint8_t b) {
    PaletteState &p = palette_state;
    if (colour < 0 || colour >= p.colour_count) return;
    uint8_t *own = machine_state.game_palette_rgb + colour * 3;
    // An unchanged colour returns early and marks nothing dirty.
    if (own[0] == r && own[1] == g && own[2] == b) return;
    const uint16_t pen = p.pen_list[colour + 2];
    DisplayPaletteCache &cache = display_palette;
    // The display cache is written only for a dynamic palette and a pen it holds; the game's own
    // copy is updated in either case.
    if (cache.dynamic_palette && cache.pen_rgb && pen < cache.pen_count) {
        uint8_t *c = cache.pen_rgb + pen * 3;
        if (c[0] != r || c[1] != g || c[2] != b) {
            c[0] = r;
            c[1] = g;
            c[2] = b;
            cache.pen_dirty[pen] = 1;
            cache.palette_dirty = 1;
        }
    }
    own[0] = r;
    own[1] = g;
    own[2] = b;
}

uint8_t *refresh_pens_own_pen_mode() {
    PaletteState &p = palette_state;
    if (!p.just_remapped) return nullptr;
    std::memset(p.just_remapped, 0, size_t(p.colour_count));
    bool changed = false, remapped = false;
    for (int i = 0; i < p.colour_count; i++) {
        const uint8_t now = p.usage_flags[i], before = p.previous_usage_flags[i];
        // The exclusive or keeps only a change of the transparent bit. Going from 0x03 to 0x07,
        // the colour takes the transparent pen and is reported; going back restores its own pen
        // from pen_list.
        if ((now ^ before) & COLOUR_SHOW_TRANSPARENT) {
            // Only colours with bit 2 set both before and now are reported, though the others
            // change pen too.
            if (now & before & 2) {
                p.just_remapped[i] = 1;
                remapped = true;
            }
            machine_state.pen_of_colour[i] = (now & COLOUR_SHOW_TRANSPARENT) ? p.transparent_pen : p.pen_list[i + 2];
            changed = true;
        }
        p.previous_usage_flags[i] = now;
    }
    // colour_lookup holds copies of pens, so it must be rebuilt once pen_of_colour has changed, or
    // tiles would keep drawing with the old pens.
    if (changed && machine_state.raw_colour_lookup)
        for (int j = 0; j < p.lookup_size; j++) {
            uint16_t c = machine_state.raw_colour_lookup[j];
            if (c < p.colour_count) machine_state.colour_lookup[j] = machine_state.pen_of_colour[c];
        }
    return remapped ? p.just_remapped : nullptr;
}
