// The CPU interface: the core table, the per-CPU description, interrupt lines
// and the operations that act on one CPU from outside its time slice.
#pragma once
#include <cstdint>

#include "memory/memory.h"

// CpuKind: core index in the low byte, attribute bits above.
enum CpuKind : uint32_t {
    CPU_DUMMY = 0,
    CPU_Z80 = 1,
    CPU_M68000 = 2,
    CPU_16BIT_PORTS = 0x4000,
    CPU_AUDIO = 0x8000,
};
constexpr int cpu_core_index(uint32_t kind) { return static_cast<int>(kind & ~0xff00u); }

// IrqLineState
enum IrqLineState : int {
    IRQ_CLEAR = 0,
    IRQ_ASSERT = 1,
    IRQ_HOLD = 2,
    IRQ_PULSE = 3,
};

// CpuTextSelector: the second argument of CpuCore::describe.
enum CpuTextSelector : int {
    CPU_TEXT_FLAGS = 64,
    CPU_TEXT_NAME = 65,
    CPU_TEXT_FAMILY = 66,
    CPU_TEXT_VERSION = 67,
    CPU_TEXT_SOURCE = 68,
    CPU_TEXT_CREDITS = 69,
    CPU_TEXT_REGISTER_LAYOUT = 70,
    CPU_TEXT_WINDOW_LAYOUT = 71,
};

using AcknowledgeHook = int (*)(int line);

// The record through which the framework drives a CPU core (40 slots).
struct CpuCore {
    int core_id;                                       // 0
    void (*reset_core)(void *reset_context);           // 1
    void (*shutdown)();                                // 2
    int (*run_cycles)(int budget);                     // 3
    int (*consume_cycles)(int cycles);                 // 4, or null
    int (*save_registers)(void *block);                // 5: null block reports the size
    void (*load_registers)(const void *block);         // 6
    uint32_t (*read_pc)();                             // 7
    void (*write_pc)(uint32_t pc);                     // 8
    uint32_t (*read_sp)();                             // 9
    void (*write_sp)(uint32_t sp);                     // 10
    uint32_t (*read_register)(int id);                 // 11
    void (*write_register)(int id, uint32_t value);    // 12
    void (*drive_nmi)(int state);                      // 13
    void (*drive_irq)(int line, int state);            // 14
    void (*install_ack_hook)(AcknowledgeHook hook);    // 15
    void (*optional_hooks[3])();                       // 16-18, never called
    const char *(*describe)(const void *context, int selector);  // 19
    int (*decode_instruction)(char *text, uint32_t pc);          // 20
    int irq_lines;                                     // 21
    int fallback_vector;                               // 22
    int *cycles_left_ptr;                              // 23
    double speed_factor;                               // 24-25
    int code_no_interrupt;                             // 26
    int code_irq;                                      // 27
    int code_nmi;                                      // 28
    int (*bus_read8)(uint32_t address);                // 29
    void (*bus_write8)(uint32_t address, uint32_t data);  // 30
    void (*change_opcode_page)(uint32_t pc);           // 31
    int address_unit_shift;                            // 32
    int address_width;                                 // 33
    int big_endian;                                    // 34
    int data_width_bytes;                              // 35
    int longest_opcode_bytes;                          // 36
    int table1_bits;                                   // 37
    int table2_bits;                                   // 38
    int ignored_low_bits;                              // 39
};

struct CpuSetup {
    uint32_t cpu_kind;  // CpuKind
    int clock_hz;
    const ReadRange *read_ranges;
    const WriteRange *write_ranges;
    const PortRange *port_in_ranges;
    const PortRange *port_out_ranges;
    int (*frame_irq_source)();
    int frame_irqs_per_frame;
    int (*periodic_irq_source)();
    int periodic_irq_rate;  // below 50000 a rate in Hz, from 50000 a period in ns
    void *reset_context;
};

constexpr int CORE_COUNT = 3;
constexpr int MAX_IRQ_LINES = 8;

// The core table, in index order: dummy, Z80, 68000.
extern const CpuCore *cpu_core_table[CORE_COUNT];
extern const CpuCore dummy_cpu_core;
extern const CpuCore z80_cpu_core;    // the Z80 core's row
extern const CpuCore m68k_cpu_core;   // the 68000 core's row

// Interrupt bookkeeping per CPU and line.
extern int irq_line_state[MAX_CPUS][MAX_IRQ_LINES];
extern int irq_line_vector[MAX_CPUS][MAX_IRQ_LINES];

// The CPU that is running or being acted on; -1 when none.
extern int active_cpu;
extern int cpu_count;

void bind_cpu_cores();
void apply_irq_line_packed(int packed);
void apply_nmi_line_packed(int packed);
// False while the CPU is halted, held in reset or off for want of sound, unless it keeps its time.
bool cpu_accepts_interrupts(int cpu);
void interrupt_cpu_with_value(int cpu, int (*generator)(), int value);
void interrupt_cpu_on_timer(int packed);
void run_periodic_interrupt(int cpu);
void fire_trigger_on_timer(int trigger);
void apply_reset_halt_line_packed(int packed);
void reset_cpu_now(int cpu);
int acknowledge_irq_cpu0(int line);
int acknowledge_irq_cpu1(int line);
int acknowledge_irq_cpu2(int line);
int acknowledge_irq_cpu3(int line);
int generate_no_interrupt();
uint32_t running_cpu_pc();
void kick_watchdog(uint32_t offset, uint32_t data);
const char *describe_dummy_cpu(const void *context, int selector);
int dummy_instruction_text(char *text, uint32_t pc);

// The framework's do-nothing routines, used by the dummy row.
void cpu_noop_reset(void *reset_context);
void cpu_noop();
int cpu_noop_run(int budget);
int cpu_noop_save(void *block);
void cpu_noop_load(const void *block);
uint32_t cpu_noop_read();
void cpu_noop_write(uint32_t value);
uint32_t cpu_noop_read_register(int id);
void cpu_noop_write_register(int id, uint32_t value);
void cpu_noop_nmi(int state);
void cpu_noop_irq(int line, int state);
void cpu_noop_ack_hook(AcknowledgeHook hook);

// Makes `cpu` the active CPU (memory context, registers when shared) for an
// operation from outside its slice; end_cpu_operation restores the previous one.
int begin_cpu_operation(int cpu);
void end_cpu_operation(int previous);
