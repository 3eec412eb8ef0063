// A machine made only of CPUs, regions and memory maps, for building lookup tables.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/cpuintrf.h"
#include "machine/driver.h"
#include "memory/memory.h"
#include "platform/entry.h"
#include "rom/romload.h"

// Derived tests fill in setup and add regions first, then call build(), and only after that look
// at the tables or log().
class MemoryMachine : public ::testing::Test {
protected:
    MachineSetup setup{};
    GameEntry game{};
    char log_text[4096] = {};
    int rom_list_stand_in = 0;

    void SetUp() override {
        for (int i = 0; i < MAX_REGIONS; i++) {
            machine_state.region_base[i] = nullptr;
            machine_state.region_size[i] = 0;
            machine_state.region_kind[i] = 0;
        }
        // Extra blocks are only made for games with a ROM list; its contents are not read.
        game.rom_list = reinterpret_cast<const RomEntry *>(&rom_list_stand_in);
        game.setup = &setup;
        // The last byte of log_text stays outside the stream, so the text ends in a zero even when
        // the log is full. Mode "w" starts with an empty text, so calling SetUp again in mid-test
        // gives a fresh log.
        log_file = fmemopen(log_text, sizeof log_text - 1, "w");
    }
    // Some tests call this followed by SetUp between rows, so whatever is released here is also
    // reset.
    void TearDown() override {
        release_memory_tables();
        for (int i = 0; i < MAX_REGIONS; i++) {
            release_region_pages(machine_state.region_base[i], machine_state.region_size[i]);
            machine_state.region_base[i] = nullptr;
            machine_state.region_size[i] = 0;
            machine_state.region_kind[i] = 0;
        }
        if (log_file) std::fclose(log_file);
        log_file = nullptr;
    }
    // Use a slot once per SetUp: the old pointer is overwritten without being released.
    uint8_t *add_region(int slot, uint32_t kind, uint32_t size) {
        machine_state.region_base[slot] = allocate_region_pages(size);
        machine_state.region_size[slot] = size;
        machine_state.region_kind[slot] = kind;
        return machine_state.region_base[slot];
    }
    // Returns zero when the maps cannot be built; the reason is then in log().
    int build() {
        current_setup = &setup;
        machine_state.setup = &setup;
        machine_state.game = &game;
        bind_cpu_cores();
        return build_memory_lookup_tables();
    }
    std::string log() {
        // Written text may still sit in the stream's buffer until it is flushed.
        std::fflush(log_file);
        return log_text;
    }
};
