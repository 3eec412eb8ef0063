// The user-interface font, decoded from built-in glyph data.
#pragma once

struct TileSet;

enum class UiFontLayout { Cell6x8, Cell12x8, Cell12x16 };

// Decodes the font in the given layout; null when memory runs out.
TileSet *decode_ui_font(UiFontLayout layout);
