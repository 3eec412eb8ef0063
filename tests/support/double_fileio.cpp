// The file access, the log stream and the program folder, for tests that run the
// framework without touching the disk.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "handheld/files.h"
#include "machine/osdepend.h"
#include "support/doubles.h"

FILE *log_file;
char program_directory[MAX_PROGRAM_PATH] = "./";

// Input settings files being written, by handle: kept in doubles.input_files when closed.
struct InputFileWrite {
    std::string name;
    char *bytes;
    size_t size;
};
static std::map<GameFile *, InputFileWrite> input_writes;

static GameFile *open_input_file(const char *name, int write) {
    std::string key = name ? name : "";
    if (write) {
        if (doubles.input_create_fails) return nullptr;
        GameFile *f = static_cast<GameFile *>(std::calloc(1, sizeof(GameFile)));
        InputFileWrite &w = input_writes[f];
        w = {key, nullptr, 0};
        f->file = open_memstream(&w.bytes, &w.size);
        return f;
    }
    auto found = doubles.input_files.find(key);
    if (found == doubles.input_files.end()) return nullptr;
    GameFile *f = static_cast<GameFile *>(std::calloc(1, sizeof(GameFile)));
    f->size = static_cast<uint32_t>(found->second.size());
    f->image = static_cast<uint8_t *>(std::malloc(f->size + 1));
    std::memcpy(f->image, found->second.data(), f->size);
    f->source = 1;
    return f;
}

// NVRAM files exist only as far as the test says, input settings files as the test
// puts them in doubles.input_files; snapshots are real files; no other file exists.
GameFile *game_file_open(const char *, const char *name, int kind, int write) {
    note_call(std::string("game_file_open ") + std::to_string(kind) + (write ? " w" : " r"));
    if (kind == FILE_INPUT_SETTINGS) return open_input_file(name, write);
    if (kind == FILE_SNAPSHOT && write && name) {
        // Snapshots are real files in the program folder's "screenshots" folder.
        std::string path = std::string(program_directory) + "screenshots\\" + name + ".png";
        FILE *stream = handheld_fopen(path.c_str(), "wb");
        if (!stream) return nullptr;
        GameFile *f = static_cast<GameFile *>(std::calloc(1, sizeof(GameFile)));
        f->file = stream;
        return f;
    }
    if (kind != FILE_NVRAM) return nullptr;
    if (write ? doubles.nvram_create_fails : !doubles.nvram_exists) return nullptr;
    return static_cast<GameFile *>(std::calloc(1, sizeof(GameFile)));
}
// Reads from a memory image that a test put in the handle.
uint32_t game_file_read(GameFile *file, void *destination, uint32_t n) {
    if (!file || !file->image || file->position >= file->size) return 0;
    uint32_t left = file->size - file->position;
    if (n > left) n = left;
    std::memcpy(destination, file->image + file->position, n);
    file->position += n;
    return n;
}
uint32_t game_file_read_swapped(GameFile *file, uint8_t *destination) {
    uint32_t n = game_file_read(file, destination, 8192);
    for (uint32_t i = 0; i < 8192; i += 2) std::swap(destination[i], destination[i + 1]);
    return n;
}
uint32_t game_file_read_strided(GameFile *, void *, uint32_t, uint32_t) { return 0; }
void game_file_close(GameFile *file) {
    note_call("game_file_close");
    if (file && file->file) std::fclose(file->file);
    auto w = input_writes.find(file);
    if (w != input_writes.end()) {
        doubles.input_files[w->second.name] = std::string(w->second.bytes, w->second.size);
        std::free(w->second.bytes);
        input_writes.erase(w);
    }
    if (file) std::free(file->image);
    std::free(file);
}


// The same CRC-32 as the platform's (zlib's polynomial, inversion and continuation).
uint32_t crc32_block(uint32_t crc, const void *data, uint32_t length) {
    if (!data) return 0;
    return static_cast<uint32_t>(::crc32(crc, static_cast<const Bytef *>(data), length));
}
