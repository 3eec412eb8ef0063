// fuzz-libs: emu_framework platform handheld emu_framework_doubles
// Arbitrary bytes as the files of a synthetic ROM set, loaded in every mode: as the
// set's zip archive and as a file in its parent's folder.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/driver.h"
#include "platform/entry.h"
#include "rom/romload.h"
#include "rom/unzip.h"
#include "fuzz_folder.h"

// Feeds each input to the ROM loader twice over, whole as the game's archive and its first half as
// a loose file under the parent's name. The list below mixes the load modes in 64-byte regions.
// Each run then frees the regions and closes the archive, so no state carries into the next.
static const RomEntry rom_list[] = {
    rom_region(64, REGION_CPU1),
    rom_load("nodump.rom", 0, 16 | ROM_EVERY_OTHER_BYTE, 0),
    rom_load("f.rom", 0, 24 | ROM_SWAP_PAIRS, 0x12345678),
    rom_reload(40, 24),
    rom_region(64, REGION_GFX2),
    rom_load("f.rom", 1, 16 | ROM_EVERY_OTHER_BYTE, 0),
    rom_continue(32, 8 | ROM_EVERY_OTHER_BYTE),
    rom_load("a.rom", 48, 16 | ROM_NIBBLES, 0x352441c2),
    rom_load("a.rom", 48, 16 | ROM_NIBBLES | ROM_EVERY_OTHER_BYTE, 0x352441c2),
    rom_region(64, REGION_GFX1),
    rom_load("f.rom", 0, 8 | ROM_FOUR_WAY, 0),
    rom_load("a.rom", 0, 8 | ROM_FOUR_WAY, 0),
    rom_load("f.rom", 32, 8 | ROM_FOUR_WAY, 0),
    rom_load("a.rom", 32, 8 | ROM_FOUR_WAY, 0),
    rom_end(),
};

static const GameEntry parent = {"fuzz", nullptr, "fzp", "Parent", "", "", nullptr, nullptr, nullptr, nullptr, 0};
static const GameEntry game = {"fuzz", &parent, "fz", "Game", "", "", nullptr, nullptr, nullptr, rom_list, 0};
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Creating roms/fzp also creates roms, where the archive is written.
    make_fuzz_folder("fuzz_readroms", "roms/fzp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    write_fuzz_file("roms/fz.zip", data, size);
    // Half the size rounds down, so a one-byte input leaves this file present but empty.
    write_fuzz_file("roms/fzp/f.rom", data, size / 2);
    machine_state.game = &game;
    machine_state.audio_rate = 0;
    readroms();
    for (int i = 0; i < MAX_REGIONS; i++) {
        // Releasing needs the base and size, so both are cleared only afterwards.
        release_region_pages(machine_state.region_base[i], machine_state.region_size[i]);
        machine_state.region_base[i] = nullptr;
        machine_state.region_size[i] = 0;
    }
    // The next input rewrites fz.zip under the same name, so nothing cached from this one may
    // remain.
    close_zip_cache();
    return 0;
}
