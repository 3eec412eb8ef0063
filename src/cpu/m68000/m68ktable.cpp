// The mask/match patterns of every instruction group and the 65,536-entry
// dispatch table built from them at the first reset.
#include <cstdlib>
#include <vector>

#include "cpu/m68000/m68kea.h"

M68kHandler m68k_jump_table[65536];
bool m68k_jump_table_built;

// One entry per ops_<group>.cpp. A new group builds its PatternList from the
// templates of m68kea.h, publishes it as m68k_patterns_<group> (declared in
// m68kzolt.h) and is listed here; unlisted opcodes stay ILLEGAL.
const M68kPatternGroup m68k_pattern_groups[] = {
    {"program control", m68k_patterns_branch},
    {"system control", m68k_patterns_system},
    {"move", m68k_patterns_move},
    {"add and subtract", m68k_patterns_addsub},
    {"decimal", m68k_patterns_bcd},
    {"multiple moves", m68k_patterns_movem},
    {"address and frame", m68k_patterns_address},
    {"extended arithmetic", m68k_patterns_extend},
    {"compare and test", m68k_patterns_compare},
    {"multiply and divide", m68k_patterns_muldiv},
    {"logical", m68k_patterns_logic},
    {"shift and rotate", m68k_patterns_shift},
    {"bit operations", m68k_patterns_bits},
    {"later family", m68k_patterns_later},
};
const int m68k_pattern_group_count = sizeof m68k_pattern_groups / sizeof m68k_pattern_groups[0];

int m68k_compare_patterns(const void *first, const void *second) {
    const OpcodePattern *a = static_cast<const OpcodePattern *>(first);
    const OpcodePattern *b = static_cast<const OpcodePattern *>(second);
    if (a->mask_bits != b->mask_bits) return a->mask_bits - b->mask_bits;
    if (a->mask != b->mask) return a->mask - b->mask;
    return a->match - b->match;
}

void m68k_build_jump_table() {
    std::vector<OpcodePattern> patterns;
    for (int g = 0; g < m68k_pattern_group_count; g++)
        for (const OpcodePattern *p = m68k_pattern_groups[g].patterns; p->handler; p++) patterns.push_back(*p);
    std::qsort(patterns.data(), patterns.size(), sizeof(OpcodePattern), m68k_compare_patterns);
    for (M68kHandler &h : m68k_jump_table) h = m68k_illegal;
    // A later (more specific) pattern overwrites an earlier one; each fills
    // its opcodes by enumerating the bits its mask leaves free.
    for (const OpcodePattern &p : patterns) {
        const uint32_t free_bits = ~static_cast<uint32_t>(p.mask) & 0xffff;
        uint32_t n = 0;
        do {
            m68k_jump_table[p.match | n] = p.handler;
            n = (n - free_bits) & free_bits;
        } while (n);
    }
}
