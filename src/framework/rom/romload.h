// rom/: ROM loading, the zip reader and the memory regions.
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

// RomEntryFlags: the top bits of a file entry's length word.
enum RomEntryFlags : uint32_t {
    ROM_EVERY_OTHER_BYTE = 0x80000000,  // byte k to (offset ^ 1) + 2k; with ROM_NIBBLES: high nibble
    ROM_SWAP_PAIRS = 0x40000000,        // swap each byte pair after loading...
    ROM_KEEP_PAIRS = 0x20000000,        // ...unless this is set too
    ROM_NIBBLES = 0x10000000,           // byte k into a nibble of offset + k
    ROM_FOUR_WAY = 0x08000000,          // byte k to offset + lane + 4k, lanes 1, 0, 3, 2 in turn
    ROM_LENGTH_MASK = 0x07ffffff,
};

// The name of a reload entry: the file before it is read again from its start.
inline constexpr char ROM_RELOAD_NAME[] = "(reload)";

// One entry of a game's ROM list (a RomModule). A null name with a zero length word
// is a region header (offset = region size, crc = kind word), or the end of the
// list when the offset is 0 too; a null name with a length is a continuation of
// the file before it.
struct RomEntry {
    const char *name;
    uint32_t offset;  // destination in the region, or a region header's size
    uint32_t length;  // length with RomEntryFlags
    uint32_t crc;     // expected CRC-32 (0: no good dump known), or a header's kind word
    // A file whose checksum is not known: it must be there, loads whatever it holds up
    // to the entry's length (its slot) and is not checked by CRC or by a shorter length.
    bool checksum_unknown = false;
};

constexpr RomEntry rom_region(uint32_t size, uint32_t kind) { return {nullptr, size, 0, kind}; }
constexpr RomEntry rom_load(const char *name, uint32_t offset, uint32_t length, uint32_t crc) {
    return {name, offset, length, crc};
}
constexpr RomEntry rom_load_unknown(const char *name, uint32_t offset, uint32_t slot) {
    return {name, offset, slot, 0, true};
}
constexpr RomEntry rom_continue(uint32_t offset, uint32_t length) { return {nullptr, offset, length, 0}; }
constexpr RomEntry rom_reload(uint32_t offset, uint32_t length) { return {ROM_RELOAD_NAME, offset, length, 0}; }
constexpr RomEntry rom_end() { return {nullptr, 0, 0, 0}; }

int readroms();  // 0 success (also with warnings), 1 failure
// n below 32 is a slot; otherwise the first slot of that kind. -1 when none.
int region_slot_of(uint32_t n);
uint8_t *region_base_of(uint32_t n);
uint32_t region_size_of(uint32_t n);

// Regions are whole pages from the operating system.
uint8_t *allocate_region_pages(size_t size);  // zero-filled, null when out of memory
void release_region_pages(uint8_t *base, size_t size);
