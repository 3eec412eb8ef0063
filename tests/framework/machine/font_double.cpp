// The font decode of these tests: it records the cell asked for and can run out of memory.
#include <cstdlib>

#include "support/doubles.h"
#include "video/tiles.h"
#include "ui/uifont.h"

UiFontLayout last_font_layout;

TileSet *decode_ui_font(UiFontLayout layout) {
    note_call("decode_ui_font");
    last_font_layout = layout;
    if (doubles.font_fails) return nullptr;
    return static_cast<TileSet *>(std::calloc(1, sizeof(TileSet)));
}
