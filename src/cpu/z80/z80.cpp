// Placeholder row until the Z80 core is written: it runs nothing.
#include "cpu/z80/z80.h"

static int z80_cycles_left;

static const char *describe_z80(const void *, int selector) {
    switch (selector) {
    case CPU_TEXT_NAME: return "Z80";
    case CPU_TEXT_FAMILY: return "Zilog Z80";
    case CPU_TEXT_VERSION: return "2.7";
    case CPU_TEXT_SOURCE: return ".\\cpu\\z80\\z80";
    default: return "";
    }
}

const CpuCore z80_cpu_core = {
    .core_id = 1,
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
    .describe = describe_z80,
    .decode_instruction = dummy_instruction_text,
    .irq_lines = 1,
    .fallback_vector = 0xff,
    .cycles_left_ptr = &z80_cycles_left,
    .speed_factor = 1.0,
    .code_no_interrupt = -1,
    .code_irq = -1000,
    .code_nmi = -2,
    .bus_read8 = read_byte_bus16,
    .bus_write8 = write_byte_bus16,
    .change_opcode_page = retarget_code_fetch_bus16,
    .address_unit_shift = 0,
    .address_width = 16,
    .big_endian = 0,
    .data_width_bytes = 1,
    .longest_opcode_bytes = 4,
    .table1_bits = 12,
    .table2_bits = 4,
    .ignored_low_bits = 0,
};
