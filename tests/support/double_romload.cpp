// Until ROM loading exists: readroms does what the test asks.
#include "driver.h"
#include "romload.h"
#include "support/doubles.h"

int readroms() {
    note_call("readroms");
    if (doubles.readroms_allocates_region) {
        machine_state.region_size[0] = 4096;
        machine_state.region_kind[0] = doubles.readroms_region_kind;
        machine_state.region_base[0] = allocate_region_pages(4096);
    }
    return doubles.readroms_result;
}
