// Until the memory system exists: the tables are never built and the buses are empty.
#include "memory.h"
#include "support/doubles.h"

ActiveMemoryMap active_memory;
uint32_t bank_read_start[16];
uint32_t bank_write_start[16];

// Only the call is noted and the test's result handed back: active_memory and the bank starts are
// left as they are, zero unless other code has written them.
int build_memory_lookup_tables() {
    note_call("build_memory_lookup_tables");
    return doubles.memory_build_result;
}
void release_memory_tables() { note_call("release_memory_tables"); }
void load_cpu_memory_context(int) {}
// Every range gets null, so no caller is given a buffer to point into.
uint8_t *attach_read_range(int, uint32_t, uint32_t, ReadAccess) { return nullptr; }
uint8_t *attach_write_range(int, uint32_t, uint32_t, WriteAccess) { return nullptr; }
// Reads give 0 at every address and writes are dropped, so a value written here cannot be read
// back.
int read_byte_bus24(uint32_t) { return 0; }
int read_word_bus24(uint32_t) { return 0; }
uint32_t read_long_bus24(uint32_t) { return 0; }
void write_byte_bus24(uint32_t, uint32_t) {}
void write_word_bus24(uint32_t, uint32_t) {}
void write_long_bus24(uint32_t, uint32_t) {}
void retarget_code_fetch_bus24(uint32_t) {}
int read_byte_bus16(uint32_t) { return 0; }
void write_byte_bus16(uint32_t, uint32_t) {}
void retarget_code_fetch_bus16(uint32_t) {}
int read_port(uint32_t) { return 0; }
void write_port(uint32_t, uint32_t) {}
