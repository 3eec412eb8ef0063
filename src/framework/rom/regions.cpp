// Memory regions: whole pages from the operating system, and their lookup.
#include <sys/mman.h>

#include "machine/driver.h"
#include "rom/romload.h"

uint8_t *allocate_region_pages(size_t size) {
    if (size == 0) return nullptr;
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
}

void release_region_pages(uint8_t *base, size_t size) {
    if (base && size) munmap(base, size);
}

int region_slot_of(uint32_t n) {
    if (n < MAX_REGIONS) return static_cast<int>(n);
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
