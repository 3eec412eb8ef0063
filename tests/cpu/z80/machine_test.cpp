// The Z80 as the only CPU of a machine run by the framework's frame driver:
// frame interrupts in mode 1 and a timer-driven NMI, through the real timers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "cpu/z80/z80.h"
#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "memory/memory.h"
#include "rom/romload.h"
#include "support/doubles.h"
#include "machine/timer.h"

namespace {

// 0000: LD SP,0; IM 1; EI; loop: INC DE; OUT (10),A; JR loop
// 0038: INC B; EI; RET               (frame interrupt: counts in B)
// 0066: INC HL; RETN                (NMI: counts in HL)
const uint8_t program[] = {0x31, 0x00, 0x00, 0xed, 0x56, 0xfb, 0x13, 0xd3, 0x10, 0x18, 0xfb};
const uint8_t irq_handler[] = {0x04, 0xfb, 0xc9};
const uint8_t nmi_handler[] = {0x23, 0xed, 0x45};

int frames, quit_at, port_writes;
int frame_ui() { return ++frames >= quit_at ? 1 : 0; }
int frame_interrupt() { return 0xff; }  // RST 38h, held until acknowledged
int nmi_source() { return -2; }         // the Z80's NMI value
void port_write(uint32_t, uint32_t) { port_writes++; }

const ReadRange reads[] = {{0x0000, 0xffff, ReadAccess(MapHandlerCode::Ram)}, {MAP_END, MAP_END, {}}};
const WriteRange writes[] = {{0x0000, 0xffff, WriteAccess(MapHandlerCode::Ram), nullptr, nullptr},
                             {MAP_END, MAP_END, {}, nullptr, nullptr}};
const PortRange port_reads[] = {{MAP_END, MAP_END, nullptr, nullptr}};
const PortRange port_writes_map[] = {{0x10, 0x10, nullptr, port_write}, {MAP_END, MAP_END, nullptr, nullptr}};

class Z80InAMachine : public ::testing::Test {
protected:
    MachineSetup setup{};
    GameEntry game{".\\drivers\\test", nullptr, "z80test", "Z80 Test", "2026", "Nobody", &setup,
                   nullptr, nullptr, nullptr, 0};
    uint8_t *region = nullptr;

    void SetUp() override {
        reset_doubles();
        frames = 0;
        port_writes = 0;
        doubles.frame_ui = frame_ui;
        setup.cpus[0].cpu_kind = CPU_Z80;
        setup.cpus[0].clock_hz = 6000000;
        setup.cpus[0].read_ranges = reads;
        setup.cpus[0].write_ranges = writes;
        setup.cpus[0].port_in_ranges = port_reads;
        setup.cpus[0].port_out_ranges = port_writes_map;
        setup.cpus[0].frame_irq_source = frame_interrupt;
        setup.cpus[0].frame_irqs_per_frame = 2;
        setup.cpus[0].periodic_irq_source = nmi_source;
        setup.cpus[0].periodic_irq_rate = 1000;  // Hz
        setup.frame_rate = 60.0f;
        setup.sync_points_per_frame = 1;
        setup.bitmap_width = 320;
        setup.bitmap_height = 256;
        setup.visible_rect = {8, 311, 16, 239};
        region = allocate_region_pages(0x10000);
        ASSERT_NE(region, nullptr);
        std::memcpy(region, program, sizeof program);
        std::memcpy(region + 0x38, irq_handler, sizeof irq_handler);
        std::memcpy(region + 0x66, nmi_handler, sizeof nmi_handler);
        machine_state.region_base[0] = region;
        machine_state.region_size[0] = 0x10000;
        machine_state.region_kind[0] = REGION_CPU1;
        current_setup = machine_state.setup = &setup;
        current_game = machine_state.game = &game;
    }
    void TearDown() override {
        release_memory_tables();
        release_region_pages(region, 0x10000);
        machine_state.region_base[0] = nullptr;
        machine_state.region_size[0] = 0;
        machine_state.region_kind[0] = 0;
    }
};

TEST_F(Z80InAMachine, TakesFrameInterruptsAndTimedNmis) {
    quit_at = 30;  // half a second
    bind_cpu_cores();
    ASSERT_TRUE(build_memory_lookup_tables());
    drive_cpu_slices();
    Z80Context c;
    z80_copy_state_out(&c);
    int irqs = (c.bc >> 8) & 0xff, nmis = static_cast<int>(c.hl);
    EXPECT_NEAR(irqs, 2 * 30, 2);
    EXPECT_NEAR(nmis, 1000 / 2, 2);
    EXPECT_EQ(c.im, 1);
    // Between the interrupts the main loop ran: 29 cycles a round, the entries and handlers aside.
    double cycles = 6000000.0 * 30 / 60;
    double handlers = irqs * (13 + 4 + 4 + 10) + nmis * (11 + 6 + 14);
    EXPECT_NEAR(port_writes, (cycles - handlers) / 29, 0.01 * port_writes);
    EXPECT_EQ(static_cast<uint32_t>(port_writes) & 0xffff, c.de);
}

}  // namespace
