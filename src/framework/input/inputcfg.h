// Input settings files: the game's own and the default keys.
#pragma once
#include <cstdint>

#include "input/input.h"

struct GameFile;
struct InputFieldBinding;

int load_input_settings();  // 1 when the game's file exists
void save_input_settings();
void load_default_keys();
void save_default_keys();
// 1 for the rows that may never be left without keys ("Config Menu" and "UI Cancel"):
// without them the menu could not be reached to undo it, nor the game be left.
int ui_function_needs_keys(uint32_t type);

// Readers take a byte at a time from the file's stream or its memory image, never past
// its end: 0 when the value was read, -1 at the end of the data.
int read_u32_be(GameFile *file, uint32_t *value);
int read_u16_be(GameFile *file, uint16_t *value);
// A count of at most 16 codes and the codes; a longer count is a damaged record (-1).
int read_key_sequence(GameFile *file, KeySequence *sequence);
int read_port_record(GameFile *file, InputFieldBinding *binding);
// Writers write to the file's stream only.
void write_u32_be(GameFile *file, uint32_t value);
void write_u16_be(GameFile *file, uint16_t value);
void write_key_sequence(GameFile *file, const KeySequence *sequence);
