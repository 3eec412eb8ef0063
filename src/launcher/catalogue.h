// The launcher's catalogue of every game the emulator family can start, plus the
// record of the Neo-Geo BIOS set. Built into the program; the list, the panes,
// the configuration dialog and the launch address games by catalogue index.
#pragma once
#include <cstdint>

#include "handheld/wintypes.h"

struct CatalogueEntry {
    const WCHAR *short_name;       // ROM set, screenshot and settings name; at most 8 characters
    const WCHAR *title;            // shown in the list; plain ASCII, at most 87 characters
    const WCHAR *parent_name;      // short name of the original of a clone, else null
    const WCHAR *rom_parent_name;  // set whose ROMs this one shares: the parent, "neogeo", or null
    uint8_t cpu;                   // index into catalogue_cpu_names
    uint8_t control;               // index into catalogue_control_names
    uint8_t status;                // 0 good, 1 and 2 imperfect
};

constexpr int CATALOGUE_GAMES = 2048;       // indices 0..2047 are games
constexpr int CATALOGUE_BIOS_INDEX = 2048;  // "neogeo": never listed nor launched
constexpr int CATALOGUE_SIZE = 2049;
constexpr int CATALOGUE_CPU_NAMES = 26;
constexpr int CATALOGUE_CONTROL_NAMES = 10;

// Storage of its own; filled by fill_catalogue and never written afterwards.
extern CatalogueEntry catalogue[CATALOGUE_SIZE];

extern const WCHAR *const catalogue_cpu_names[CATALOGUE_CPU_NAMES];
extern const WCHAR *const catalogue_control_names[CATALOGUE_CONTROL_NAMES];

// Fills all 2,049 records from the built-in table; filling again gives the same content.
void fill_catalogue();
