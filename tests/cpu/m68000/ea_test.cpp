// Every addressing mode: the address it forms, its register side effects and
// where PC ends.
#include <vector>

#include "cpu/m68000/machine.h"

namespace m68k_test {
namespace {

class Addressing : public M68kMachine {};

struct Regs {
    uint32_t a0 = 0x20000, a7 = STACK, d1 = 0x00018000;
};

// Sources, read into D0 by MOVE (word unless the row says byte or long).
TEST_F(Addressing, SourceModes) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t a0, a7, d1;
        uint32_t address;      // where the operand lies; 0: the row has no memory operand
        uint32_t a0_after, a7_after;
        uint32_t pc_after;     // bytes past the opcode
        int size;
    } rows[] = {
        {"Dn", {0x3001}, 0x20000, STACK, 0x00018000, 0, 0x20000, STACK, 2, 2},
        {"An", {0x3008}, 0x20000, STACK, 0x00018000, 0, 0x20000, STACK, 2, 2},
        {"(A0)", {0x3010}, 0x20000, STACK, 0, 0x20000, 0x20000, STACK, 2, 2},
        {"(A0)+", {0x3018}, 0x20000, STACK, 0, 0x20000, 0x20002, STACK, 2, 2},
        {"(A0)+.B", {0x1018}, 0x20000, STACK, 0, 0x20000, 0x20001, STACK, 2, 1},
        {"(A0)+.L", {0x2018}, 0x20000, STACK, 0, 0x20000, 0x20004, STACK, 2, 4},
        {"(A7)+.B", {0x101f}, 0x20000, STACK, 0, STACK, 0x20000, STACK + 2, 2, 1},
        {"-(A0)", {0x3020}, 0x20000, STACK, 0, 0x1fffe, 0x1fffe, STACK, 2, 2},
        {"-(A0).B", {0x1020}, 0x20000, STACK, 0, 0x1ffff, 0x1ffff, STACK, 2, 1},
        {"-(A7).B", {0x1027}, 0x20000, STACK, 0, STACK - 2, 0x20000, STACK - 2, 2, 1},
        {"(d16,A0)", {0x3028, 0xfffe}, 0x20000, STACK, 0, 0x1fffe, 0x20000, STACK, 4, 2},
        {"(d8,A0,D1.W)", {0x3030, 0x1004}, 0x20000, STACK, 0x00018000, 0x18004, 0x20000, STACK, 4, 2},
        {"(d8,A0,D1.L)", {0x3030, 0x1804}, 0x20000, STACK, 0x00018000, 0x38004, 0x20000, STACK, 4, 2},
        {"bits 10-8 ignored", {0x3030, 0x1704}, 0x20000, STACK, 0x00018000, 0x18004, 0x20000, STACK, 4, 2},
        {"(d8,A0,A7.W)", {0x3030, 0xf0fe}, 0x20000, STACK, 0, 0x20000 - 2 - 0x8000, 0x20000, STACK, 4, 2},
        {"(xxx).W", {0x3038, 0x8000}, 0x20000, STACK, 0, 0xff8000, 0x20000, STACK, 4, 2},
        {"(xxx).L", {0x3039, 0x0012, 0x3456}, 0x20000, STACK, 0, 0x123456, 0x20000, STACK, 6, 2},
        {"(d16,PC)", {0x303a, 0xfffe}, 0x20000, STACK, 0, PROGRAM, 0x20000, STACK, 4, 2},
        {"(d8,PC,D1.W)", {0x303b, 0x1004}, 0x20000, STACK, 2, PROGRAM + 8, 0x20000, STACK, 4, 2},
        {"#imm", {0x303c, 0x1234}, 0x20000, STACK, 0, 0, 0x20000, STACK, 4, 2},
        {"#imm.B high byte ignored", {0x103c, 0x1234}, 0x20000, STACK, 0, 0, 0x20000, STACK, 4, 1},
        {"#imm.L", {0x203c, 0x1234, 0x5678}, 0x20000, STACK, 0, 0, 0x20000, STACK, 6, 4},
        {"24-bit address, 32-bit register", {0x3018}, 0xff002000, STACK, 0, 0x2000, 0xff002002, STACK, 2, 2},
        {"register carries past 24 bits", {0x3018}, 0x00fffffe, STACK, 0, 0xfffffe, 0x01000000, STACK, 2, 2},
        {"odd address, no exception", {0x2010}, 0x20001, STACK, 0, 0x20001, 0x20001, STACK, 2, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load(PROGRAM, {0, 0, 0, 0});
        for (size_t i = 0; i < r.program.size(); i++) w16(PROGRAM + 2 * static_cast<uint32_t>(i), r.program[i]);
        boot();
        m68k.address_regs[0] = r.a0;
        m68k.address_regs[7] = r.a7;
        m68k.data_regs[1] = r.d1;
        m68k.data_regs[0] = 0xeeeeeeee;
        uint32_t expected = 0;
        if (r.address) {
            // A distinct pattern at the operand; the opcode itself for (d16,PC).
            if (r.address != PROGRAM) w32(r.address, 0xa1b2c3d4);
            expected = r.size == 1 ? r8(r.address) : r.size == 2 ? r16(r.address) : r32(r.address);
        } else if (r.program[0] == 0x3001) {
            expected = 0x8000;
        } else if (r.program[0] == 0x3008) {
            expected = 0x0000;
        } else {
            expected = r.size == 4 ? 0x12345678 : r.size == 2 ? 0x1234 : 0x34;
        }
        step();
        const uint32_t kept = r.size == 4 ? 0 : r.size == 2 ? 0xeeee0000 : 0xeeeeee00;
        EXPECT_EQ(m68k.data_regs[0], kept | expected);
        EXPECT_EQ(m68k.address_regs[0], r.a0_after);
        EXPECT_EQ(m68k.address_regs[7], r.a7_after);
        EXPECT_EQ(m68k.pc, PROGRAM + r.pc_after);
    }
}

// Destinations, written from D0 by MOVE.
TEST_F(Addressing, DestinationModes) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t address, a1_after, a7_after, pc_after;
        int size;
    } rows[] = {
        {"(A1)", {0x3280}, 0x30000, 0x30000, STACK, 2, 2},
        {"(A1)+", {0x32c0}, 0x30000, 0x30002, STACK, 2, 2},
        {"-(A1)", {0x3300}, 0x2fffe, 0x2fffe, STACK, 2, 2},
        {"-(A1).B", {0x1300}, 0x2ffff, 0x2ffff, STACK, 2, 1},
        {"-(A7).B", {0x1f00}, STACK - 2, 0x30000, STACK - 2, 2, 1},
        {"(A7)+.B", {0x1ec0}, STACK, 0x30000, STACK + 2, 2, 1},
        {"(d16,A1)", {0x3340, 0x0010}, 0x30010, 0x30000, STACK, 4, 2},
        {"(d8,A1,D2.W)", {0x3380, 0x20fe}, 0x30000 + 0x10 - 2, 0x30000, STACK, 4, 2},
        {"(xxx).W", {0x31c0, 0x7ffe}, 0x7ffe, 0x30000, STACK, 4, 2},
        {"(xxx).L", {0x23c0, 0x0004, 0x0000}, 0x40000, 0x30000, STACK, 6, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load(PROGRAM, {0, 0, 0, 0});
        for (size_t i = 0; i < r.program.size(); i++) w16(PROGRAM + 2 * static_cast<uint32_t>(i), r.program[i]);
        boot();
        m68k.address_regs[1] = 0x30000;
        m68k.data_regs[2] = 0x10;
        m68k.data_regs[0] = 0x11223344;
        step();
        const uint32_t written = r.size == 1 ? r8(r.address) : r.size == 2 ? r16(r.address) : r32(r.address);
        EXPECT_EQ(written, r.size == 1 ? 0x44u : r.size == 2 ? 0x3344u : 0x11223344u);
        EXPECT_EQ(m68k.address_regs[1], r.a1_after);
        EXPECT_EQ(m68k.address_regs[7], r.a7_after);
        EXPECT_EQ(m68k.pc, PROGRAM + r.pc_after);
    }
}

// Both sides: the source's extension words and register change come first.
TEST_F(Addressing, SourceBeforeDestination) {
    // MOVE.L A0,-(A0) writes the value A0 had before the decrement.
    start({0x2108});
    m68k.address_regs[0] = 0x20000;
    step();
    EXPECT_EQ(r32(0x1fffc), 0x20000u);
    // MOVE.W (A0)+,(A0)+ reads at A0, writes at A0+2, leaves A0 4 higher.
    start({0x30d8});
    m68k.address_regs[0] = 0x20000;
    w16(0x20000, 0xbeef);
    step();
    EXPECT_EQ(r16(0x20002), 0xbeefu);
    EXPECT_EQ(m68k.address_regs[0], 0x20004u);
    // MOVE.B -(A1),-(A1) reads at A1-1 and writes at A1-2.
    start({0x1321});
    m68k.address_regs[1] = 0x20000;
    w8(0x1ffff, 0x5a);
    step();
    EXPECT_EQ(r8(0x1fffe), 0x5au);
    EXPECT_EQ(m68k.address_regs[1], 0x1fffeu);
    // MOVE.W (d16,A0),(d16,A1): the source displacement comes first.
    start({0x3368, 0x0002, 0x0004});
    m68k.address_regs[0] = 0x20000;
    m68k.address_regs[1] = 0x30000;
    w16(0x20002, 0x7777);
    step();
    EXPECT_EQ(r16(0x30004), 0x7777u);
    EXPECT_EQ(m68k.pc, PROGRAM + 6);
    // ADDI.L #imm,(d16,A0): the immediate words precede the displacement.
    start({0x06a8, 0x0000, 0x0001, 0x0010});
    m68k.address_regs[0] = 0x20000;
    w32(0x20010, 41);
    step();
    EXPECT_EQ(r32(0x20010), 42u);
    EXPECT_EQ(m68k.pc, PROGRAM + 8);
}

// (d16,PC) and (d8,PC,Xn) read their extension word through the bus: a
// program running from the handler page sees those reads in the log.
TEST_F(Addressing, PcRelativeExtensionWordsComeThroughTheBus) {
    start({0x4ef9, 0x00e0, 0x0000});  // JMP $e00000
    step();
    // MOVE.W (d16,PC),D0 with displacement $10, then the operand.
    io_log.clear();
    io_read_value = 0x303a;
    io_read_hook = [](uint32_t) { io_read_value = io_log.size() == 1 ? 0x303a : 0x0010; };
    step();
    ASSERT_EQ(io_log.size(), 3u);
    EXPECT_EQ(io_log[1].offset, 2u);  // the displacement word, at its own address
    EXPECT_EQ(io_log[2].offset, 2u + 0x10);
}

}  // namespace
}  // namespace m68k_test
