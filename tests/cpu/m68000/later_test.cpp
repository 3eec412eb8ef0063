// The encodings only the 68010 and 68020 define: each takes its exception
// before fetching anything.
#include <string>

#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

class Later : public Ops {
protected:
    // Runs `op` followed by two extension words; expects the exception of
    // `vector` taken at the opcode with nothing else changed.
    void expect_exception_at_opcode(uint16_t op, int vector, uint32_t sr) {
        SCOPED_TRACE(testing::Message() << std::hex << op << " sr " << sr);
        run({op, 0x0000, 0x0000}, sr);
        for (int i = 0; i < 8; i++) {
            d(i) = 0x01010101u * static_cast<uint32_t>(i);
            if (i < 7) a(i) = 0x2000 + 0x10 * static_cast<uint32_t>(i);
        }
        const uint32_t before_sr = m68k_get_sr(), before_d0 = d(0), before_d7 = d(7);
        EXPECT_EQ(by_hand(), vector == 4 ? 34 : 4);
        EXPECT_EQ(m68k.owed_cycles, 0);
        EXPECT_EQ(pc(), vector_target(vector));
        EXPECT_EQ(r32(a(7) + 2), PROGRAM);  // the opcode itself, no word skipped
        EXPECT_EQ(r16(a(7)), before_sr);
        EXPECT_EQ(d(0), before_d0);
        EXPECT_EQ(d(7), before_d7);
        EXPECT_EQ(a(0), 0x2000u);
        EXPECT_EQ(r32(0x2000), 0u);
    }
};

TEST_F(Later, EveryFormOfTheGroupInSupervisorAndUserMode) {
    const M68kPatternGroup *group = nullptr;
    for (int g = 0; g < m68k_pattern_group_count; g++)
        if (std::string(m68k_pattern_groups[g].name) == "later family") group = &m68k_pattern_groups[g];
    ASSERT_NE(group, nullptr);
    int forms = 0;
    for (const OpcodePattern *p = group->patterns; p->handler; p++, forms++) {
        // Coprocessor forms take the line 1111 exception.
        const int vector = (p->match & 0xf000) == 0xf000 ? 11 : 4;
        for (const uint32_t free_bits : {0u, 0xffffu})
            for (const uint32_t sr : {0x2700u, 0x0000u, 0x271fu}) {
                const uint16_t op = static_cast<uint16_t>(p->match | (free_bits & ~p->mask));
                ASSERT_EQ(m68k_jump_table[op], p->handler);
                expect_exception_at_opcode(op, vector, sr);
            }
    }
    EXPECT_EQ(forms, 244);
}

TEST_F(Later, NoOtherRuleComesFirst) {
    // In user mode with V set: EXTB.L D0; BFEXTU D0{0:8},D1; MOVEC (not
    // vector 8); TRAPT and TRAPF (not vector 7); CHK.L (not vector 6); DIVU.L
    // with a zero divisor (not vector 5); BKPT #3; MOVE CCR,D0.
    for (const uint16_t op : {0x49c0, 0xe9c0, 0x4e7a, 0x50fc, 0x51fc, 0x4100, 0x4c40, 0x484b, 0x42c0}) {
        EXPECT_NE(m68k_jump_table[op], m68k_illegal);  // a handler of its own
        expect_exception_at_opcode(op, 4, 0x0702);
    }
    // A coprocessor opcode behaves as any other line 1111 opcode.
    expect_exception_at_opcode(0xf200, 11, 0x2700);
    expect_exception_at_opcode(0xf100, 11, 0x2700);
}

}  // namespace
}  // namespace m68k_test
