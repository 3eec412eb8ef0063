// The prefixed tables: CB, DD CB / FD CB, DD / FD and ED, each opcode's effect
// and cycles, and a sweep of all six tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "z80_machine.h"

namespace {

// The starting state that the rows build on. HL=4030 makes (4030) the memory operand, IX and IY
// give the bases for displacements, and SP=8000 leaves room on both sides of the stack. Many
// expected values below are bytes of these words, such as 40 and 50 after PUSH IX, so changing one
// means recalculating the rows.
constexpr const char *BASE = "AF=0000 BC=2010 DE=3020 HL=4030 IX=5040 IY=6050 SP=8000 AF'=A1A2 BC'=B1B2 DE'=C1C2 HL'=D1D2";

// Indexed by the three-bit register field of an opcode. Slot 6 stands for a memory operand and has
// no name, so code that builds a state text has to branch on 6 before using it.
const char *const REG[8] = {"B", "C", "D", "E", "H", "L", "", "A"};

class Z80Prefixed : public Z80Machine {
protected:
    // Runs one instruction from a fresh machine. `before` is appended to BASE, and since the state
    // text is applied from left to right, a register named again in `before` replaces the BASE
    // value.
    void row(const std::string &code, const std::string &before, const std::string &after, int cycles, int r_steps,
             int budget = 1) {
        // SetUp clears port_values, so values a test prepared beforehand are carried across it.
        // The port log is not carried over, which lets a caller compare it with the accesses of
        // this one instruction.
        std::map<uint32_t, uint8_t> ports = port_values;
        SetUp();
        port_values = ports;
        check_instruction(0x1000, code, std::string(BASE) + " " + before, after, cycles, r_steps, budget);
    }
};

// Rotates, shifts, BIT, RES and SET computed bit by bit. Returns the new F;
// `result` is the new value (the operand itself for BIT).
int reference_cb(int op, int v, int f, int &result) {
    // The opcode splits into group x (0 rotate or shift, 1 BIT, 2 RES, 3 SET), y (the kind of
    // shift or the bit number) and z, the operand, which the caller handles.
    int x = op >> 6, y = (op >> 3) & 7;
    int c = f & 1;
    // Sign, zero and parity of a byte. Parity is set for an even number of one bits, so 00 gives
    // 44 and 81 gives 84. `r` must already be cut to eight bits.
    auto szp = [](int r) { return (r == 0 ? 0x40 : r & 0x80) | (__builtin_popcount(r) % 2 ? 0 : 4); };
    if (x == 0) {
        // The bit that leaves the byte; it becomes the new carry. Cases 2 and 3 shift the old
        // carry in instead, which is why c was taken from f first.
        int out;
        switch (y) {
        case 0: out = v >> 7, result = (v << 1 | out) & 0xff; break;
        case 1: out = v & 1, result = v >> 1 | out << 7; break;
        case 2: out = v >> 7, result = (v << 1 | c) & 0xff; break;
        case 3: out = v & 1, result = v >> 1 | c << 7; break;
        case 4: out = v >> 7, result = (v << 1) & 0xff; break;
        // Bit 7 is put back to keep the sign: 81 becomes C0 with carry 1.
        case 5: out = v & 1, result = v >> 1 | (v & 0x80); break;
        // Shifts a one into bit 0, unlike case 4: 00 becomes 01 here and stays 00 there.
        case 6: out = v >> 7, result = (v << 1 | 1) & 0xff; break;
        default: out = v & 1, result = v >> 1; break;
        }
        // F is rebuilt from nothing, so H, N and bits 3 and 5 come out clear whatever they were.
        // RLC of 81 gives 03, two one bits, and F=05.
        return szp(result) | out;
    }
    if (x == 1) {
        result = v;
        bool set = (v >> y) & 1;
        // A clear bit sets Z and P together, H is set either way and the old carry stays. S
        // appears just for a set bit 7: BIT 7 of 80 with carry gives 91, while BIT 0 of 5A without
        // carry gives 54.
        return (set ? 0 : 0x44) | (y == 7 && set ? 0x80 : 0) | 0x10 | c;
    }
    // RES and SET hand back f untouched, so a run with F=FF also shows that no flag is cleared.
    result = x == 2 ? v & ~(1 << y) : v | (1 << y);
    return f;
}

// F starts as 00 and as FF, which feeds both carry values to the rotates through carry and exposes
// flags that are wrongly kept or wrongly cleared.
TEST_F(Z80Prefixed, EveryCbOpcode) {
    const int values[] = {0x00, 0x01, 0x80, 0xff, 0x5a};
    for (int op = 0; op < 256; op++)
        for (int v : values)
            for (int f : {0x00, 0xff}) {
                int z = op & 7, x = op >> 6;
                SCOPED_TRACE("CB " + hex2(op) + " v=" + hex2(v) + " f=" + hex2(f));
                int result, nf = reference_cb(op, v, f, result);
                std::string before = "F=" + hex2(f), after = "F=" + hex2(nf);
                // With z = 6 the operand is the byte at HL, which BASE puts at 4030. For BIT the
                // result equals the operand, so the same text then demands that memory is
                // unchanged.
                if (z == 6) {
                    before += " (4030)=" + hex2(v);
                    after += " (4030)=" + hex2(result);
                } else {
                    before += std::string(" ") + REG[z] + "=" + hex2(v);
                    after += std::string(" ") + REG[z] + "=" + hex2(result);
                }
                // A register operand takes 8 cycles; on memory, BIT takes 12 and the forms that
                // write back take 15. R advances by two, for the prefix and the opcode.
                row("CB " + hex2(op), before, after, z != 6 ? 8 : x == 1 ? 12 : 15, 2);
            }
}

TEST_F(Z80Prefixed, EveryIndexedCbOpcodeOfBothPrefixes) {
    struct Index {
        const char *prefix, *reg;
        uint32_t base;
    } indexes[] = {{"DD", "IX", 0x5040}, {"FD", "IY", 0x6050}};
    // 81 has both end bits set, so a shift in either direction produces a carry; 00 and FF cover
    // the zero result and the full byte.
    const int values[] = {0x00, 0x81, 0xff};
    for (const Index &ix : indexes)
        for (int op = 0; op < 256; op++)
            for (int v : values)
                for (int d : {0x05, 0x80}) {
                    int z = op & 7, x = op >> 6;
                    SCOPED_TRACE(std::string(ix.prefix) + " CB " + hex2(d) + " " + hex2(op) + " v=" + hex2(v));
                    // The displacement is signed: 05 on IX gives 5045, and 80 is -128 and gives
                    // 4FC0. The mask keeps the sum inside 64 KB.
                    int ea = (ix.base + static_cast<int8_t>(d)) & 0xffff;
                    // The incoming F is fixed at 01, so the carry is set for the rotates through
                    // it and must survive BIT, RES and SET.
                    int result, nf = reference_cb(op, v, 0x01, result);
                    std::string m = "(" + hex4(ea) + ")=";
                    std::string after = "F=" + hex2(nf) + " EA=" + hex4(ea) + " " + m + hex2(result);
                    // Outside the BIT group the result also lands in the register that z names, as
                    // well as in memory. BIT has nothing to store, and z = 6 names no register.
                    if (x != 1 && z != 6) after += std::string(" ") + REG[z] + "=" + hex2(result);
                    // BIT takes 20 cycles and the others 23. R still advances by two although the
                    // instruction has four bytes: the displacement and the final opcode do not
                    // count.
                    row(std::string(ix.prefix) + " CB " + hex2(d) + " " + hex2(op), "F=01 " + m + hex2(v), after,
                        x == 1 ? 20 : 23, 2);
                }
}

TEST_F(Z80Prefixed, IndexedCbEdges) {
    // The sum wraps; d and op are read across the end of memory.
    row("DD CB 7F 06", "IX=FFF0 (006F)=81", "(006F)=03 F=05 EA=006F", 23, 2);
    // check_instruction does not reset the machine as row does, so direct calls need their own
    // SetUp to drop what the last case left in RAM.
    SetUp();
    // The prefix bytes sit at FFFD and FFFE, the displacement FF at FFFF, and the opcode 46 comes
    // from `before` at 0000. As just three bytes are loaded, the default PC would be 0000, so the
    // row states 0001. IX - 1 is 503F, where a zero byte makes BIT 0 give F=54.
    check_instruction(0xfffd, "DD CB FF", std::string(BASE) + " (0000)=46", "PC=0001 F=54 EA=503F", 20, 2);
    // On memory whose writes are dropped the register still gets the result.
    SetUp();
    // Static, because the handler below has no captures and so can reach no locals. It is zeroed
    // by assignment so that a repeated run in one process starts from 0 again.
    static uint8_t dropped;
    dropped = 0;
    active_memory.write_fn[30] = [](uint32_t, uint32_t) { dropped++; };
    // A table entry covers 16 addresses, so 504 stands for 5040-504F. The write table alone is
    // changed: reads still come from RAM and deliver the FF.
    write_table[0x504] = 30;
    check_instruction(0x1000, "DD CB 00 87", std::string(BASE) + " (5040)=FF", "A=FE EA=5040", 23, 2);
    EXPECT_EQ(ram[0x5040], 0xff);
    EXPECT_EQ(dropped, 1);
}

// The second bytes after DD and FD that have an index form, with their cycles.
struct IndexForm {
    // `op` is the byte after the prefix and `cycles` covers the whole instruction, prefix
    // included.
    int op, cycles;
};
// The entry for CB has 0 cycles: it is listed so that the byte counts as an index form, while its
// timing is checked by the indexed CB tests. A byte missing here is taken for one whose prefix is
// dropped.
const IndexForm index_forms[] = {
    {0x09, 15}, {0x19, 15}, {0x29, 15}, {0x39, 15}, {0x21, 14}, {0x22, 20}, {0x2a, 20}, {0x23, 10}, {0x2b, 10},
    {0x24, 9},  {0x25, 9},  {0x2c, 9},  {0x2d, 9},  {0x26, 9},  {0x2e, 9},  {0x34, 23}, {0x35, 23}, {0x36, 19},
    {0x44, 9},  {0x4c, 9},  {0x54, 9},  {0x5c, 9},  {0x7c, 9},  {0x45, 9},  {0x4d, 9},  {0x55, 9},  {0x5d, 9},
    {0x7d, 9},  {0x60, 9},  {0x61, 9},  {0x62, 9},  {0x63, 9},  {0x67, 9},  {0x68, 9},  {0x69, 9},  {0x6a, 9},
    {0x6b, 9},  {0x6f, 9},  {0x65, 9},  {0x6c, 9},  {0x64, 9},  {0x6d, 9},  {0x46, 19}, {0x4e, 19}, {0x56, 19},
    {0x5e, 19}, {0x66, 19}, {0x6e, 19}, {0x7e, 19}, {0x70, 19}, {0x71, 19}, {0x72, 19}, {0x73, 19}, {0x74, 19},
    {0x75, 19}, {0x77, 19}, {0x84, 9},  {0x8c, 9},  {0x94, 9},  {0x9c, 9},  {0xa4, 9},  {0xac, 9},  {0xb4, 9},
    {0xbc, 9},  {0x85, 9},  {0x8d, 9},  {0x95, 9},  {0x9d, 9},  {0xa5, 9},  {0xad, 9},  {0xb5, 9},  {0xbd, 9},
    {0x86, 19}, {0x8e, 19}, {0x96, 19}, {0x9e, 19}, {0xa6, 19}, {0xae, 19}, {0xb6, 19}, {0xbe, 19}, {0xcb, 0},
    {0xe1, 14}, {0xe3, 23}, {0xe5, 15}, {0xe9, 8},  {0xf9, 10},
};
// Returns -1 for a byte without an index form. Callers must test for >= 0 and not for nonzero,
// since CB is listed with 0.
int index_form_cycles(int op) {
    for (const IndexForm &f : index_forms)
        if (f.op == op) return f.cycles;
    return -1;
}

// Tells whether the prefixed opcode works on one byte of the index register. A load with a memory
// operand does not: 66 is LD H,(IX+d) and uses the real H, so y or z equal to 6 rules it out,
// while 65 counts through both of its fields.
bool uses_half(int op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) return y != 6 && z != 6 && (y == 4 || y == 5 || z == 4 || z == 5);
    if (x == 2) return z == 4 || z == 5;
    return op == 0x24 || op == 0x25 || op == 0x2c || op == 0x2d || op == 0x26 || op == 0x2e;
}

// A DD/FD form on IXH/IXL does what the unprefixed form does on H/L; a byte
// without an index form runs unprefixed after the dropped prefix.
TEST_F(Z80Prefixed, HalfRegisterFormsAndDroppedPrefixesMatchTheUnprefixedInstruction) {
    struct Index {
        int prefix;
        // A pointer to member lets one loop body serve both registers.
        uint32_t Z80Context::*reg;
    } indexes[] = {{0xdd, &Z80Context::ix}, {0xfd, &Z80Context::iy}};
    for (const Index &ix : indexes)
        for (int op = 0; op < 256; op++) {
            int cycles = index_form_cycles(op);
            bool half = uses_half(op);
            // The word and displacement forms cannot be compared by swapping registers, because
            // they differ from the unprefixed opcode in length, address or timing.
            if (cycles >= 0 && !half) continue;  // the other index forms have rows of their own
            // Another prefix or HALT as the second byte would not be a plain single instruction
            // followed by a comparable state.
            if (op == 0xdd || op == 0xfd || op == 0xcb || op == 0xed || op == 0x76) continue;  // below
            SCOPED_TRACE(hex2(ix.prefix) + " " + hex2(op));
            // The operands after the second byte: 12 34 (IM/JR/CALL targets stay in zeroed RAM).
            const uint8_t operands[] = {0x12, 0x34};
            // The reference: the unprefixed instruction with H/L standing for the index halves.
            SetUp();
            apply_live(BASE);
            // Gives RET and POP a recognisable word, 5678, in place of the zeroed stack. F=C5 sets
            // S, Z, P and C, so the conditions on a clear flag fail and those on a set flag hold.
            apply_live("F=C5 (8000)=78 (8001)=56");
            load(0x1000, {static_cast<uint8_t>(op), operands[0], operands[1]});
            z80_context.pc = 0x1000;
            // Taken before the swap, so the second run starts with HL and the index register in
            // their normal places.
            Snapshot start = take();
            // The unprefixed opcode now finds the index value in H and L. Swapping back afterwards
            // moves what it computed into the index register and restores the true HL, so LD B,H
            // yields B=50 for IX.
            if (half) std::swap(z80_context.hl, z80_context.*ix.reg);
            int ref_cycles = z80_run_cycles(1);
            if (half) std::swap(z80_context.hl, z80_context.*ix.reg);
            Snapshot want = take();
            // The prefixed run from the same state.
            put(start);
            // The prefix goes one byte lower, which leaves the opcode at 1000 in both runs.
            // Relative jumps and pushed return addresses therefore match without correction.
            load(0x0fff, {static_cast<uint8_t>(ix.prefix), static_cast<uint8_t>(op), operands[0], operands[1]});
            z80_context.pc = 0x0fff;
            // The prefix uses 4 cycles, so a budget of 5 leaves one cycle over and starts the
            // instruction behind it. A half form is a single step and needs just 1.
            int ran = z80_run_cycles(half ? 1 : 5);  // a dropped prefix: the instruction is a second step
            if (half) {
                EXPECT_EQ(ran, 9);
                // The run starts one byte earlier and is one byte longer, so the two differences
                // cancel: 1001 stays 1001.
                want.c.pc = (want.c.pc - 0x1000 + 0x0fff + 1) & 0xffff;
                want.c.r = static_cast<uint8_t>(want.c.r + 1);
                // A half form is one instruction that begins at its prefix. After a dropped prefix
                // the last step begins at 1000, as in the reference, so that branch leaves prev_pc
                // alone.
                want.c.prev_pc = 0x0fff;
            } else {
                EXPECT_EQ(ran, 4 + ref_cycles);
                // A dropped prefix adds two to R, where the prefix of a half form adds one.
                want.c.r = static_cast<uint8_t>(want.c.r + 2);
            }
            // The reference ran without a prefix in memory, so that byte is added to its snapshot
            // before the whole of RAM is compared.
            want.ram[0x0fff] = static_cast<uint8_t>(ix.prefix);
            want.ram[0x1000] = static_cast<uint8_t>(op);
            EXPECT_EQ(differences(want, take()), "");
        }
}

TEST_F(Z80Prefixed, DroppedPrefixEdges) {
    row("DD 00", "", "PC=1001", 4, 2);  // one run ends after the prefix: the NOP is the next run's
    // The second DD is not consumed by the first: the run stops in front of it, with PC=1001 and 4
    // cycles spent.
    row("DD DD 21 34 12", "", "PC=1001", 4, 2);
    SetUp();
    // Five instructions in a row: a dropped DD before LD IX,1234, LD IY,5678, a dropped DD before
    // LD IY,9ABC, and DD before HALT. The last prefix decides which register is loaded, so IX must
    // keep 1234 after DD FD 21.
    load(0x1000, hex_bytes("DD DD 21 34 12 FD 21 78 56 DD FD 21 BC 9A DD 76"));
    z80_context.pc = 0x1000;
    EXPECT_EQ(z80_run_cycles(4 + 14), 18);
    EXPECT_EQ(z80_context.ix, 0x1234u);
    EXPECT_EQ(z80_run_cycles(14), 14);
    EXPECT_EQ(z80_context.iy, 0x5678u);
    EXPECT_EQ(z80_run_cycles(4 + 14), 18);
    EXPECT_EQ(z80_context.iy, 0x9abcu);
    EXPECT_EQ(z80_context.ix, 0x1234u);
    z80_run_cycles(8);  // DD HALT halts
    EXPECT_EQ(z80_context.halted, 1);
    // 100F is the address of the HALT opcode itself: PC does not move past it while the processor
    // is halted.
    EXPECT_EQ(z80_context.pc, 0x100fu);
    // EX DE,HL has no index form and swaps the real HL. PREV is 1001 because the second step began
    // there, and R counts two for the prefix and one for the opcode.
    row("DD EB", "", "DE=4030 HL=3020 PREV=1001", 8, 3, 5);
    // 4 cycles for the dropped prefix plus 8 for NEG. R counts two for each part.
    row("DD ED 44", "A=01", "A=FF F=93 PREV=1001", 12, 4, 5);
}

TEST_F(Z80Prefixed, IndexFormsWithDisplacementsAndWords) {
    // `code` leaves out the prefix, which the loop below supplies. An effective address must be
    // stated wherever the instruction sets one. For example, 34 10 increments 5050 from 7F to 80:
    // S, H and overflow are set and the carry is kept, F=95.
    struct Row {
        const char *code, *before, *after;
    } rows[] = {
        {"09", "IX=1000 BC=0234 F=C5", "IX=1234 F=C4"},
        {"19", "IX=0FFF DE=0001 F=00", "IX=1000 F=10"},
        {"29", "IX=8000", "IX=0000 F=01"},
        {"39", "IX=0001 SP=FFFF", "IX=0000 F=11"},
        {"21 34 12", "", "IX=1234"},
        {"22 00 90", "IX=1234", "(9000)=34 (9001)=12 EA=9000"},
        {"2A 00 90", "(9000)=34 (9001)=12", "IX=1234 EA=9000"},
        {"23", "IX=FFFF", "IX=0000"},
        {"2B", "IX=0000", "IX=FFFF"},
        {"34 10", "(5050)=7F F=01", "(5050)=80 F=95 EA=5050"},
        {"35 F0", "(5030)=00", "(5030)=FF F=92 EA=5030"},
        {"36 80 99", "", "(4FC0)=99 EA=4FC0"},
        {"46 01", "(5041)=11", "B=11 EA=5041"},
        {"4E 01", "(5041)=11", "C=11 EA=5041"},
        {"56 01", "(5041)=11", "D=11 EA=5041"},
        {"5E 01", "(5041)=11", "E=11 EA=5041"},
        {"66 01", "(5041)=11", "H=11 EA=5041"},
        {"6E 01", "(5041)=11", "L=11 EA=5041"},
        {"7E 20", "IX=FFF0 (0010)=11", "A=11 EA=0010"},
        {"70 02", "", "(5042)=20 EA=5042"},
        {"71 02", "", "(5042)=10 EA=5042"},
        {"72 02", "", "(5042)=30 EA=5042"},
        {"73 02", "", "(5042)=20 EA=5042"},
        {"74 02", "", "(5042)=40 EA=5042"},
        {"75 02", "", "(5042)=30 EA=5042"},
        {"77 02", "A=5A", "(5042)=5A EA=5042"},
        {"86 80", "IX=0005 (FF85)=01 A=FF", "A=00 F=51 EA=FF85"},
        {"8E 00", "(5040)=01 A=FE F=01", "A=00 F=51 EA=5040"},
        {"96 00", "(5040)=01 A=00", "A=FF F=93 EA=5040"},
        {"9E 00", "(5040)=01 A=01 F=01", "A=FF F=93 EA=5040"},
        {"A6 00", "(5040)=0F A=3C", "A=0C F=14 EA=5040"},
        {"AE 00", "(5040)=0F A=3C", "A=33 F=04 EA=5040"},
        {"B6 00", "(5040)=0F A=30", "A=3F F=04 EA=5040"},
        {"BE 00", "(5040)=40 A=30", "F=83 EA=5040"},
        {"E1", "(8000)=34 (8001)=12", "IX=1234 SP=8002"},
        {"E3", "(8000)=34 (8001)=12", "IX=1234 (8000)=40 (8001)=50"},
        {"E3", "SP=FFFF (FFFF)=34 (0000)=12", "IX=1234 (FFFF)=40 (0000)=50"},
        {"E5", "", "SP=7FFE (7FFE)=40 (7FFF)=50"},
        {"E9", "", "PC=5040"},
        {"F9", "", "SP=5040"},
    };
    for (const char *prefix : {"DD", "FD"})
        for (const Row &r : rows) {
            // The FD rows are the DD rows with IY for IX, IY starting where IX does.
            bool fd = prefix[0] == 'F';
            // Just the text "IX=" is replaced, and the replacement no longer contains it, so the
            // search ends. For DD the loop condition fails at once and the text passes through.
            auto rename = [&](std::string s) {
                for (size_t p; fd && (p = s.find("IX=")) != std::string::npos;) s.replace(p, 3, "IY=");
                return s;
            };
            // IY=5040 comes first so that a row with its own starting value still overrides it. IX
            // also keeps 5040 in the FD runs, and a change to it would be reported because no FD
            // row names it.
            std::string before = (fd ? "IY=5040 " : "") + rename(r.before), after = rename(r.after);
            // The first two digits of `code` are the opcode, which looks up the cycles in the same
            // table the half-register test uses.
            int op = static_cast<int>(std::stoul(std::string(r.code).substr(0, 2), nullptr, 16));
            SCOPED_TRACE(std::string(prefix) + " " + r.code + " / " + before);
            row(std::string(prefix) + " " + r.code, before, after, index_form_cycles(op), 2);
        }
}

// A jump calls the hook when the handler number of the target differs from
// active_memory.opcode_handler. From 0 to the page of handler 25 there is one call; from 0 to
// plain RAM at 4000 there is none.
TEST_F(Z80Prefixed, JumpThroughAnIndexRegisterRefreshesTheOpcodeBase) {
    static int hook_calls;
    hook_calls = 0;
    active_memory.read_fn[25] = [](uint32_t) { return 0; };
    read_table[0x504] = 25;  // 5040-504F served by a handler
    current_opcode_page_hook = [](uint32_t pc) {
        hook_calls++;
        return static_cast<int>(pc);
    };
    check_instruction(0x1000, "DD E9", BASE, "PC=5040", 8, 2);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(active_memory.opcode_handler, 25);
    // The first jump left 25 here. Without the reset, the jump to 4000 would itself be a change of
    // handler and call the hook.
    active_memory.opcode_handler = 0;
    check_instruction(0x1000, "DD E9", std::string(BASE) + " IX=4000", "PC=4000", 8, 2);  // same page kind: no call
    EXPECT_EQ(hook_calls, 1);
    // Neither SetUp nor TearDown assigns this hook by name, so the test clears it before others
    // run.
    current_opcode_page_hook = nullptr;
}

TEST_F(Z80Prefixed, EdInstructions) {
    // ED 42 shows the pattern: 1000 - 0001 - carry = 0FFE with H and N set, F=12. Two rows depend
    // on order: LD R,A names R itself to override the default step, and LD A,R reads R after both
    // steps, so 7E has become 00 in the low seven bits and R7 supplies the 80. The RETN rows copy
    // IFF2 to IFF1, while the RETI rows with IFF2=1 expect IFF1 unchanged.
    struct Row {
        const char *code, *before, *after;
        int cycles;
    } rows[] = {
        {"ED 42", "HL=1000 BC=0001 F=01", "HL=0FFE F=12", 15},
        {"ED 52", "HL=8000 DE=0001", "HL=7FFF F=16", 15},
        {"ED 62", "F=01", "HL=FFFF F=93", 15},
        {"ED 72", "HL=0000 SP=0001", "HL=FFFF F=93", 15},
        {"ED 4A", "HL=7FFF BC=0000 F=01", "HL=8000 F=94", 15},
        {"ED 5A", "HL=FFFF DE=0001", "HL=0000 F=51", 15},
        {"ED 6A", "HL=4000", "HL=8000 F=84", 15},
        {"ED 7A", "HL=0001 SP=FFFF F=01", "HL=0001 F=11", 15},
        {"ED 43 00 90", "", "(9000)=10 (9001)=20 EA=9000", 20},
        {"ED 53 00 90", "", "(9000)=20 (9001)=30 EA=9000", 20},
        {"ED 63 00 90", "", "(9000)=30 (9001)=40 EA=9000", 20},
        {"ED 73 00 90", "", "(9000)=00 (9001)=80 EA=9000", 20},
        {"ED 4B 00 90", "(9000)=34 (9001)=12", "BC=1234 EA=9000", 20},
        {"ED 5B 00 90", "(9000)=34 (9001)=12", "DE=1234 EA=9000", 20},
        {"ED 6B 00 90", "(9000)=34 (9001)=12", "HL=1234 EA=9000", 20},
        {"ED 7B 00 90", "(9000)=34 (9001)=12", "SP=1234 EA=9000", 20},
        {"ED 44", "A=80", "A=80 F=87", 8},
        {"ED 4C", "A=00 F=01", "A=00 F=42", 8},
        {"ED 54", "A=01", "A=FF F=93", 8},
        {"ED 5C", "A=10", "A=F0 F=83", 8},
        {"ED 64", "A=FF", "A=01 F=13", 8},
        {"ED 6C", "A=7F", "A=81 F=93", 8},
        {"ED 74", "A=F0", "A=10 F=03", 8},
        {"ED 7C", "A=01", "A=FF F=93", 8},
        {"ED 45", "(8000)=34 (8001)=12 IFF2=1", "PC=1234 SP=8002 IFF1=1", 14},
        {"ED 55", "(8000)=34 (8001)=12 IFF1=1", "PC=1234 SP=8002 IFF1=0", 14},
        {"ED 65", "(8000)=34 (8001)=12", "PC=1234 SP=8002", 14},
        {"ED 75", "(8000)=34 (8001)=12", "PC=1234 SP=8002", 14},
        {"ED 4D", "(8000)=34 (8001)=12 IFF2=1", "PC=1234 SP=8002", 14},
        {"ED 5D", "(8000)=34 (8001)=12 IFF2=1", "PC=1234 SP=8002", 14},
        {"ED 6D", "(8000)=34 (8001)=12 IFF2=1", "PC=1234 SP=8002", 14},
        {"ED 7D", "(8000)=34 (8001)=12 IFF2=1", "PC=1234 SP=8002", 14},
        {"ED 46", "IM=2", "IM=0", 8},
        {"ED 4E", "IM=2", "IM=0", 8},
        {"ED 66", "IM=2", "IM=0", 8},
        {"ED 6E", "IM=2", "IM=0", 8},
        {"ED 56", "", "IM=1", 8},
        {"ED 76", "", "IM=1", 8},
        {"ED 5E", "", "IM=2", 8},
        {"ED 7E", "", "IM=2", 8},
        {"ED 47", "A=5A", "I=5A", 9},
        {"ED 4F", "A=85", "R=85 R7=80", 9},
        {"ED 57", "I=80 F=01 IFF2=1", "A=80 F=85", 9},
        {"ED 57", "I=00 F=00", "A=00 F=40", 9},
        {"ED 5F", "R=7E R7=80 IFF2=0 F=FF", "A=80 F=81", 9},
        {"ED 67", "A=12 (4030)=34", "A=14 (4030)=23 F=04", 18},
        {"ED 6F", "A=12 (4030)=34 F=01", "A=13 (4030)=42 F=01", 18},
        {"ED A0", "(4030)=5A BC=0002 F=FF", "(3020)=5A HL=4031 DE=3021 BC=0001 F=ED", 16},
        {"ED A8", "(4030)=5A BC=0001 F=00", "(3020)=5A HL=402F DE=301F BC=0000 F=00", 16},
        {"ED A1", "A=5A (4030)=5A BC=0002 F=01", "HL=4031 BC=0001 F=47", 16},
        {"ED A9", "A=10 (4030)=01 BC=0001", "HL=402F BC=0000 F=12", 16},
        {"ED 77", "", "", 8},
        {"ED 7F", "", "", 8},
        {"ED 00", "", "", 8},
        {"ED FF", "", "", 8},
        {"ED CB", "", "", 8},
        {"ED ED", "", "", 8},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.code) + " / " + r.before);
        row(r.code, r.before, r.after, r.cycles, 2);
    }
}

TEST_F(Z80Prefixed, EveryUndefinedEdCodeIsAnEightCycleNoOp) {
    for (int op = 0; op < 256; op++) {
        int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        // Defined are the quarter 40-7F except 77 and 7F, and the block group A0-BB where z is at
        // most 3. So A3 is skipped and A4 is tested. An empty `after` then demands that nothing
        // but PC, R and prev_pc moves.
        bool defined = (x == 1 && !(z == 7 && y >= 6)) || (x == 2 && y >= 4 && z <= 3);
        if (defined) continue;
        SCOPED_TRACE(hex2(op));
        row("ED " + hex2(op), "", "", 8, 2);
    }
}

TEST_F(Z80Prefixed, PortInstructionsThroughBc) {
    // Set before row on purpose, since row preserves it. A zero byte gives Z and P, and the carry
    // of F=01 is kept: F=45.
    port_values[0x2010] = 0x00;
    row("ED 78", "F=01", "A=00 F=45", 12, 2);
    EXPECT_EQ(port_log, (std::vector<PortAccess>{{0x2010, 0, false}}));
    const char *regs[8] = {"B", "C", "D", "E", "H", "L", "", "A"};
    for (int y = 0; y < 8; y++) {
        SCOPED_TRACE(y);
        port_values.clear();
        port_values[0x2010] = 0x81;
        // With y = 6 the input sets flags but no register, so the register part of the text is
        // left out. 81 has the sign bit and even parity, and the carry survives: F=85.
        row("ED " + hex2(0x40 | y << 3), "F=FF", std::string(y == 6 ? "" : regs[y]) + (y == 6 ? "" : "=81 ") + "F=85",
            12, 2);
        // The BASE bytes in register order B, C, D, E, H, L, none, A. Slot 6 has no register and
        // the instruction sends 0. The port is the whole of BC, 2010.
        static const int out_values[8] = {0x20, 0x10, 0x30, 0x20, 0x40, 0x30, 0x00, 0x00};
        row("ED " + hex2(0x41 | y << 3), "", "", 12, 2);
        EXPECT_EQ(port_log, (std::vector<PortAccess>{{0x2010, static_cast<uint32_t>(out_values[y]), true}}));
    }
}

// The first range that contains the port answers: 15 lies in both read ranges but reaches just
// "a". Handlers receive the offset from the start of the range, so port 25 arrives at "b" as 21.
TEST_F(Z80Prefixed, PortListsAreWalkedInOrderAndUnhandledPortsReadZero) {
    // The handlers have no captures, so the shared record has to be static, and it is emptied by
    // hand for a repeated run.
    static std::vector<std::string> seen;
    seen.clear();
    PortRange reads[] = {{0x10, 0x1f, [](uint32_t off) { seen.push_back("a" + std::to_string(off)); return 0x11; },
                          nullptr},
                         {0x10, 0x30, [](uint32_t off) { seen.push_back("b" + std::to_string(off)); return 0x22; },
                          nullptr},
                         {0x40, 0x40, nullptr, nullptr},
                         {MAP_END, MAP_END, nullptr, nullptr}};
    PortRange writes[] = {{0x20, 0x2f, nullptr, [](uint32_t off, uint32_t v) {
                               seen.push_back("w" + std::to_string(off) + "=" + std::to_string(v));
                           }},
                          {MAP_END, MAP_END, nullptr, nullptr}};
    active_memory.port_read_map = reads;
    active_memory.port_write_map = writes;
    // Cuts the port address to its low byte. Without it OUT (C),A with BC=1122 would look for port
    // 1122 and miss the range 20-2F.
    active_memory.port_mask = 0xff;
    // No PC is set, so the program depends on the reset in SetUp leaving it at 0.
    load(0, hex_bytes("DB 15 DB 25 DB 40 DB 50 ED 79 D3 2A D3 60"));
    z80_context.bc = 0x1122;
    z80_context.af = 0x5500;
    z80_run_cycles(1);
    EXPECT_EQ(z80_context.af >> 8, 0x11u);
    z80_run_cycles(1);
    EXPECT_EQ(z80_context.af >> 8, 0x22u);
    z80_run_cycles(1);
    EXPECT_EQ(z80_context.af >> 8, 0u);  // an entry without a handler
    // A is made nonzero again, otherwise the zero expected from the next input could be left over
    // from the previous one.
    z80_context.af = 0x5500;
    z80_run_cycles(1);
    EXPECT_EQ(z80_context.af >> 8, 0u);  // no entry at all
    z80_context.af = 0x7700;
    // One budget for three outputs. The last one goes to port 60, which no range covers, so it
    // leaves no entry in `seen`.
    z80_run_cycles(12 + 11 + 11);
    EXPECT_EQ(seen, (std::vector<std::string>{"a5", "b21", "w2=119", "w10=119"}));
}

// Block transfers, compares, inputs and outputs: single and repeating.
TEST_F(Z80Prefixed, BlockInstructions) {
    // A repeating form costs 21 cycles a pass and 16 for the last, with two R steps each: three
    // passes make 21 + 21 + 16 = 58 cycles and 6 steps. CPIR may stop early: searching for 02 with
    // BC=0005 ends after two passes with BC=0003 and P still set, F=46.
    struct Row {
        const char *code, *before, *after;
        int cycles, r_steps;
    } rows[] = {
        {"ED B0", "BC=0001 (4030)=5A", "(3020)=5A HL=4031 DE=3021 BC=0000 F=00", 16, 2},
        {"ED B0", "BC=0003 (4030)=01 (4031)=02 (4032)=03",
         "(3020)=01 (3021)=02 (3022)=03 HL=4033 DE=3023 BC=0000", 58, 6},
        {"ED B8", "BC=0002 (4030)=01 (402F)=02 F=04", "(3020)=01 (301F)=02 HL=402E DE=301E BC=0000 F=00", 37, 4},
        {"ED B1", "A=02 BC=0005 (4030)=01 (4031)=02 (4032)=03", "HL=4032 BC=0003 F=46", 37, 4},
        {"ED B1", "A=09 BC=0002 (4030)=01 (4031)=02", "HL=4032 BC=0000 F=02", 37, 4},
        {"ED B9", "A=01 BC=0003 (4030)=01", "HL=402F BC=0002 F=46", 16, 2},
        {"ED A2", "BC=0210 F=01", "(4030)=81 B=01 HL=4031 F=02", 16, 2},
        {"ED AA", "BC=0110", "(4030)=81 B=00 HL=402F F=42", 16, 2},
        {"ED A3", "BC=0210 (4030)=33 F=FF", "B=01 HL=4031 F=02", 16, 2},
        {"ED AB", "BC=0110 (4030)=33", "B=00 HL=402F F=42", 16, 2},
        {"ED B2", "BC=0310", "(4030)=81 (4031)=81 (4032)=81 B=00 HL=4033 F=42", 58, 6},
        {"ED BA", "BC=0210", "(4030)=81 (402F)=81 B=00 HL=402E F=42", 37, 4},
        {"ED B3", "BC=0210 (4030)=01 (4031)=02", "B=00 HL=4032 F=42", 37, 4},
        {"ED BB", "BC=0210 (4030)=01 (402F)=02", "B=00 HL=402E F=42", 37, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.code) + " / " + r.before);
        SetUp();
        // The ports are filled after SetUp, which clears them. B changes during a block input and
        // is the high byte of the port, so the addresses for B = 0 to 3 all return the same 81.
        port_values[0x0110] = port_values[0x0210] = port_values[0x0010] = port_values[0x0310] = 0x81;
        check_instruction(0x1000, r.code, std::string(BASE) + " " + r.before, r.after, r.cycles, r.r_steps, 0);
    }
}

}  // namespace
