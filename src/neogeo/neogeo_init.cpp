// Game start and machine reset: work RAM, the banks of both CPUs, the BIOS's kind
// and its patch words, and at every reset the BIOS settings word, the boot word and
// the calendar from the local time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "handheld/clock.h"
#include "machine/driver.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "rom/romload.h"

uint8_t *work_ram;

void release_work_ram() {
    std::free(work_ram);
    work_ram = nullptr;
}

static void write_word(uint8_t *region, uint32_t offset, uint16_t value) { std::memcpy(region + offset, &value, 2); }

static uint16_t word_at(const uint8_t *region, uint32_t offset) {
    uint16_t w;
    std::memcpy(&w, region + offset, 2);
    return w;
}

// The patches of each kind: the start jump (with the boot word as its low word) and
// NOPs over checks the emulated board would fail.
struct BiosKind {
    uint32_t jump;  // JMP abs.L: opcode, high and low word of the target
    uint16_t target_low;
    uint32_t nops[8];
};
static constexpr BiosKind bios_kinds[2] = {
    {0x11b16, 0x1B6A, {0x11b00, 0x11b02, 0x11c14, 0x11c16, 0x11c1c, 0x11c1e, 0x11c62, 0x11c64}},
    {0x10c40, 0x0C94, {0x10c2a, 0x10c2c, 0x10d3e, 0x10d40, 0x10d46, 0x10d48, 0x10d8c, 0x10d8e}},
};
static_assert(bios_kinds[0].jump + 4 == BIOS_BOOT_WORD_FIRST && bios_kinds[1].jump + 4 == BIOS_BOOT_WORD_SECOND);
constexpr uint32_t BIOS_SIZE = 0x20000;

static uint8_t *bios() {
    uint8_t *base = region_base_of(REGION_USER1);
    return base && region_size_of(REGION_USER1) >= BIOS_SIZE ? base : nullptr;
}

static void patch_bios() {
    uint8_t *b = bios();
    bios_second_kind = !b || word_at(b, BIOS_KIND_WORD) != 0x4EBA;
    if (!b) return;
    const BiosKind &kind = bios_kinds[bios_second_kind];
    write_word(b, kind.jump, 0x4EF9);
    write_word(b, kind.jump + 2, 0x00C1);
    write_word(b, kind.jump + 4, kind.target_low);
    for (uint32_t at : kind.nops) write_word(b, at, 0x4E71);
}

void board_game_init() {
    Ym2610Setup &ym = neogeo_ym2610_setup;
    ym.delta_t_region[0] = region_base_of(REGION_SOUND2) ? REGION_SOUND2 : REGION_SOUND1;

    release_work_ram();
    work_ram = static_cast<uint8_t *>(std::calloc(1, 0x10000));
    if (!work_ram) {
        std::fprintf(stderr, "No memory for the work RAM\n");
        std::exit(1);
    }
    set_bank_base(1, work_ram);
    set_bank_base(3, region_base_of(REGION_USER1));
    set_bank_base(4, program_bank(region_size_of(REGION_CPU1) > PROGRAM_BANK_SIZE ? PROGRAM_BANK_SIZE : 0));
    uint8_t *sound = region_base_of(REGION_SOUND_CPU);
    static constexpr uint32_t windows[4] = {0x8000, 0xc000, 0xe000, 0xf000};
    for (int i = 0; i < 4; i++) set_bank_base(5 + i, sound ? sound + windows[i] : nullptr);

    std::free(card_image);
    card_image = static_cast<uint8_t *>(std::calloc(1, CARD_SIZE));
    if (!card_image) {
        std::fprintf(stderr, "No memory for the memory card\n");
        std::exit(1);
    }
    card_inserted = 0;
    card_number = 0;

    patch_bios();
    install_game_tweaks();
    const char *name = machine_state.game ? machine_state.game->short_name : "";
    raster_irq_state.raster_commit_on_high_word =
        !std::strcmp(name, "neocup98") || !std::strcmp(name, "ssideki3") || !std::strcmp(name, "ssideki4");
}

void perfect_shuffle_bytes(uint8_t *buffer, int n) {
    if (n == 2) return;
    if (n == 6) {
        uint8_t b[6];
        std::memcpy(b, buffer, 6);
        const uint8_t order[6] = {b[0], b[3], b[1], b[4], b[2], b[5]};
        std::memcpy(buffer, order, 6);
        return;
    }
    if (n <= 0 || n % 4 != 0) std::exit(1);
    int h = n / 2, q = h / 2;
    // the second and third quarters change places, then each half is shuffled
    for (int i = 0; i < q; i++) {
        uint8_t t = buffer[q + i];
        buffer[q + i] = buffer[h + i];
        buffer[h + i] = t;
    }
    perfect_shuffle_bytes(buffer, h);
    perfect_shuffle_bytes(buffer + h, h);
}

void board_game_init_interleaved() {
    uint8_t *base = region_base_of(REGION_GFX2);
    uint32_t size = region_size_of(REGION_GFX2);
    board_game_init();
    if (!base) return;
    // two passes interleave the four quarters of the region byte by byte
    perfect_shuffle_bytes(base, static_cast<int>(size));
    perfect_shuffle_bytes(base, static_cast<int>(size));
}

static int bcd(int n) { return (n / 10) << 4 | n % 10; }

void board_reset() {
    if (work_ram) std::memset(work_ram, 0, 0x10000);
    if (uint8_t *b = bios()) {
        int p = read_input_port(5);
        write_word(b, BIOS_SETTINGS_WORD, static_cast<uint16_t>((p & 4) ? (p & 3) | 0x8000 : p & 3));
        // The boot word is the low word of the kind's start jump: the card manager
        // once when asked for, else the kind's own start.
        const BiosKind &kind = bios_kinds[bios_second_kind ? 1 : 0];
        uint16_t boot = kind.target_low;
        if (card_manager_request == 1) {
            card_manager_request = 0;
            boot = BOOT_CARD_MANAGER;
        }
        write_word(b, kind.jump + 4, boot);
    }
    std::time_t now = handheld_time(nullptr);
    if (const std::tm *t = handheld_localtime(&now)) {
        CalendarState &c = calendar_state;
        c.seconds = bcd(t->tm_sec);
        c.minutes = bcd(t->tm_min);
        c.hours = bcd(t->tm_hour);
        c.day = bcd(t->tm_mday);
        c.month = t->tm_mon + 1;
        c.year = bcd(t->tm_year % 100);
        c.weekday = t->tm_wday;
    }
}
