// The file access, the log stream and the program folder, for tests that run the
// framework without touching the disk.
#include <cstdlib>

#include "osdepend.h"
#include "support/doubles.h"

FILE *log_file;
char program_directory[MAX_PROGRAM_PATH] = "./";

// NVRAM files exist only as far as the test says; no other file exists.
GameFile *game_file_open(const char *, const char *, int kind, int write) {
    note_call(std::string("game_file_open ") + std::to_string(kind) + (write ? " w" : " r"));
    if (kind != FILE_NVRAM) return nullptr;
    if (write ? doubles.nvram_create_fails : !doubles.nvram_exists) return nullptr;
    return static_cast<GameFile *>(std::calloc(1, sizeof(GameFile)));
}
uint32_t game_file_read(GameFile *, void *, uint32_t) { return 0; }
uint32_t game_file_read_strided(GameFile *, void *, uint32_t, uint32_t) { return 0; }
void game_file_close(GameFile *file) {
    note_call("game_file_close");
    std::free(file);
}

