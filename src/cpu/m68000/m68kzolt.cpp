// Placeholder row until the 68000 core is written: it runs nothing.
#include "cpu/m68000/m68kzolt.h"

// Supplies the 68000's row of the core table with shared no-operation entries for reset, running,
// registers and interrupts. Only the identifying texts, the byte accesses on the 24-bit bus and
// the change of opcode page have functions of their own here. The cycle counter exists so that the
// row has a valid address to point to, and no function here changes it.
static int m68k_cycles_left;

static const char *describe_m68k(const void *, int selector) {
    // Selectors without a text, the register and flag ones included, give an empty string and
    // never null.
    switch (selector) {
    case CPU_TEXT_NAME: return "68000";
    case CPU_TEXT_FAMILY: return "Motorola 68K";
    case CPU_TEXT_VERSION: return "2.1";
    case CPU_TEXT_SOURCE: return ".\\cpu\\m68000\\m68kzolt";
    default: return "";
    }
}

static void m68k_change_page(uint32_t pc) { retarget_code_fetch_bus24(pc); }
static int m68k_read8(uint32_t address) { return read_byte_bus24(address); }
static void m68k_write8(uint32_t address, uint32_t data) { write_byte_bus24(address, data); }

// Designated initialisers must follow the order in which CpuCore declares its members, so a new
// entry has to go in at its declared place.
const CpuCore m68k_cpu_core = {
    .core_id = 2,
    .reset_core = cpu_noop_reset,
    .shutdown = cpu_noop,
    .run_cycles = cpu_noop_run,
    .consume_cycles = nullptr,
    .save_registers = cpu_noop_save,
    .load_registers = cpu_noop_load,
    .read_pc = cpu_noop_read,
    .write_pc = cpu_noop_write,
    .read_sp = cpu_noop_read,
    .write_sp = cpu_noop_write,
    .read_register = cpu_noop_read_register,
    .write_register = cpu_noop_write_register,
    .drive_nmi = cpu_noop_nmi,
    .drive_irq = cpu_noop_irq,
    .install_ack_hook = cpu_noop_ack_hook,
    .optional_hooks = {nullptr, nullptr, nullptr},
    .describe = describe_m68k,
    .decode_instruction = dummy_instruction_text,
    .irq_lines = 8,
    .fallback_vector = -1,
    .cycles_left_ptr = &m68k_cycles_left,
    .speed_factor = 1.0,
    .code_no_interrupt = 0,
    .code_irq = -1,
    .code_nmi = -1,
    .bus_read8 = m68k_read8,
    .bus_write8 = m68k_write8,
    .change_opcode_page = m68k_change_page,
    .address_unit_shift = 0,
    .address_width = 24,
    .big_endian = 1,
    .data_width_bytes = 2,
    .longest_opcode_bytes = 10,
    .table1_bits = 15,
    .table2_bits = 8,
    .ignored_low_bits = 1,
};
