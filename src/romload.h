// ROM loading: filling the memory regions from the game's ROM set.
#pragma once
#include <cstddef>
#include <cstdint>

// RegionKind values and flags of a region's kind word.
enum RegionKind : uint32_t {
    REGION_CPU1 = 0x81,  // code of CPU n is 0x81 + n
    REGION_GFX1 = 0x89,
    REGION_GFX2 = 0x8a,
    REGION_PROMS = 0x91,
    REGION_SOUND1 = 0x92,
    REGION_SOUND2 = 0x93,
    REGION_USER1 = 0x9a,
    REGION_SOUND_ONLY = 0x40000000,
    REGION_RELEASE_AFTER_START = 0x80000000,
    REGION_KIND_MASK = 0x07ffffff,
};

int readroms();  // 0 success (also with warnings), 1 failure
// n below 32 is a slot; otherwise the first slot of that kind. -1 when none.
int region_slot_of(uint32_t n);
uint8_t *region_base_of(uint32_t n);
uint32_t region_size_of(uint32_t n);

// Regions are whole pages from the operating system.
uint8_t *allocate_region_pages(size_t size);  // zero-filled, null when out of memory
void release_region_pages(uint8_t *base, size_t size);
