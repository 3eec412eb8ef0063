// A 16 MB test machine built through the memory system: one 68000 whose
// maps cover RAM, one page of I/O handlers and one page that maps nothing.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "cpu/m68000/m68kzolt.h"

namespace m68k_test {

constexpr uint32_t IO_PAGE = 0xe00000;       // read and write handlers
constexpr uint32_t NOTHING_PAGE = 0xd00000;  // reads 0, ignores writes
constexpr uint32_t BANK_AREA = 0xc00000;     // bank 1, 64 KB
constexpr uint32_t PROGRAM = 0x1000;
constexpr uint32_t STACK = 0x8000;
// Exception vector v leads to VECTOR_TARGETS + 16 v, where a NOP waits.
constexpr uint32_t VECTOR_TARGETS = 0x100000;
constexpr uint32_t vector_target(int v) { return VECTOR_TARGETS + 16 * static_cast<uint32_t>(v); }

struct IoAccess {
    bool write;
    uint32_t offset, data;
    uint32_t pc;       // the core's PC as the handler saw it
    int cycles_left;   // the cycle counter as the handler saw it
};
extern std::vector<IoAccess> io_log;
extern uint16_t io_read_value;
// Called by the I/O read handler after it logged the access.
extern std::function<void(uint32_t offset)> io_read_hook;
// Called by the I/O write handler after it logged the access.
extern std::function<void(uint32_t offset, uint32_t data)> io_write_hook;

class M68kMachine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Big-endian 68000 memory kept as host words: byte A at host offset A ^ 1.
    static void w8(uint32_t a, uint32_t v);
    static void w16(uint32_t a, uint32_t v);
    static void w32(uint32_t a, uint32_t v);
    static uint32_t r8(uint32_t a);
    static uint32_t r16(uint32_t a);
    static uint32_t r32(uint32_t a);
    static void load(uint32_t at, std::initializer_list<uint16_t> words);
    // The host memory behind a RAM address.
    static uint8_t *host(uint32_t a);

    // Writes the reset vectors and resets the core through the framework.
    void boot(uint32_t pc = PROGRAM, uint32_t ssp = STACK);
    // Loads a program at PROGRAM, boots, and leaves S, mask and flags as given.
    void start(std::initializer_list<uint16_t> words, uint32_t sr = 0x2700);
    // Runs one instruction; the cycles it took, owed ones included.
    static int step() { return m68k_cpu_core.run_cycles(1); }
};

}  // namespace m68k_test
