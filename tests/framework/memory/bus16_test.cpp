// The 16-bit byte bus: region memory, banks through their handler functions, handlers,
// nothing and unmapped addresses, the opcode copy, and the opcode base.
#include <vector>

#include "machine_fixture.h"

namespace {

// Builds a small machine with a Z80, optionally behind a 68000, and checks where byte reads, byte
// writes and opcode fetches end up for each kind of address range. The two range tables steer an
// access to region memory, to bank 5 or to the sound functions, which log into the shared call
// list. Each test calls build_machine first, because that fills the memory patterns, loads the
// CPU's context and empties the list.
std::vector<std::pair<uint32_t, uint32_t>> calls;
// The result depends on the offset, so a read at 0x6002 must give 0x40 + 2 = 0x42.
int sound_read(uint32_t offset) {
    calls.push_back({offset, 0});
    return 0x40 + static_cast<int>(offset);
}
void sound_write(uint32_t offset, uint32_t data) { calls.push_back({offset, data}); }

const ReadRange reads[] = {
    {0x0000, 0x3fff, MapHandlerCode::Rom},
    {0x4000, 0x5fff, map_bank(5)},
    {0x6000, 0x6003, sound_read},
    {0x7000, 0x70ff, MapHandlerCode::Nothing},
    {0x7800, 0x7fff, MapHandlerCode::Ram},
    {MAP_END, 0, {}},
};
const WriteRange writes[] = {
    {0x0000, 0x3fff, MapHandlerCode::Rom, nullptr, nullptr},
    {0x4000, 0x5fff, map_bank(5), nullptr, nullptr},
    {0x6000, 0x6003, sound_write, nullptr, nullptr},
    {0x7000, 0x70ff, MapHandlerCode::Nothing, nullptr, nullptr},
    {0x7800, 0x7bff, MapHandlerCode::Ram, nullptr, nullptr},
    {0x7c00, 0x7fff, MapHandlerCode::RamOpcodeCopy, nullptr, nullptr},
    {MAP_END, 0, {}, nullptr, nullptr},
};

constexpr uint32_t REGION_SIZE = 0x9000;  // unmapped addresses lie inside and past it

class Bus16 : public MemoryMachine {
protected:
    uint8_t *region = nullptr;
    std::vector<uint8_t> bank = std::vector<uint8_t>(0x2000);
    int z80 = 0;
    // With a 68000 in slot 0 the Z80 moves to slot 1, and its ranges, region and context follow
    // that index. An ASSERT failing in here leaves only this helper, not the test that called it.
    void build_machine(bool with_68000) {
        if (with_68000) {
            setup.cpus[0].cpu_kind = CPU_M68000;
            z80 = 1;
        }
        setup.cpus[z80].cpu_kind = CPU_Z80;
        setup.cpus[z80].read_ranges = reads;
        setup.cpus[z80].write_ranges = writes;
        region = add_region(z80, REGION_CPU1 + z80, REGION_SIZE);
        // Neighbouring bytes differ, so a read one address off shows: 0x7900 holds 0x01 and 0x7901
        // holds 0x08.
        for (uint32_t a = 0; a < REGION_SIZE; a++) region[a] = static_cast<uint8_t>(a * 7 + 1);
        ASSERT_NE(build(), 0) << log();
        load_cpu_memory_context(z80);
        // Bank bytes start at 0x80, which makes address 0x4003 read bank[3] = 0x83.
        for (size_t i = 0; i < bank.size(); i++) bank[i] = static_cast<uint8_t>(0x80 + i);
        active_memory.bank_base[5] = bank.data();
        calls.clear();
    }
};

TEST_F(Bus16, EachHandlerKindReadsAndWritesWhereItShould) {
    build_machine(false);
    // The rows share one memory and run in order. The last one uses 0x17901, which folds to
    // 0x7901, a byte the RAM row at 0x7900 has not changed.
    struct Row {
        const char *what;
        uint32_t address;
        int read;           // before the write
        uint32_t write;
        int read_after;
    } rows[] = {
        {"ROM", 0x0123, (0x0123 * 7 + 1) & 0xff, 0x55, (0x0123 * 7 + 1) & 0xff},
        {"bank", 0x4003, 0x83, 0x55, 0x55},
        {"nothing", 0x7010, 0, 0x55, 0},
        {"RAM", 0x7900, (0x7900 * 7 + 1) & 0xff, 0x55, 0x55},
        {"unmapped inside the region", 0x6800, (0x6800 * 7 + 1) & 0xff, 0x55, 0x55},
        {"unmapped past the region", 0xc000, 0, 0x55, 0},
        {"beyond 16 bits", 0x17901, (0x7901 * 7 + 1) & 0xff, 0x66, 0x66},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(read_byte_bus16(r.address), r.read);
        write_byte_bus16(r.address, r.write);
        EXPECT_EQ(read_byte_bus16(r.address), r.read_after);
    }
    EXPECT_EQ(bank[3], 0x55);
    EXPECT_EQ(calls.size(), 0u);
    // Handlers get the offset in their range and the data as written.
    EXPECT_EQ(read_byte_bus16(0x6002), 0x42);
    // The value is wider than a byte on purpose: the handler must receive 0x1a5 and not 0xa5.
    write_byte_bus16(0x6003, 0x1a5);
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}, {3, 0x1a5}}));
}

TEST_F(Bus16, RamWithOpcodeCopyWritesBothCopies) {
    build_machine(false);
    // The copy starts as zeros, so 0x3c can get there only through the bus write.
    std::vector<uint8_t> opcodes(REGION_SIZE);
    machine_state.cpu_memory[z80].opcode_rom_base = opcodes.data();
    // Loading the context again makes the active opcode base point at the separate copy.
    load_cpu_memory_context(z80);
    write_byte_bus16(0x7c10, 0x3c);
    EXPECT_EQ(region[0x7c10], 0x3c);
    EXPECT_EQ(opcodes[0x7c10], 0x3c);
    EXPECT_EQ(active_memory.opcode_base[0x7c10], 0x3c);
}

// The same address 0x6800 keeps a write in a machine with only a Z80; here the write is dropped
// and the region byte stays 0x01.
TEST_F(Bus16, AMachineWithAWideCpuReadsZeroAtUnmappedAddresses) {
    build_machine(true);
    EXPECT_EQ(read_byte_bus16(0x6800), 0);
    write_byte_bus16(0x6800, 0x55);
    EXPECT_EQ(region[0x6800], (0x6800 * 7 + 1) & 0xff);
    EXPECT_EQ(read_byte_bus16(0x7900), (0x7900 * 7 + 1) & 0xff);
}

TEST_F(Bus16, TheOpcodeBaseFollowsTheProgramCounterAcrossABankSwitch) {
    build_machine(false);
    retarget_code_fetch_bus16(0x4010);
    EXPECT_EQ(active_memory.opcode_handler, 5);
    // The base is shifted so that the full program counter indexes it: 0x4010 lies 0x10 bytes into
    // the bank that starts at 0x4000.
    EXPECT_EQ(active_memory.opcode_base[0x4010], bank[0x10]);
    EXPECT_EQ(active_memory.operand_base[0x4011], bank[0x11]);

    // The sound CPU switches the bank and forces the next change.
    std::vector<uint8_t> other(0x2000, 0xee);
    other[0x10] = 0x21;
    active_memory.bank_base[5] = other.data();
    // The page is still served by bank 5 after the switch, so the recorded number alone would not
    // show that its memory has changed.
    active_memory.opcode_handler = HANDLER_NONE_RECORDED;
    retarget_code_fetch_bus16(0x4010);
    EXPECT_EQ(active_memory.opcode_handler, 5);
    EXPECT_EQ(active_memory.opcode_base[0x4010], 0x21);
    EXPECT_EQ(active_memory.opcode_base, active_memory.operand_base);

    // A function offers no memory to fetch from, so the change to 0x6000 records a handler number
    // and leaves the base where it was.
    uint8_t *before = active_memory.operand_base;
    retarget_code_fetch_bus16(0x6000);
    EXPECT_GE(active_memory.opcode_handler, HANDLER_FIRST_FUNCTION);
    EXPECT_EQ(active_memory.operand_base, before);

    retarget_code_fetch_bus16(0x10100);  // only sixteen address lines
    EXPECT_EQ(active_memory.opcode_handler, 0);
    EXPECT_EQ(active_memory.opcode_base, region);
}

}  // namespace
