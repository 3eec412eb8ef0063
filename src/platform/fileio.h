// Typed file access under the program folder, and CRC-32.
#pragma once
#include <cstdint>
#include <cstdio>

enum FileKind : int {
    FILE_ROM = 1,
    FILE_ROMSET_OTHER = 2,
    FILE_NVRAM = 3,
    FILE_HIGH_SCORES = 4,
    FILE_INPUT_SETTINGS = 5,
    FILE_INPUT_RECORDING = 6,
    FILE_STATE = 7,
    FILE_ARTWORK = 8,
    FILE_MEMORY_CARD = 9,
    FILE_SNAPSHOT = 10,
};

struct GameFile {
    FILE *file;        // source 0
    uint8_t *image;    // sources 1 and 2, owned by the handle
    uint32_t position;
    uint32_t size;
    int32_t source;    // 0 stream, 1 image from a folder, 2 image from a zip
    uint32_t crc;
};

GameFile *game_file_open(const char *game, const char *file_name, int kind, int write);
uint32_t game_file_read(GameFile *file, void *destination, uint32_t n);
uint32_t game_file_read_strided(GameFile *file, void *destination, uint32_t n, uint32_t stride);
void game_file_close(GameFile *file);
uint32_t crc32_block(uint32_t crc, const void *data, uint32_t length);
