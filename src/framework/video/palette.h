// The palette: game colours mapped onto display pens.
#pragma once
#include <cstdint>

// Bits of the per-colour usage flags.
enum : uint8_t {
    COLOUR_IN_USE = 0x03,
    COLOUR_SHOW_TRANSPARENT = 0x04,
};

// Every game colour owns one display pen; a colour change rewrites that pen's RGB.
constexpr int PALETTE_OWN_PENS = 2;

struct PaletteState {
    int colour_count;
    int lookup_size;
    uint16_t *pen_list;            // colour_count + 2: pens the platform assigned; entry k + 2 is colour k
    uint8_t *palette_entries;      // colour_count + 2 RGB triples handed to the platform
    uint16_t transparent_pen;
    uint8_t *usage_flags;          // per colour; see COLOUR_*
    uint8_t *previous_usage_flags; // as at the last refresh
    uint8_t *just_remapped;        // colours in use whose pen changed at the last refresh
    int palette_mode;
};

extern PaletteState palette_state;

int start_palette();   // 0 ok, 1 out of memory
int init_palette();    // 0 ok, 1 when the platform cannot set up its pens
void release_palette();
void set_color_own_pen_mode(int colour, uint8_t r, uint8_t g, uint8_t b);
// The just_remapped array when a colour in use changed pen, else null.
uint8_t *refresh_pens_own_pen_mode();
