// The 24-bit big-endian bus: every width at memory, banks, handlers and unmapped
// addresses, odd addresses, the top of the address space, and the opcode base.
#include <vector>

#include "machine_fixture.h"

namespace {

// Runs the same accesses through the out-of-line and the inline functions of the 24-bit bus and
// compares them with a separate model of memory. The fixture builds one 68000 whose ranges cover
// region memory, two banks, a pair of port functions and gaps. Memory tests check results through
// byte_at, which bypasses the bus, while handler tests compare the logged Call sequences. Both
// variants work on the same memory and log within a test, so state left by the first has to be
// cleared or overwritten before it can count for the second.
struct Call {
    uint32_t offset, data;
    bool operator==(const Call &) const = default;
};
std::vector<Call> handler_calls;

// Distinct bytes per offset, with bits above the word that word reads must pass on.
int port_read(uint32_t offset) {
    handler_calls.push_back({offset, 0});
    // Offset 0 gives 0x71020 and offset 2 gives 0x71222, so each byte lane and each word can be
    // told apart in a result.
    return 0x70000 | (0x10 + static_cast<int>(offset)) << 8 | (0x20 + static_cast<int>(offset));
}
void port_write(uint32_t offset, uint32_t data) { handler_calls.push_back({offset, data}); }

// The borders matter to the tests: ROM sits between two RAM ranges, bank 1 starts right where the
// region ends, the ports follow an unmapped address, and bank 2 reaches the last address, after
// which accesses wrap to 0.
const ReadRange reads[] = {
    {0x000000, 0x03ffff, MapHandlerCode::Ram},
    {0x040000, 0x07ffff, MapHandlerCode::Rom},
    {0x080000, 0x0fffff, MapHandlerCode::Ram},
    {0x100000, 0x10ffff, map_bank(1)},
    {0x300000, 0x300003, port_read},
    {0x380000, 0x38ffff, MapHandlerCode::Nothing},
    {0xfff000, 0xffffff, map_bank(2)},
    {MAP_END, 0, {}},
};
const WriteRange writes[] = {
    {0x000000, 0x03ffff, MapHandlerCode::Ram, nullptr, nullptr},
    {0x040000, 0x07ffff, MapHandlerCode::Rom, nullptr, nullptr},
    {0x080000, 0x0fffff, MapHandlerCode::Ram, nullptr, nullptr},
    {0x100000, 0x10ffff, map_bank(1), nullptr, nullptr},
    {0x300000, 0x300003, port_write, nullptr, nullptr},
    {0x380000, 0x38ffff, MapHandlerCode::Nothing, nullptr, nullptr},
    {0xfff000, 0xffffff, map_bank(2), nullptr, nullptr},
    {MAP_END, 0, {}, nullptr, nullptr},
};

// The bus functions as the 68000 core sees them: out of line, or the header's inline paths.
struct BusFunctions {
    const char *name;
    int (*read8)(uint32_t);
    int (*read16)(uint32_t);
    uint32_t (*read32)(uint32_t);
    void (*write8)(uint32_t, uint32_t);
    void (*write16)(uint32_t, uint32_t);
    void (*write32)(uint32_t, uint32_t);
};
// Both rows must list the functions in the member order of BusFunctions. Entries of equal
// signature, such as read8 and read16, could be swapped without a compile error.
const BusFunctions variants[] = {
    {"out of line", read_byte_bus24, read_word_bus24, read_long_bus24, write_byte_bus24, write_word_bus24,
     write_long_bus24},
    {"inline", read_byte_bus24_inline, read_word_bus24_inline, read_long_bus24_inline, write_byte_bus24_inline,
     write_word_bus24_inline, write_long_bus24_inline},
};

class Bus24 : public MemoryMachine {
protected:
    uint8_t *region = nullptr;
    void SetUp() override {
        MemoryMachine::SetUp();
        handler_calls.clear();
        setup.cpus[0].cpu_kind = CPU_M68000;
        setup.cpus[0].read_ranges = reads;
        setup.cpus[0].write_ranges = writes;
        // The size matches the RAM, ROM and RAM ranges together, 0x000000 to 0x0fffff.
        region = add_region(0, REGION_CPU1, 0x100000);
        ASSERT_NE(build(), 0) << log();
        load_cpu_memory_context(0);
    }
    // The byte at a big-endian address, as it lies in host-order memory.
    uint8_t &byte_at(uint32_t a) {
        a &= 0xffffff;
        // Words lie in host order, so the two bytes of each word are swapped: address 0x040000 is
        // found at region[0x040001].
        if (a < 0x100000) return region[a ^ 1];
        if (a >= 0xfff000) return active_memory.bank_base[2][(a - 0xfff000) ^ 1];
        // Whatever is left is taken as bank 1, so callers may pass only region or bank addresses;
        // a port or unmapped address would index outside the bank.
        return active_memory.bank_base[1][(a - 0x100000) ^ 1];
    }
    // The first byte becomes the most significant one. Since byte_at masks each address, four
    // bytes from 0xfffffe come from 0xfffffe, 0xffffff, 0 and 1.
    uint32_t bytes_at(uint32_t a, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) v = v << 8 | byte_at(a + i);
        return v;
    }
    void clear_bytes(uint32_t a, int n) {
        for (int i = 0; i < n; i++) byte_at(a + i) = 0;
    }
};

// Every address is tried at widths 1, 2 and 4 with both variants. The value is first checked byte
// by byte in memory and then read back through the bus, so a write and a read with the same
// mistake cannot hide each other.
TEST_F(Bus24, MemoryAndBanksHoldBigEndianValuesAtEveryWidthAndAddress) {
    struct Row {
        const char *what;
        uint32_t address;
        int width;
    } rows[] = {
        {"even", 0x001000, 4},
        {"odd", 0x001001, 4},
        {"work RAM bank", 0x100100, 4},
        {"odd in the bank", 0x100101, 4},
        {"ROM", 0x040100, 4},
        {"ROM into RAM", 0x07fffe, 4},
        {"region into the bank", 0x0ffffe, 4},
        {"odd across region and bank", 0x0fffff, 4},
        {"top of the space, wrapping to 0", 0xfffffe, 4},
        {"odd at the top, wrapping to 0", 0xfffffd, 4},
        {"last byte", 0xffffff, 4},
        {"above 24 bits", 0x7f001002, 4},
    };
    for (const BusFunctions &bus : variants) {
        for (const Row &r : rows) {
            for (int width : {1, 2, 4}) {
                SCOPED_TRACE(std::string(bus.name) + ", " + r.what + ", width " + std::to_string(width));
                const uint32_t value = width == 1 ? 0xa5 : width == 2 ? 0xa55a : 0x89abcdef;
                const uint32_t a = r.address;
                // ROM ignores writes, so fill those bytes directly.
                bool rom = (a & 0xffffff) >= 0x040000 && (a & 0xffffff) < 0x080000;
                // Without this, the value left by the previous variant would satisfy the check
                // even if the write did nothing.
                clear_bytes(a, width);
                // Only the starting address decides. The long at 0x07fffe therefore has its two
                // RAM bytes filled directly as well.
                if (rom) {
                    // The most significant byte goes first: 0xa55a at width 2 stores 0xa5 and then
                    // 0x5a.
                    for (int i = 0; i < width; i++) byte_at(a + i) = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
                } else if (width == 1) {
                    bus.write8(a, value | 0xff00);  // only the low byte counts
                } else if (width == 2) {
                    bus.write16(a, value | 0xffff0000);
                } else {
                    bus.write32(a, value);
                }
                EXPECT_EQ(bytes_at(a, width), value);
                // The casts keep a negative result visible: a sign-extended word would arrive as
                // 0xffffa55a and fail against 0xa55a.
                uint32_t got = width == 1 ? static_cast<uint32_t>(bus.read8(a))
                               : width == 2 ? static_cast<uint32_t>(bus.read16(a))
                                            : bus.read32(a);
                EXPECT_EQ(got, value);
            }
        }
    }
}

TEST_F(Bus24, RomIgnoresWrites) {
    byte_at(0x040000) = 0x12;
    byte_at(0x040001) = 0x34;
    for (const BusFunctions &bus : variants) {
        bus.write8(0x040001, 0xff);
        bus.write16(0x040000, 0xffff);
        // The long splits into a word at 0x07fffe, which is ROM, and a word at 0x080000, which is
        // RAM.
        bus.write32(0x07fffe, 0xffffffff);  // the low half lands in RAM
        EXPECT_EQ(bus.read16(0x040000), 0x1234) << bus.name;
        EXPECT_EQ(bus.read16(0x07fffe), 0) << bus.name;
        EXPECT_EQ(bus.read16(0x080000), 0xffff) << bus.name;
        // Clears the RAM word again, so that the next variant has to write 0xffff itself.
        bus.write16(0x080000, 0);
    }
}

// A handler receives the even offset of the word and one 32-bit value. Its low half holds the data
// in the proper byte lane, and its high half marks the bits to keep. Byte 0xab at an even address
// becomes 0x00ffab00, at an odd one 0xff0000ab; a whole word has mask 0.
TEST_F(Bus24, HandlersGetWordOffsetsLanesAndKeepMasks) {
    using Op = void (*)(const BusFunctions &);
    // Odd accesses break into bytes and words. The long 0x12345678 at 0x2fffff loses 0x12 to the
    // unmapped byte, then passes 0x3456 as a word at offset 0 and 0x78 as an even byte at offset
    // 2.
    struct Row {
        const char *what;
        Op op;
        std::vector<Call> calls;
    } rows[] = {
        {"byte write, even", [](const BusFunctions &b) { b.write8(0x300002, 0x1ab); }, {{2, 0x00ffab00}}},
        {"byte write, odd", [](const BusFunctions &b) { b.write8(0x300003, 0x1ab); }, {{2, 0xff0000ab}}},
        {"word write", [](const BusFunctions &b) { b.write16(0x300000, 0xff1234); }, {{0, 0x1234}}},
        {"word write, odd", [](const BusFunctions &b) { b.write16(0x300001, 0x1234); },
         {{0, 0xff000012}, {2, 0x00ff3400}}},
        {"long write", [](const BusFunctions &b) { b.write32(0x300000, 0x12345678); }, {{0, 0x1234}, {2, 0x5678}}},
        {"long write, odd", [](const BusFunctions &b) { b.write32(0x2fffff, 0x12345678); },
         {{0, 0x3456}, {2, 0x00ff7800}}},
    };
    for (const BusFunctions &bus : variants) {
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(bus.name) + ", " + r.what);
            handler_calls.clear();
            r.op(bus);
            EXPECT_EQ(handler_calls, r.calls);
        }
        // 0x2fffff is unmapped: a 24-bit machine drops the write there and reads 0.
        handler_calls.clear();
        // The reads happen while the array is being initialised, and a braced list is evaluated
        // left to right, so the order of the logged calls is fixed. The odd word takes 0x20 from
        // offset 0 and 0x12 from offset 2, giving 0x2012. The odd long puts the unmapped 0x00
        // first, then 0x1020 and 0x12.
        struct ReadRow {
            const char *what;
            uint32_t value;
            uint32_t want;
            std::vector<Call> calls;
        } read_rows[] = {
            {"byte, even", static_cast<uint32_t>(bus.read8(0x300000)), 0x10, {{0, 0}}},
            {"byte, odd", static_cast<uint32_t>(bus.read8(0x300003)), 0x22, {{2, 0}}},
            {"word, passed on whole", static_cast<uint32_t>(bus.read16(0x300002)), 0x71222, {{2, 0}}},
            {"word, odd", static_cast<uint32_t>(bus.read16(0x300001)), 0x2012, {{0, 0}, {2, 0}}},
            {"long, halves masked", bus.read32(0x300000), 0x10201222, {{0, 0}, {2, 0}}},
            {"long, odd", bus.read32(0x2fffff), 0x00102012, {{0, 0}, {2, 0}}},
        };
        // The calls of all the reads above, in order, then each row's value.
        std::vector<Call> all;
        for (const ReadRow &r : read_rows) all.insert(all.end(), r.calls.begin(), r.calls.end());
        EXPECT_EQ(handler_calls, all) << bus.name;
        for (const ReadRow &r : read_rows) EXPECT_EQ(r.value, r.want) << bus.name << ", " << r.what;
        handler_calls.clear();
    }
}

TEST_F(Bus24, NothingAndUnmappedReadZeroAndDropWrites) {
    for (const BusFunctions &bus : variants) {
        // Some addresses sit at borders: a long at 0x38fffe runs from the Nothing range into
        // unmapped space, and one at 0xffeffc ends on the last byte before bank 2.
        for (uint32_t a : {0x380000u, 0x38fffeu, 0x500000u, 0x500001u, 0x2ffff0u, 0xffeffcu}) {
            SCOPED_TRACE(std::string(bus.name) + " " + std::to_string(a));
            bus.write8(a, 0x55);
            bus.write16(a, 0x5555);
            bus.write32(a, 0x55555555);
            EXPECT_EQ(bus.read8(a), 0);
            EXPECT_EQ(bus.read16(a), 0);
            EXPECT_EQ(bus.read32(a), 0u);
        }
    }
    // A long across unmapped and memory reads each half where it lies.
    byte_at(0xfff000) = 0x12;
    byte_at(0xfff001) = 0x34;
    // The high half at 0xffeffe is unmapped and gives 0; the low half comes from bank 2 at
    // 0xfff000.
    for (const BusFunctions &bus : variants) EXPECT_EQ(bus.read32(0xffeffe), 0x1234u) << bus.name;
}

TEST_F(Bus24, TheOpcodeBaseFollowsTheProgramCounterAcrossABankSwitch) {
    // An opcode base apart from the operand base shows that their distance is kept.
    machine_state.cpu_memory[0].opcode_rom_base = region + 0x40;
    load_cpu_memory_context(0);
    const intptr_t distance = active_memory.opcode_base - active_memory.operand_base;
    ASSERT_EQ(distance, 0x40);
    // Captures by reference, so each call measures the current bases again.
    auto keeps_distance = [&] { return active_memory.opcode_base - active_memory.operand_base == distance; };

    retarget_code_fetch_bus24(0x100010);
    EXPECT_EQ(active_memory.opcode_handler, 1);
    // Compares pointers, not bytes: the base is shifted so that adding the full address 0x100010
    // lands 0x10 bytes into the bank.
    EXPECT_EQ(active_memory.operand_base + 0x100010, active_memory.bank_base[1] + 0x10);
    EXPECT_TRUE(keeps_distance());

    // The board switches the bank under the opcode base.
    std::vector<uint8_t> other(0x10000);
    active_memory.bank_base[1] = other.data();
    // The bank keeps its number 1 although its memory is new, so the recorded number is cleared to
    // make the next call set the bases again.
    active_memory.opcode_handler = HANDLER_NONE_RECORDED;
    retarget_code_fetch_bus24(0xff100020);  // the upper byte of pc is not on the bus
    EXPECT_EQ(active_memory.opcode_handler, 1);
    EXPECT_EQ(active_memory.operand_base + 0x100020, other.data() + 0x20);
    EXPECT_TRUE(keeps_distance());

    // A page served by a handler leaves the bases alone and records its number.
    uint8_t *operand = active_memory.operand_base, *opcode = active_memory.opcode_base;
    retarget_code_fetch_bus24(0x300000);
    EXPECT_GE(active_memory.opcode_handler, HANDLER_FIRST_FUNCTION);
    EXPECT_EQ(active_memory.operand_base, operand);
    EXPECT_EQ(active_memory.opcode_base, opcode);

    // Returning to region memory must undo the bank's shift, leaving the operand base at the
    // region's start and the opcode base 0x40 above it.
    retarget_code_fetch_bus24(0x001000);
    EXPECT_EQ(active_memory.opcode_handler, 0);
    EXPECT_EQ(active_memory.operand_base, region);
    EXPECT_TRUE(keeps_distance());
}

TEST_F(Bus24, AnOpcodePageHookCanRedirectOrStopTheChange) {
    // The hook answers with -1 to stop the change, or with the address to use in place of pc.
    machine_state.cpu_memory[0].opcode_page_hook = [](uint32_t pc) { return pc == 0x5000 ? -1 : int(pc + 0x100000); };
    load_cpu_memory_context(0);
    retarget_code_fetch_bus24(0x5000);
    EXPECT_EQ(active_memory.opcode_handler, 0);  // untouched since the context was loaded
    // Address 0x0010 itself is RAM; the hook turns it into 0x100010, which is why bank 1 gets
    // recorded.
    retarget_code_fetch_bus24(0x0010);
    EXPECT_EQ(active_memory.opcode_handler, 1);
}

}  // namespace
