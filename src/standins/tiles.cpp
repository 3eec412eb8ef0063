// Until tile decoding exists: every set is empty, the font too.
#include <cstdlib>

#include "tiles.h"
#include "uifont.h"

static TileSet *empty_set() { return static_cast<TileSet *>(std::calloc(1, sizeof(TileSet))); }

TileSet *decode_tile_set(const uint8_t *, const TileLayout *) { return empty_set(); }
void release_tile_set(TileSet *set) { std::free(set); }
TileSet *decode_ui_font(UiFontLayout) { return empty_set(); }
