/*
 * Builds the one-CPU machine the 68000 tests run on. SetUp clears a 16 MB buffer, lays the address
 * maps over it and fills the vector table; boot or start then resets the core, so SetUp must have
 * run first. The memory helpers reach the buffer directly, past the maps, while accesses by the
 * core to the handler page end up in io_log and may call a test's hook.
 */
#include "cpu/m68000/machine.h"

#include <cstdlib>
#include <cstring>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "memory/memory.h"
#include "machine/timer.h"

namespace m68k_test {

std::vector<IoAccess> io_log;
uint16_t io_read_value;
std::function<void(uint32_t)> io_read_hook;
std::function<void(uint32_t, uint32_t)> io_write_hook;

namespace {

constexpr uint32_t RAM_SIZE = 0x1000000;
uint8_t *ram;

int io_read(uint32_t offset) {
    io_log.push_back({false, offset, 0, m68k_cpu_core.read_pc(), *m68k_cpu_core.cycles_left_ptr});
    if (io_read_hook) io_read_hook(offset);
    // Read after the hook has run, so a hook can still choose the value this access returns.
    return io_read_value;
}
void io_write(uint32_t offset, uint32_t data) {
    io_log.push_back({true, offset, data, m68k_cpu_core.read_pc(), *m68k_cpu_core.cycles_left_ptr});
    if (io_write_hook) io_write_hook(offset, data);
}

// The narrow ranges stand ahead of the RAM entry, which spans all 16 MB and so overlaps each of
// them.
const ReadRange read_map[] = {
    {IO_PAGE, IO_PAGE + 0x1ff, ReadAccess(io_read)},
    {NOTHING_PAGE, NOTHING_PAGE + 0x1ff, ReadAccess(MapHandlerCode::Nothing)},
    {BANK_AREA, BANK_AREA + 0xffff, ReadAccess(map_bank(1))},
    {0, RAM_SIZE - 1, ReadAccess(MapHandlerCode::Ram)},
    {MAP_END, 0, {}},
};
const WriteRange write_map[] = {
    {IO_PAGE, IO_PAGE + 0x1ff, WriteAccess(io_write), nullptr, nullptr},
    {NOTHING_PAGE, NOTHING_PAGE + 0x1ff, WriteAccess(MapHandlerCode::Nothing), nullptr, nullptr},
    {BANK_AREA, BANK_AREA + 0xffff, WriteAccess(map_bank(1)), nullptr, nullptr},
    {0, RAM_SIZE - 1, WriteAccess(MapHandlerCode::Ram), nullptr, nullptr},
    {MAP_END, 0, {}, nullptr, nullptr},
};
// Outlives SetUp because current_setup and machine_state keep pointers to it.
MachineSetup setup;

}  // namespace

void M68kMachine::SetUp() {
    // Allocated once and shared by later tests, hence the clearing on each SetUp.
    if (!ram) ram = static_cast<uint8_t *>(std::malloc(RAM_SIZE));
    std::memset(ram, 0, RAM_SIZE);
    io_log.clear();
    io_read_value = 0;
    io_read_hook = nullptr;
    io_write_hook = nullptr;
    machine_state = MachineState{};
    machine_state.region_base[0] = ram;
    machine_state.region_size[0] = RAM_SIZE;
    machine_state.region_kind[0] = 0x81;
    setup = MachineSetup{};
    setup.cpus[0].cpu_kind = CPU_M68000;
    setup.cpus[0].clock_hz = 12000000;
    setup.cpus[0].read_ranges = read_map;
    setup.cpus[0].write_ranges = write_map;
    setup.frame_rate = 60.0f;
    current_setup = &setup;
    machine_state.setup = &setup;
    bind_cpu_cores();
    ASSERT_NE(build_memory_lookup_tables(), 0);
    load_cpu_memory_context(0);
    cpu_schedule[0].suspend_reasons = 0;
    for (int line = 0; line < MAX_IRQ_LINES; line++) {
        irq_line_state[0][line] = 0;
        irq_line_vector[0][line] = m68k_cpu_core.fallback_vector;
    }
    // Vectors 0 and 1 hold the reset stack and PC, which boot writes. Vector 25, for example, puts
    // 0x100190 at address 0x64.
    for (int v = 2; v < 256; v++) {
        w32(4 * static_cast<uint32_t>(v), vector_target(v));
        w16(vector_target(v), 0x4e71);
    }
    m68k = M68kState{};
}

void M68kMachine::TearDown() {
    release_memory_tables();
    current_setup = nullptr;
    active_cpu = -1;
}

// Addresses wrap at 24 bits. w16(0x1000, 0x1234) stores 0x12 at host offset 0x1001 and 0x34 at
// 0x1000.
void M68kMachine::w8(uint32_t a, uint32_t v) { ram[(a & 0xffffff) ^ 1] = static_cast<uint8_t>(v); }
void M68kMachine::w16(uint32_t a, uint32_t v) {
    w8(a, v >> 8);
    w8(a + 1, v);
}
void M68kMachine::w32(uint32_t a, uint32_t v) {
    w16(a, v >> 16);
    w16(a + 2, v);
}
uint8_t *M68kMachine::host(uint32_t a) { return ram + (a & 0xffffff); }
uint32_t M68kMachine::r8(uint32_t a) { return ram[(a & 0xffffff) ^ 1]; }
uint32_t M68kMachine::r16(uint32_t a) { return r8(a) << 8 | r8(a + 1); }
uint32_t M68kMachine::r32(uint32_t a) { return r16(a) << 16 | r16(a + 2); }
// Words past the list keep whatever an earlier load left there.
void M68kMachine::load(uint32_t at, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
        w16(at, w);
        at += 2;
    }
}

void M68kMachine::boot(uint32_t pc, uint32_t ssp) {
    m68k.owed_cycles = 0;
    w32(0, ssp);
    w32(4, pc);
    reset_cpu_now(0);
    active_cpu = 0;
    load_cpu_memory_context(0);
    m68k_store_pc(m68k_fetch_pc());
}

void M68kMachine::start(std::initializer_list<uint16_t> words, uint32_t sr) {
    load(PROGRAM, words);
    m68k.owed_cycles = 0;
    boot();
    // Comes after the reset, which sets supervisor mode and mask 7 itself.
    m68k_load_sr(sr);
}

}  // namespace m68k_test
