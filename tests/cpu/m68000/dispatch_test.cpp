// The dispatch table: patterns per group, which opcodes reach which handler.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cpu/m68000/m68kzolt.h"

namespace {

int pattern_count(const OpcodePattern *p) {
    int n = 0;
    while (p[n].handler) n++;
    return n;
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m68k_jump_table_built) {
            m68k_build_jump_table();
            m68k_jump_table_built = true;
        }
    }
};

TEST_F(Dispatch, EachGroupHasItsForms) {
    std::map<std::string, int> expected = {
        {"program control", 241}, {"system control", 57}, {"move", 347}, {"add and subtract", 276},
        {"decimal", 20}, {"multiple moves", 32}, {"address and frame", 21}, {"extended arithmetic", 98},
        {"compare and test", 136}, {"multiply and divide", 44}, {"logical", 246}, {"shift and rotate", 104},
        {"bit operations", 96}, {"later family", 244}};
    for (int g = 0; g < m68k_pattern_group_count; g++) {
        SCOPED_TRACE(m68k_pattern_groups[g].name);
        EXPECT_EQ(pattern_count(m68k_pattern_groups[g].patterns), expected[m68k_pattern_groups[g].name]);
    }
}

// Two patterns with the same number of mask bits may claim one opcode with
// different handlers only where a more specific pattern overrides both.
TEST_F(Dispatch, PatternsAreWellFormedAndEqualRanksNeverClash) {
    std::map<uint16_t, const OpcodePattern *> claimed_at_rank[17];
    std::vector<std::pair<uint16_t, int>> clashes;
    for (int g = 0; g < m68k_pattern_group_count; g++) {
        for (const OpcodePattern *p = m68k_pattern_groups[g].patterns; p->handler; p++) {
            ASSERT_EQ(p->match & ~p->mask, 0) << std::hex << p->match;
            ASSERT_EQ(p->mask_bits, __builtin_popcount(p->mask));
            const uint32_t free_bits = ~p->mask & 0xffffu;
            uint32_t n = 0;
            do {
                const uint16_t op = static_cast<uint16_t>(p->match | n);
                auto [it, fresh] = claimed_at_rank[p->mask_bits].emplace(op, p);
                if (!fresh && it->second->handler != p->handler) clashes.push_back({op, p->mask_bits});
                n = (n - free_bits) & free_bits;
            } while (n);
        }
    }
    for (auto [op, rank] : clashes) {
        bool overridden = false;
        for (int r = rank + 1; r <= 16; r++) overridden |= claimed_at_rank[r].count(op) > 0;
        EXPECT_TRUE(overridden) << "opcode " << std::hex << op;
    }
}

TEST_F(Dispatch, OpcodesReachTheirForms) {
    const M68kHandler illegal = m68k_illegal;
    // Opcodes that encode no form of the groups built, and some that do.
    struct Row { uint16_t op; bool is_illegal; } rows[] = {
        {0x4afc, true}, {0x1008, true}, {0x1040, true}, {0x15c0, true}, {0x19c0, true}, {0x203d, true},
        {0x7100, true}, {0xd0fd, true}, {0x5008, true}, {0x06c0, false}, {0x0608, true}, {0xd13a, true},
        {0x1f3c, false}, {0x7000, false}, {0x70ff, false}, {0x4e71, false}, {0x6700, false}, {0x67ff, false},
        {0x50c8, false}, {0x50ff, true}, {0x4e40, false}, {0x4e4f, false}, {0xd0fc, false}, {0x5048, false},
        {0x4ef9, false}, {0x4efb, false}, {0x4efc, true}, {0x4ec0, true}, {0x40fa, true}, {0x44fc, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.op);
        EXPECT_EQ(m68k_jump_table[r.op] == illegal, r.is_illegal);
    }
    // One handler for each emulator line, and distinct 8-bit, 16-bit and odd branches.
    for (uint32_t op = 0xa000; op <= 0xafff; op++) ASSERT_EQ(m68k_jump_table[op], m68k_jump_table[0xa000]);
    // Line 1111: the emulator handler, or the coprocessor forms' own (F000 is one).
    for (uint32_t op = 0xf000; op <= 0xffff; op++)
        ASSERT_TRUE(m68k_jump_table[op] == m68k_jump_table[0xf100] || m68k_jump_table[op] == m68k_jump_table[0xf000]);
    EXPECT_NE(m68k_jump_table[0xa000], m68k_jump_table[0xf100]);
    EXPECT_NE(m68k_jump_table[0x6700], m68k_jump_table[0x6702]);
    EXPECT_NE(m68k_jump_table[0x67ff], m68k_jump_table[0x6702]);
    EXPECT_EQ(m68k_jump_table[0x6702], m68k_jump_table[0x67fe]);
    // The byte A7 forms have handlers of their own.
    EXPECT_NE(m68k_jump_table[0x101f], m68k_jump_table[0x101e]);
    EXPECT_EQ(m68k_jump_table[0x301f], m68k_jump_table[0x301e]);
    EXPECT_NE(m68k_jump_table[0xd01f], m68k_jump_table[0xd01e]);
}

// The whole instruction set: how many opcodes are left to ILLEGAL, and how
// many patterns each mask has.
TEST_F(Dispatch, CensusOfTheFullTable) {
    int illegal = 0;
    for (M68kHandler h : m68k_jump_table) illegal += h == m68k_illegal;
    EXPECT_EQ(illegal, 9925);
    EXPECT_EQ(65536 - illegal, 55611);
    std::map<uint16_t, int> per_mask;
    int total = 0;
    for (int g = 0; g < m68k_pattern_group_count; g++)
        for (const OpcodePattern *p = m68k_pattern_groups[g].patterns; p->handler; p++, total++) per_mask[p->mask]++;
    const std::map<uint16_t, int> expected = {{0xf000, 2}, {0xf100, 1},   {0xf180, 1},   {0xf1c0, 2},
                                              {0xff00, 16}, {0xf1f8, 533}, {0xfff0, 2},   {0xf1ff, 343},
                                              {0xfff8, 592}, {0xffff, 470}};
    EXPECT_EQ(per_mask, expected);
    EXPECT_EQ(total, 1962);
}

}  // namespace
