// EXG, LEA, PEA, LINK and UNLK. No flags change.
#include "cpu/m68000/m68kea.h"

// 01000 Dx,Dy; 01001 Ax,Ay; 10001 Dx,Ay.
template <int Opmode> static void op_exg() {
    // The references name the registers themselves, so the swap moves all 32 bits, and exchanging
    // a register with itself leaves it unchanged.
    uint32_t &x = Opmode == 0x09 ? areg<9>() : dreg<9>();
    uint32_t &y = Opmode == 0x08 ? dreg<0>() : areg<0>();
    const uint32_t t = x;
    x = y;
    y = t;
    m68k_charge(6);
}

constexpr int lea_cycles(EaMode m) {
    switch (m) {
    case AI: return 4;
    case IX: case AL: case PCX: return 12;
    default: return 8;
    }
}

// The address itself, all 32 bits.
template <EaMode M> static void op_lea() {
    areg<9>() = ea_address<M, 4, 0>();
    m68k_charge(lea_cycles(M));
}

// The cost is that of LEA plus 8 for the push, so the AI mode takes 4 + 8 = 12.
template <EaMode M> static void op_pea() {
    const uint32_t a = ea_address<M, 4, 0>();  // A7 as it was before the push
    m68k_push32(a);
    m68k_charge(lea_cycles(M) + 8);
}

// LINK A7 stores the already lowered A7.
static void op_link() {
    uint32_t &r = areg<0>();
    uint32_t &sp = m68k.address_regs[7];
    sp -= 4;
    mem_write<4>(sp, r);
    r = sp;
    sp += sign_extend16(m68k_fetch_imm16());
    m68k_charge(16);
}
// Here r and sp are the same register. With A7 at 0x1000 and a displacement of -8, 0xffc is stored
// at 0xffc and A7 ends at 0xff4.
static void op_link_a7() { op_link(); }

static void op_unlk() {
    uint32_t &r = areg<0>();
    // The frame address is saved first because r is overwritten by the long loaded from it.
    const uint32_t frame = r;
    m68k.address_regs[7] = frame + 4;
    r = mem_read<4>(frame);
    m68k_charge(12);
}
// A7 is both frame pointer and destination, so the loaded long is its final value and no step of 4
// remains.
static void op_unlk_a7() {
    m68k.address_regs[7] = mem_read<4>(m68k.address_regs[7]);
    m68k_charge(12);
}

static constexpr auto address_patterns = [] {
    PatternList<22> l;
    l.add(op_exg<0x08>, 0xf1f8, 0xc140);
    l.add(op_exg<0x09>, 0xf1f8, 0xc148);
    l.add(op_exg<0x11>, 0xf1f8, 0xc188);
    ControlModes::each([&]<EaMode M>() {
        l.add(op_lea<M>, 0xf1c0 | ea_field_mask<M>(0), 0x41c0 | ea_code(M));
        l.add(op_pea<M>, 0xffc0 | ea_field_mask<M>(0), 0x4840 | ea_code(M));
    });
    l.add(op_link, 0xfff8, 0x4e50);
    // Opcode 0x4e57 also matches the pattern above; the full mask is more specific, so this entry
    // wins in the dispatch table.
    l.add(op_link_a7, 0xffff, 0x4e57);
    l.add(op_unlk, 0xfff8, 0x4e58);
    l.add(op_unlk_a7, 0xffff, 0x4e5f);
    return l;
}();
const OpcodePattern *const m68k_patterns_address = address_patterns.entries;
