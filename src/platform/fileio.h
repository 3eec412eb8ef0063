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

// A new handle for the kind's first place that yields the file, or null.
GameFile *game_file_open(const char *game, const char *file_name, int kind, int write);
// Bytes copied from the image (advancing its position) or read from the stream.
uint32_t game_file_read(GameFile *file, void *destination, uint32_t n);
// Reads 8192 bytes as game_file_read does, then swaps the bytes of every pair of
// the whole 8192-byte destination, whatever was read.
uint32_t game_file_read_swapped(GameFile *file, uint8_t *destination);
// n bytes into every stride-th byte of the destination (stride 2: 16-bit interleave);
// the bytes between are not touched.
uint32_t game_file_read_strided(GameFile *file, void *destination, uint32_t n, uint32_t stride);
void game_file_close(GameFile *file);
// Reads a whole file: 0 with its size and CRC-32 (and the malloc'd image when asked), else -1.
int load_file_whole(const char *path, void **image, uint32_t *size, uint32_t *crc);
// CRC-32 (reflected 0xEDB88320, inverted on entry and exit) continuing from crc; 0 for null data.
uint32_t crc32_block(uint32_t crc, const void *data, uint32_t length);
