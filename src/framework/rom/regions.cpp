// Memory regions: whole pages from the operating system, and their lookup.
#include <sys/mman.h>

#include "machine/driver.h"
#include "rom/romload.h"

#if defined(__SANITIZE_ADDRESS__)
// With this macro set, the two page functions get their guarded versions; one compiler announces
// the sanitizer by a predefined macro, the other answers through __has_feature.
#define REGION_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REGION_GUARDS 1
#endif
#endif

#ifdef REGION_GUARDS
#include <sanitizer/asan_interface.h>
#include <unistd.h>

// Under the sanitizers a region lies between two inaccessible pages, and the bytes
// from its end up to the next page are poisoned, so one byte past either edge faults.
static size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
// Rounds up to a page multiple: with 4096-byte pages, 4096 stays 4096 and 4097 becomes 8192.
static size_t whole_pages(size_t size) { return (size + page_size() - 1) / page_size() * page_size(); }

uint8_t *allocate_region_pages(size_t size) {
    if (size == 0) return nullptr;
    const size_t page = page_size(), inner = whole_pages(size);
    // The whole span is reserved without access and only the inner pages are opened afterwards, so
    // the first and last page stay inaccessible.
    void *p = mmap(nullptr, inner + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uint8_t *base = static_cast<uint8_t *>(p) + page;
    if (mprotect(base, inner, PROT_READ | PROT_WRITE) != 0) {
        munmap(p, inner + 2 * page);
        return nullptr;
    }
    ASAN_POISON_MEMORY_REGION(base + size, inner - size);
    return base;
}

void release_region_pages(uint8_t *base, size_t size) {
    if (!base || !size) return;
    const size_t page = page_size(), inner = whole_pages(size);
    // Poison belongs to addresses, not to the mapping, so it is lifted before the pages go back
    // and may be mapped again for something else.
    ASAN_UNPOISON_MEMORY_REGION(base + size, inner - size);
    munmap(base - page, inner + 2 * page);
}
#else
uint8_t *allocate_region_pages(size_t size) {
    if (size == 0) return nullptr;
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
}

void release_region_pages(uint8_t *base, size_t size) {
    if (base && size) munmap(base, size);
}
#endif

int region_slot_of(uint32_t n) {
    if (n < MAX_REGIONS) return static_cast<int>(n);
    // Flags are masked off before comparing, so a kind word of 0x40000092 is found by 0x92. When
    // two slots share a kind, the lower one wins.
    for (int i = 0; i < MAX_REGIONS; i++)
        if ((machine_state.region_kind[i] & REGION_KIND_MASK) == n) return i;
    return -1;
}

uint8_t *region_base_of(uint32_t n) {
    int slot = region_slot_of(n);
    return slot < 0 ? nullptr : machine_state.region_base[slot];
}

uint32_t region_size_of(uint32_t n) {
    int slot = region_slot_of(n);
    return slot < 0 ? 0 : machine_state.region_size[slot];
}
