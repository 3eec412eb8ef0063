// Memory that outlives a run: the backup RAM with its write lock, kept in the NVRAM
// file, and the memory card, seen through the 68000's card window while inserted
// and kept in one "MEMCARD.%03d" file per card.
#include <cstdio>
#include <cstring>
#include <utility>

#include "machine/osdepend.h"
#include "neogeo/neogeo_board.h"

uint8_t *backup_ram;
int backup_ram_locked;
uint8_t *card_image;
int card_inserted;
int card_number;
int card_manager_request;

static constexpr uint32_t BACKUP_RAM_SIZE = 0x10000;
static constexpr uint32_t NVRAM_SIZE = 8192;  // the first 4096 words

void protect_backup_ram(uint32_t, uint32_t) { backup_ram_locked = 1; }
void unprotect_backup_ram(uint32_t, uint32_t) { backup_ram_locked = 0; }

int read_backup_ram(uint32_t offset) {
    if (!backup_ram || offset > BACKUP_RAM_SIZE - 2) return 0xffff;
    uint16_t w;
    std::memcpy(&w, backup_ram + offset, 2);
    return w;
}

void write_backup_ram(uint32_t offset, uint32_t data) {
    if (backup_ram_locked || !backup_ram || offset > BACKUP_RAM_SIZE - 2) return;
    uint16_t old;
    std::memcpy(&old, backup_ram + offset, 2);
    // a byte write keeps the other lane through the mask in the upper half
    uint16_t w = static_cast<uint16_t>((old & (data >> 16)) | data);
    std::memcpy(backup_ram + offset, &w, 2);
}

// The card's bytes sit in the low lane: card byte i at 0x800001 + 2i.
int read_memory_card_window(uint32_t offset) {
    if (card_inserted != 1 || !card_image || offset / 2 >= CARD_SIZE) return 0xffff;
    return 0xff00 | card_image[offset / 2];
}

void write_memory_card_window(uint32_t offset, uint32_t data) {
    if (card_inserted == 1 && card_image && offset / 2 < CARD_SIZE) card_image[offset / 2] = data & 0xff;
}

static void card_file_name(int n, char (&name)[16]) { std::snprintf(name, sizeof name, "MEMCARD.%03d", n); }

int load_card_image(int n) {
    char name[16];
    card_file_name(n, name);
    GameFile *f = game_file_open(nullptr, name, FILE_MEMORY_CARD, 0);
    if (!f) return 0;
    if (card_image) game_file_read(f, card_image, CARD_SIZE);
    game_file_close(f);
    return 1;
}

// Writes go only to stream handles, the only kind the card and NVRAM files open as.
static void write_stream(GameFile *f, const void *bytes, size_t n) {
    if (f->source == 0 && f->file) std::fwrite(bytes, 1, n, f->file);
}

void store_card_image() {
    if (card_number == -1 || !card_image) return;
    char name[16];
    card_file_name(card_number, name);
    GameFile *f = game_file_open(nullptr, name, FILE_MEMORY_CARD, 1);
    if (!f) return;
    write_stream(f, card_image, CARD_SIZE);
    game_file_close(f);
}

void remove_card() {
    if (card_number == -1) return;
    store_card_image();
    if (card_image) std::memset(card_image, 0, CARD_SIZE);
    card_inserted = 0;
    card_number = -1;
}

int create_card_image(int n) {
    char name[16];
    card_file_name(n, name);
    if (GameFile *f = game_file_open(nullptr, name, FILE_MEMORY_CARD, 0)) {
        game_file_close(f);
        return 0;
    }
    GameFile *f = game_file_open(nullptr, name, FILE_MEMORY_CARD, 1);
    if (!f) return 0;
    static const uint8_t blank[CARD_SIZE] = {};
    write_stream(f, blank, CARD_SIZE);
    game_file_close(f);
    return 1;
}

static void swap_nvram_words() {
    for (uint32_t i = 0; i < NVRAM_SIZE; i += 2) std::swap(backup_ram[i], backup_ram[i + 1]);
}

void backup_ram_load_save(GameFile *file, int write) {
    if (!backup_ram) return;
    if (write) {
        // the file holds the words high byte first
        swap_nvram_words();
        if (file) write_stream(file, backup_ram, NVRAM_SIZE);
        swap_nvram_words();
        store_card_image();
        return;
    }
    if (file)
        game_file_read_swapped(file, backup_ram);
    else
        std::memset(backup_ram, 0, BACKUP_RAM_SIZE);
    load_card_image(card_number);
}
