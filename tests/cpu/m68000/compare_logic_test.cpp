// CMP, CMPA, CMPI, CMPM and TST; AND, OR, EOR, their immediate forms and NOT.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

// Runs compares, tests and logical operations on registers, then on memory, and finally on the
// handler page, where the bus accesses are logged. The two large tables share one pattern: run
// installs a row's program, operands are set, step executes it, and the results, cycles and final
// PC are compared with the row. CMPM has a test of its own because both of its operands step a
// register, and opcodes that must be refused go through by_hand and are judged by the exception
// frame they leave.
class CompareLogic : public Ops {};

// CMPA.W sign-extends its source and compares all 32 bits. #$8000 becomes 0xffff8000, which equals
// A0 = 0xffff8000 (Z); with A0 = 0x00008000 the difference is 0x10000 with a borrow (C), although
// the low words match.
TEST_F(CompareLogic, RegisterResultsFlagsAndTimes) {
    struct Row {
        const char *name;
        std::vector<uint16_t> program;
        uint32_t d0, d1, a0, ccr_in;
        // d0_out is the full register, so byte and word rows show the upper bits surviving and
        // compare rows show that nothing is written back. X comes out as it went in.
        uint32_t d0_out, ccr_out;
        int cycles;
    } rows[] = {
        {"CMP.B D1,D0", {0xb001}, 0x12345680, 0xabcdef01, 0, X, 0x12345680, X | V, 4},
        {"CMP.W D1,D0", {0xb041}, 0, 1, 0, 0, 0, N | C, 4},
        {"CMP.L equal", {0xb081}, 0x89abcdef, 0x89abcdef, 0, X | N | V | C, 0x89abcdef, X | Z, 6},
        {"CMP.L #imm", {0xb0bc, 0x0000, 0x0002}, 1, 0, 0, 0, 1, N | C, 14},
        {"CMP.W A0,D0", {0xb048}, 0x5, 0, 0xffff0005, 0, 0x5, Z, 4},
        {"CMPA.W #$8000,A0 at -32768", {0xb0fc, 0x8000}, 0, 0, 0xffff8000, 0, 0, Z, 10},
        {"CMPA.W #$8000,A0 at 32768", {0xb0fc, 0x8000}, 0, 0, 0x00008000, 0, 0, C, 10},
        {"CMPA.W D0,A0 sign-extends", {0xb0c0}, 0x1234ffff, 0, 0xffffffff, 0, 0x1234ffff, Z, 6},
        {"CMPA.L D0,A0", {0xb1c0}, 0x80000000, 0, 0x7fffffff, 0, 0x80000000, N | V | C, 6},
        {"CMPI.B #1,D0", {0x0c00, 0x0001}, 0x101, 0, 0, 0, 0x101, Z, 8},
        {"CMPI.L #1,D0", {0x0c80, 0x0000, 0x0001}, 1, 0, 0, 0, 1, Z, 14},
        {"TST.B D0", {0x4a00}, 0x00000180, 0, 0, X | V | C, 0x180, X | N, 4},
        {"TST.W D0", {0x4a40}, 0xffff0000, 0, 0, 0, 0xffff0000, Z, 4},
        {"AND.B D1,D0", {0xc001}, 0x123456f0, 0xffffff0f, 0, X | N | V | C, 0x12345600, X | Z, 4},
        {"AND.L D1,D0", {0xc081}, 0xffff0000, 0x8000ffff, 0, 0, 0x80000000, N, 8},
        {"AND.L #imm,D0", {0xc0bc, 0x0f0f, 0x0f0f}, 0xffffffff, 0, 0, 0, 0x0f0f0f0f, 0, 16},
        {"OR.W #$8000,D0", {0x807c, 0x8000}, 0x12340001, 0, 0, Z, 0x12348001, N, 8},
        {"OR.L D1,D0", {0x8081}, 0, 0, 0, V | C, 0, Z, 8},
        {"EOR.L D0,D0", {0xb180}, 0xdeadbeef, 0, 0, 0, 0, Z, 8},
        {"EOR.W D1,D0", {0xb340}, 0x0000ffff, 0x00000f0f, 0, 0, 0x0000f0f0, N, 4},
        {"NOT.B D0", {0x4600}, 0x123456ff, 0, 0, 0, 0x12345600, Z, 4},
        {"NOT.L D0", {0x4680}, 0, 0, 0, 0, 0xffffffff, N, 6},
        {"ANDI.L #0,D0", {0x0280, 0x0000, 0x0000}, 0xffffffff, 0, 0, 0, 0, Z, 14},
        {"ORI.L #0,D0", {0x0080, 0x0000, 0x0000}, 0, 0, 0, 0, 0, Z, 16},
        {"EORI.L #-1,D0", {0x0a80, 0xffff, 0xffff}, 0x0000ffff, 0, 0, 0, 0xffff0000, N, 16},
        {"ANDI.B #$0f,D0", {0x0200, 0x000f}, 0xffffffff, 0, 0, 0, 0xffffff0f, 0, 8},
        {"ORI.W #1,D0", {0x0040, 0x0001}, 0xffff0000, 0, 0, 0, 0xffff0001, 0, 8},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        d(0) = r.d0;
        d(1) = r.d1;
        a(0) = r.a0;
        m68k_set_ccr(r.ccr_in);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(d(0), r.d0_out);
        EXPECT_EQ(d(1), r.d1);
        EXPECT_EQ(ccr(), r.ccr_out);
        // The PC must end past the extension words: ANDI.L is three words long and ends at PROGRAM
        // + 6.
        EXPECT_EQ(pc(), PROGRAM + 2 * static_cast<uint32_t>(r.program.size()));
    }
}

TEST_F(CompareLogic, MemoryOperandsStepsAndTimes) {
    struct MemRow {
        const char *name;
        std::vector<uint16_t> program;
        // Compares, tests and loads into D0 must leave 0x0102. AND.W D0,-(A0) leaves it too,
        // because it works at 0x1ffe. For long rows this is only the high word, so OR.L with
        // 0x00000202 shows no change here.
        uint32_t a0_out, a7_out, word_out;  // the word at $2000 after
        int cycles;
    } rows[] = {
        {"CMPI.L #1,(A0)+", {0x0c98, 0x0000, 0x0001}, 0x2004, STACK, 0x0102, 20},
        {"CMPI.W #1,(d16,A0)", {0x0c68, 0x0001, 0x0000}, 0x2000, STACK, 0x0102, 16},
        {"TST.L (A0)", {0x4a90}, 0x2000, STACK, 0x0102, 12},
        {"TST.B -(A7)", {0x4a27}, 0x2000, STACK - 2, 0x0102, 10},
        {"CMP.B (A0)+,D0", {0xb018}, 0x2001, STACK, 0x0102, 8},
        {"CMP.B (A7)+,D0", {0xb01f}, 0x2000, STACK + 2, 0x0102, 8},
        {"AND.W D0,-(A0)", {0xc160}, 0x1ffe, STACK, 0x0102, 14},
        {"AND.W D0,(A0)", {0xc150}, 0x2000, STACK, 0x0002, 12},
        {"OR.L D0,(A0)", {0x8190}, 0x2000, STACK, 0x0102, 20},
        {"EOR.B D0,(A0)+", {0xb118}, 0x2001, STACK, 0x0302, 12},
        {"EORI.B #1,(A0)+", {0x0a18, 0x0001}, 0x2001, STACK, 0x0002, 16},
        {"ORI.B #1,-(A7)", {0x0027, 0x0001}, 0x2000, STACK - 2, 0x0102, 18},
        {"ANDI.W #imm,(xxx).L", {0x0279, 0x00ff, 0x0000, 0x2000}, 0x2000, STACK, 0x0002, 24},
        {"ANDI.L #imm,(A0)", {0x0290, 0x0000, 0x0000}, 0x2000, STACK, 0x0000, 28},
        {"NOT.W (A0)", {0x4650}, 0x2000, STACK, 0xfefd, 12},
        {"NOT.L (xxx).W", {0x46b8, 0x2000}, 0x2000, STACK, 0xfefd, 24},
        {"AND.L (d16,PC),D0", {0xc0ba, 0x0000}, 0x2000, STACK, 0x0102, 18},
        {"OR.B (d8,PC,Xn),D0", {0x803b, 0x0000}, 0x2000, STACK, 0x0102, 14},
    };
    for (const MemRow &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        // The low byte 0x02 against the byte 0x01 at $2000 makes EOR.B store 0x03, so the word
        // reads 0x0302; AND.W gives 0x0102 & 0x0202 = 0x0002.
        d(0) = 0x00000202;
        a(0) = 0x2000;
        w16(0x2000, 0x0102);
        EXPECT_EQ(step(), r.cycles);
        EXPECT_EQ(a(0), r.a0_out);
        EXPECT_EQ(a(7), r.a7_out);
        EXPECT_EQ(r16(0x2000), r.word_out);
        EXPECT_EQ(pc(), PROGRAM + 2 * static_cast<uint32_t>(r.program.size()));
    }
}

TEST_F(CompareLogic, CmpmStepsBothRegisters) {
    // CMPM.B (A7)+,(A7)+: the source at A7, the destination at A7 + 2.
    run({0xbf0f});
    // Destination minus source is 0x80 - 0x01 = 0x7f, which sets V alone; the reversed subtraction
    // would also set N and C.
    w8(STACK, 0x01);
    w8(STACK + 2, 0x80);
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(a(7), STACK + 4);
    EXPECT_EQ(ccr(), V);  // $80 - $01
    // CMPM.B (A1)+,(A1)+: A1 and A1 + 1.
    run({0xb309});
    a(1) = 0x2000;
    w8(0x2000, 0x05);
    w8(0x2001, 0x05);
    step();
    EXPECT_EQ(a(1), 0x2002u);
    EXPECT_EQ(ccr(), Z);
    // CMPM.B (A0)+,(A7)+ and (A7)+,(A0)+; then the word and long forms.
    run({0xbf08, 0xb10f, 0xb348, 0xb388});
    // The registers carry over through the four steps: A0 goes 0x2001, 0x2002, 0x2004, 0x2008, so
    // the two byte compares bring it back to an even address before the word form.
    a(0) = 0x2000;
    a(1) = 0x3000;
    step();
    EXPECT_EQ(a(0), 0x2001u);
    EXPECT_EQ(a(7), STACK + 2);
    step();
    EXPECT_EQ(a(0), 0x2002u);
    EXPECT_EQ(a(7), STACK + 4);
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(a(0), 0x2004u);
    EXPECT_EQ(a(1), 0x3002u);
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(a(0), 0x2008u);
    EXPECT_EQ(a(1), 0x3006u);
}

TEST_F(CompareLogic, FormsThe68000LacksTakeVector4BeforeFetching) {
    // TST on address registers, PC-relative operands and immediates, and CMPI on PC-relative
    // operands, exist on the 68020 but not on the 68000.
    for (const uint16_t op : {0x4a48, 0x4a3a, 0x4a3b, 0x4a3c, 0x4a7c, 0x4abc, 0x4a88, 0x0c7a, 0x0c3b, 0x0cba}) {
        SCOPED_TRACE(testing::Message() << std::hex << op);
        run({op, 0x0001, 0x0000});
        d(0) = 0x11;
        a(0) = 0x2000;
        m68k_set_ccr(X | V);
        EXPECT_EQ(by_hand(), 34);
        EXPECT_EQ(pc(), vector_target(4));
        // The saved PC is still PROGRAM, so none of the words after the opcode was consumed. The
        // low five bits of the stacked status word are the condition codes.
        EXPECT_EQ(r32(a(7) + 2), PROGRAM);
        EXPECT_EQ(r16(a(7)) & 0x1f, X | V);
        EXPECT_EQ(d(0), 0x11u);
        EXPECT_EQ(a(0), 0x2000u);
    }
}

// Every bus access sees PC at the next instruction and the counter not yet charged.
TEST_F(CompareLogic, BusAccessesComeBeforeTheCharge) {
    // The counts are of 16-bit transfers: CMPI.W reads once, ANDI.W reads and writes, and EOR.L
    // takes two reads and two writes.
    struct BusRow { const char *name; std::vector<uint16_t> program; size_t accesses; } rows[] = {
        {"CMPI.W #1,(xxx).L", {0x0c79, 0x0001, 0x00e0, 0x0000}, 1},
        {"ANDI.W #1,(xxx).L", {0x0279, 0x0001, 0x00e0, 0x0000}, 2},
        {"EOR.L D0,(xxx).L", {0xb1b9, 0x00e0, 0x0000}, 4},
    };
    for (const BusRow &r : rows) {
        SCOPED_TRACE(r.name);
        run(r.program);
        io_log.clear();
        step();
        ASSERT_EQ(io_log.size(), r.accesses);
        for (const IoAccess &access : io_log) {
            EXPECT_EQ(access.pc, PROGRAM + 2 * static_cast<uint32_t>(r.program.size()));
            // A counter of 1 is the value before the instruction's cycles are taken off; charging
            // first would show the accessed device a lower number.
            EXPECT_EQ(access.cycles_left, 1);
        }
    }
}

}  // namespace
}  // namespace m68k_test
