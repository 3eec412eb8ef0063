// LEA, PEA, LINK, UNLK and EXG, A7 included.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

// Executes one or two hand-assembled instructions at a time and checks the registers, stack and
// cycle counts they leave. In each test run installs the opcode words, registers and memory are
// filled in where needed, and step executes one instruction and returns its cycles. Stack results
// are written relative to STACK, so the tests rely on A7 holding STACK once run returns.
class Address : public Ops {};

// D1 is 0x00010000, so its low word is zero: index D1.L gives 0x2000 + 0x10000 - 4 = 0x11ffc, but
// D1.W only 0x1ffc. LEA must also leave the condition codes as they were.
TEST_F(Address, LeaKeepsAllThirtyTwoBits) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t result;
        int cycles;
    } rows[] = {
        {"LEA (A1),A0", {0x41d1}, 0x00002000, 4},
        {"LEA ($8000).W,A0", {0x41f8, 0x8000}, 0xffff8000, 8},
        {"LEA (-16,A1),A0", {0x41e9, 0xfff0}, 0x00001ff0, 8},
        {"LEA (-4,A1,D1.L),A0", {0x41f1, 0x18fc}, 0x00011ffc, 12},
        {"LEA (-4,A1,D1.W),A0", {0x41f1, 0x10fc}, 0x00001ffc, 12},
        {"LEA ($FF100000).L,A0", {0x41f9, 0xff10, 0x0000}, 0xff100000, 12},
        {"LEA (16,PC),A0", {0x41fa, 0x0010}, PROGRAM + 2 + 0x10, 8},
        {"LEA (-2,PC,A1.W),A0", {0x41fb, 0x90fe}, PROGRAM + 2 - 2 + 0x2000, 12},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        a(1) = 0x2000;
        d(1) = 0x00010000;
        m68k_set_ccr(X | N | C);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(a(0), r.result);
        EXPECT_EQ(ccr(), X | N | C);
    }
    // An address above 24 bits reaches memory through its low 24 bits.
    run({0x41f9, 0xff10, 0x0000, 0x30bc, 0x1234});  // LEA ($FF100000).L,A0 / MOVE.W #$1234,(A0)
    step();
    step();
    EXPECT_EQ(r16(0x100000), 0x1234u);
}

TEST_F(Address, PeaPushesTheAddressComputedBeforeThePush) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t pushed;
        int cycles;
    } rows[] = {
        {"PEA (A7)", {0x4857}, STACK, 12},
        {"PEA (4,A7)", {0x486f, 0x0004}, STACK + 4, 16},
        {"PEA (0,A7,D0.W)", {0x4877, 0x0000}, STACK + 0x10, 20},
        {"PEA ($8000).W", {0x4878, 0x8000}, 0xffff8000, 16},
        {"PEA (xxx).L", {0x4879, 0x1234, 0x5678}, 0x12345678, 20},
        {"PEA (-2,PC)", {0x487a, 0xfffe}, PROGRAM, 16},
        {"PEA (0,PC,D0.W)", {0x487b, 0x0000}, PROGRAM + 2 + 0x10, 20},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        d(0) = 0x10;
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(a(7), STACK - 4);
        EXPECT_EQ(r32(STACK - 4), r.pushed);
    }
    // An odd stack pointer splits the long; no exception.
    run({0x4850});  // PEA (A0)
    // 0x2001 - 4 = 0x1ffd, and the bytes a1 b2 c3 d4 go there in big-endian order, ending at
    // 0x2000.
    a(7) = 0x2001;
    a(0) = 0xa1b2c3d4;
    step();
    EXPECT_EQ(a(7), 0x1ffdu);
    EXPECT_EQ(r8(0x1ffd), 0xa1u);
    EXPECT_EQ(r8(0x2000), 0xd4u);
    EXPECT_EQ(pc(), PROGRAM + 2);
}

TEST_F(Address, LinkAndUnlink) {
    // LINK A6,#-8
    run({0x4e56, 0xfff8});
    a(6) = 0x66666666;
    // LINK pushes A6, copies the lowered A7 into A6, then adds the signed displacement to A7:
    // STACK - 4 - 8 = STACK - 12.
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(r32(STACK - 4), 0x66666666u);
    EXPECT_EQ(a(6), STACK - 4);
    EXPECT_EQ(a(7), STACK - 12);
    // LINK A7,#0 stores the lowered A7.
    run({0x4e57, 0x0000});
    step();
    EXPECT_EQ(r32(STACK - 4), STACK - 4);
    EXPECT_EQ(a(7), STACK - 4);
    // LINK A0,#$7ffe then UNLK A0 restore both registers.
    run({0x4e50, 0x7ffe, 0x4e58});
    a(0) = 0xabcdef01;
    step();
    // The positive displacement leaves A7 far above the frame, so UNLK can find the saved long
    // only through A0.
    EXPECT_EQ(a(7), STACK - 4 + 0x7ffe);
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(a(0), 0xabcdef01u);
    EXPECT_EQ(a(7), STACK);
    // UNLK A6 with A6 = F: A7 = F + 4, A6 = the long at F.
    run({0x4e5e});
    a(6) = 0x2000;
    w32(0x2000, 0x13572468);
    step();
    EXPECT_EQ(a(7), 0x2004u);
    EXPECT_EQ(a(6), 0x13572468u);
    // UNLK A7: A7 = the long at A7, nothing added.
    run({0x4e5f});
    w32(STACK, 0x00004000);
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(a(7), 0x4000u);
}

TEST_F(Address, ExchangeWholeRegisters) {
    struct Row {
        const char *name;
        uint16_t opcode;
        uint32_t *x, *y;
    } rows[] = {
        {"EXG D1,D2", 0xc342, &m68k.data_regs[1], &m68k.data_regs[2]},
        {"EXG A7,A1", 0xcf49, &m68k.address_regs[7], &m68k.address_regs[1]},
        {"EXG D0,A0", 0xc188, &m68k.data_regs[0], &m68k.address_regs[0]},
        {"EXG D7,A7", 0xcf8f, &m68k.data_regs[7], &m68k.address_regs[7]},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run({r.opcode});
        *r.x = 0x12345678;
        *r.y = 0x9abcdef0;
        EXPECT_EQ(step(), 6);
        EXPECT_EQ(*r.x, 0x9abcdef0u);
        EXPECT_EQ(*r.y, 0x12345678u);
    }
    // Both operands are one register here; a swap built from exclusive-ors on the same location
    // would leave zero.
    run({0xc743});  // EXG D3,D3
    d(3) = 0x5555aaaa;
    EXPECT_EQ(step(), 6);
    EXPECT_EQ(d(3), 0x5555aaaau);
}

TEST_F(Address, ModesWithoutAFormAreIllegal) {
    // LEA and PEA take only control addressing modes, so D0, (A0)+, -(A0) and immediates are
    // refused; 0xc180 matches none of EXG's three mode patterns.
    for (const uint16_t op : {0x41c0, 0x41d8, 0x41e0, 0x4858, 0x4860, 0x487c, 0xc180}) {
        SCOPED_TRACE(testing::Message() << std::hex << op);
        run({op});
        const uint32_t a0 = a(0) = 0x2000;
        EXPECT_EQ(by_hand(), 34);
        EXPECT_EQ(pc(), vector_target(4));
        // The frame holds the status word at A7 and the PC above it; the saved PC is the refused
        // opcode's own address.
        EXPECT_EQ(r32(a(7) + 2), PROGRAM);
        EXPECT_EQ(a(0), a0);
    }
}

}  // namespace
}  // namespace m68k_test
