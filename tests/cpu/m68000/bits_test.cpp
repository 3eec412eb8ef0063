// BTST, BCHG, BCLR and BSET with bit numbers taken modulo 32 or 8, SWAP
// and TAS.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

// Checks the bit instructions against a small model and a table of cycle counts, then SWAP and TAS
// against literal results. The model takes a mask and not a bit number, so the test itself does
// the wrap to 32 or 8 bits before calling it. Condition codes are preset to show which flags
// survive: the four bit instructions may change only Z.
class Bits : public Ops {};

// The order is the encoding: the value shifted left by 6 lands in bits 7-6 of the opcode, so
// reordering the names would pair instructions with the wrong model.
enum Op { BTST, BCHG, BCLR, BSET };

uint32_t changed(Op op, uint32_t v, uint32_t bit) {
    switch (op) {
    case BCHG: return v ^ bit;
    case BCLR: return v & ~bit;
    case BSET: return v | bit;
    default: return v;
    }
}

TEST_F(Bits, EveryBitNumberOnRegistersAndBytes) {
    for (int op = BTST; op <= BSET; op++)
        for (const bool fixed : {false, true})
            for (uint32_t number = 0; number < 64; number++) {
                SCOPED_TRACE(testing::Message() << "op " << op << (fixed ? " #" : " D1=") << number);
                const uint16_t kind = static_cast<uint16_t>(op << 6);
                // The operation on D2, then on (A0).
                const uint16_t on_register = fixed ? 0x0802 | kind : 0x0302 | kind;
                const uint16_t on_memory = fixed ? 0x0810 | kind : 0x0310 | kind;
                const uint32_t reg = 0x5a5ac3c3, byte = 0xc3;
                // An immediate bit number follows its own opcode. The first one carries 0xff in
                // its high byte to show that this byte is ignored.
                if (fixed) run({on_register, static_cast<uint16_t>(0xff00 | number), on_memory, static_cast<uint16_t>(number)});
                else run({on_register, on_memory});
                d(1) = 0xffffff00 | number;  // only the low bits count
                d(2) = reg;
                a(0) = 0x2000;
                w8(0x2000, byte);
                m68k_set_ccr(X | N | V | C);
                step();
                // Number 40 means bit 8 of the register (40 & 31) but bit 0 of the byte (40 & 7).
                const uint32_t bit32 = 1u << (number & 31), bit8 = 1u << (number & 7);
                ASSERT_EQ(d(2), changed(static_cast<Op>(op), reg, bit32));
                // Z reports the bit as it was before the change, so BSET on a clear bit gives Z
                // although the bit ends up set.
                ASSERT_EQ(ccr(), X | N | V | C | (reg & bit32 ? 0 : Z));
                step();
                ASSERT_EQ(r8(0x2000), changed(static_cast<Op>(op), byte, bit8));
                ASSERT_EQ(ccr(), X | N | V | C | (byte & bit8 ? 0 : Z));
            }
}

TEST_F(Bits, OperandsAndTimes) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        int cycles;
        uint32_t z;  // Z after
    } rows[] = {
        {"BTST #33,D0 (bit 1)", {0x0800, 0x0021}, 10, 0},
        {"BTST D1,D0", {0x0300}, 6, 0},
        {"BCLR D1,D0 bit 3", {0x0380}, 10, 0},
        {"BCHG D1,D0", {0x0340}, 8, 0},
        {"BSET D1,D0", {0x03c0}, 8, 0},
        {"BCLR #3,D0", {0x0880, 0x0003}, 14, 0},
        {"BSET #3,D0", {0x08c0, 0x0003}, 12, 0},
        {"BTST D1,#imm: the low byte only", {0x033c, 0x00f7}, 8, Z},
        // PC-relative operands reach the byte at PROGRAM + $100.
        {"BTST D1,(d16,PC)", {0x033a, 0x00fe}, 12, 0},
        {"BTST #3,(d16,PC): displacement second", {0x083a, 0x0003, 0x00fc}, 16, 0},
        {"BTST #3,(d8,PC,A2.W)", {0x083b, 0x0003, 0xa000}, 18, 0},
        {"BTST D1,(A0)", {0x0310}, 8, 0},
        {"BTST #3,-(A0)", {0x0820, 0x0003}, 14, 0},
        {"BCHG D1,(d8,A0,D2.W)", {0x0370, 0x2000}, 18, 0},
        {"BCLR #3,(xxx).L", {0x08b9, 0x0003, 0x0000, 0x2000}, 24, 0},
        {"BSET D1,(xxx).W", {0x03f8, 0x2000}, 16, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        // Bit 3 is also set in the bytes planted below, so the preset Z has to be cleared; the
        // immediate 0xf7 is the one operand that lacks the tested bit.
        d(0) = 0x0000000a;  // bits 1 and 3
        d(1) = 3;
        d(2) = 0;
        a(0) = 0x2000;
        // With an immediate bit number the PC-relative extension word sits at PROGRAM + 4, so 4 +
        // 0xfc reaches PROGRAM + 0x100; with D1 it sits at PROGRAM + 2 and needs 0xfe.
        a(2) = 0xfc;
        w8(0x2000, 0x08);
        w8(0x1fff, 0x08);
        w8(PROGRAM + 0x100, 0x08);
        m68k_set_ccr(Z);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(ccr(), r.z);
    }
    // BTST D1,#imm with D1 = 8 tests bit 0 of the immediate's low byte.
    run({0x033c, 0x0001});
    d(1) = 8;
    step();
    EXPECT_EQ(ccr(), 0u);
    // BTST D0,(A7)+ steps A7 by 2, BTST D0,(A1)+ steps A1 by 1.
    run({0x011f, 0x0119});
    a(1) = 0x2000;
    step();
    step();
    EXPECT_EQ(a(7), STACK + 2);
    EXPECT_EQ(a(1), 0x2001u);
}

// SWAP takes N and Z from the whole swapped result; TAS takes them from the byte before bit 7 goes
// on, so 0x00 becomes 0x80 with Z and without N.
TEST_F(Bits, SwapAndTas) {
    struct Row {
        uint16_t opcode;
        uint32_t d3, d3_out, ccr_out;
    } rows[] = {
        {0x4843, 0x80000000, 0x00008000, X},
        {0x4843, 0x00008000, 0x80000000, X | N},
        {0x4843, 0, 0, X | Z},
        {0x4843, 0x12345678, 0x56781234, X},
        {0x4ac3, 0x12345600, 0x12345680, X | Z},
        {0x4ac3, 0x123456ff, 0x123456ff, X | N},
        {0x4ac3, 0xffffff01, 0xffffff81, X},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.opcode << " " << r.d3);
        run({r.opcode});
        d(3) = r.d3;
        m68k_set_ccr(X | V | C);
        EXPECT_EQ(step(), 4);
        EXPECT_EQ(d(3), r.d3_out);
        EXPECT_EQ(ccr(), r.ccr_out);
    }
    // TAS in memory: 0 becomes $80 with Z; $80 stays with N.
    run({0x4ad0, 0x4ad0});
    a(0) = 0x2000;
    EXPECT_EQ(step(), 18);
    EXPECT_EQ(r8(0x2000), 0x80u);
    EXPECT_EQ(ccr(), Z);
    step();
    EXPECT_EQ(r8(0x2000), 0x80u);
    EXPECT_EQ(ccr(), N);
    // TAS -(A7) steps by 2; on the handler page it is a read then a write.
    run({0x4ae7, 0x4af9, 0x00e0, 0x0003});
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(a(7), STACK - 2);
    EXPECT_EQ(step(), 26);
    // Only the second TAS addresses the handler page, so the two entries are its read and its
    // write.
    ASSERT_EQ(io_log.size(), 2u);
    EXPECT_FALSE(io_log[0].write);
    EXPECT_TRUE(io_log[1].write);
}

}  // namespace
}  // namespace m68k_test
