// Every unprefixed opcode: its effect on the whole machine state and its cycles.
#include <gtest/gtest.h>

#include <cstdio>

#include "z80_machine.h"

namespace {

// Runs the unprefixed Z80 opcodes one at a time from a common starting state and checks the
// resulting state and the cycle count. BASE gives the register pairs distinct values, so a result
// in the wrong pair shows. Rows name only what they set beforehand and what the instruction
// changes; run_rows() joins the setup to BASE and hands both to check_instruction(). Regular
// opcode groups are generated from their bit fields, with reference_alu() and condition()
// predicting the outcome, while the rest are listed in a table.
constexpr const char *BASE = "AF=0000 BC=2010 DE=3020 HL=4030 IX=5040 IY=6050 SP=8000 AF'=A1A2 BC'=B1B2 DE'=C1C2 HL'=D1D2";

class Z80Base : public Z80Machine {
protected:
    // Resets the machine itself, because the framework calls SetUp() once per test and not once
    // per row. The row's settings come after BASE so that they replace its values, as when a row
    // sets HL=1000 over HL=4030.
    void run_rows(uint32_t at, const char *code, const char *before, const char *after, int cycles, int r_steps = 1) {
        SetUp();
        check_instruction(at, code, std::string(BASE) + " " + before, after, cycles, r_steps);
    }
};

// Indexed by the three-bit register field of an opcode; field 6 is the memory byte at HL.
const char *const REG_NAMES[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};

TEST_F(Z80Base, LoadsBetweenRegistersAndMemory) {
    // The entries for H and L must match BASE's HL, since the setup below leaves that pair alone
    // to keep the pointer at 4030.
    const int values[8] = {0x11, 0x22, 0x33, 0x44, 0x40, 0x30, 0x99, 0x77};  // H:L = 4030 holds 99
    for (int op = 0x40; op < 0x80; op++) {
        // This slot would be a load from (HL) to (HL), but it is HALT, which EveryOtherOpcode
        // covers.
        if (op == 0x76) continue;
        // Bits 5-3 name the destination and bits 2-0 the source: 0x46 gives 0 and 6, so B receives
        // 99 and the memory access makes it 7 cycles.
        int dst = (op >> 3) & 7, src = op & 7;
        SCOPED_TRACE(hex2(op));
        std::string before = "B=11 C=22 D=33 E=44 A=77 (4030)=99";
        std::string after = (dst == 6 ? std::string("(4030)") : REG_NAMES[dst]) + "=" + hex2(values[src]);
        run_rows(0x1000, hex2(op).c_str(), before.c_str(), after.c_str(), (dst == 6 || src == 6) ? 7 : 4);
    }
}

// Bit by bit, independent of the tables.
int reference_alu(int y, int a, int v, int c, int &result) {
    // PV is set for an even number of one bits, so a zero result gives 0x44, Z and PV together.
    auto szp = [](int r) { return (r == 0 ? 0x40 : r & 0x80) | (__builtin_popcount(r) % 2 ? 0 : 4); };
    if (y != 1 && y != 3) c = 0;  // only ADC and SBC take the carry
    int f;
    if (y <= 1) {
        // The unsigned sum s decides carry and the signed sum sv decides overflow. For 0x80 +
        // 0x80, s is 256 and sv is -256, so the result 0 comes with Z, PV and C: 0x45.
        int s = a + v + c, sv = static_cast<int8_t>(a) + static_cast<int8_t>(v) + c;
        result = s & 0xff;
        f = (result == 0 ? 0x40 : result & 0x80) | ((a & 15) + (v & 15) + c > 15 ? 0x10 : 0) |
            (sv < -128 || sv > 127 ? 4 : 0) | (s > 255);
    } else if (y == 2 || y == 3 || y == 7) {
        int s = a - v - c, sv = static_cast<int8_t>(a) - static_cast<int8_t>(v) - c;
        result = s & 0xff;
        // H is a borrow out of the low nibble, and the constant 2 is N, which marks a subtraction.
        // SBC of 0xff with carry from 0 gives result 0 and flags 0x53.
        f = (result == 0 ? 0x40 : result & 0x80) | ((a & 15) - (v & 15) - c < 0 ? 0x10 : 0) |
            (sv < -128 || sv > 127 ? 4 : 0) | 2 | (s < 0);
        // CP takes its flags from the difference but leaves A as it was.
        if (y == 7) result = a;
    } else if (y == 4) {
        result = a & v;
        f = szp(result) | 0x10;
    } else if (y == 5) {
        result = a ^ v;
        f = szp(result);
    } else {
        result = a | v;
        f = szp(result);
    }
    return f;
}

TEST_F(Z80Base, ArithmeticAndLogicOnEveryOperand) {
    const int pairs[][3] = {{0x35, 0x0f, 0}, {0x35, 0x0f, 1}, {0x80, 0x80, 0}, {0x7f, 0x01, 1}, {0x00, 0xff, 1},
                            {0xf0, 0xf0, 0}, {0x01, 0x02, 1}, {0x99, 0x66, 0}};
    for (int op = 0x80; op < 0x100; op++) {
        bool immediate = op >= 0xc0;
        // From 0xc0 up only the opcodes ending in binary 110 are ALU operations, with an immediate
        // operand; z = 8 marks them.
        if (immediate && (op & 7) != 6) continue;
        int y = (op >> 3) & 7, z = immediate ? 8 : op & 7;
        for (auto &p : pairs) {
            int a = p[0], v = p[1], c = p[2];
            // With A as the second operand there is no separate value to load, so the pair's v is
            // dropped.
            if (z == 7) v = a;
            SCOPED_TRACE(hex2(op) + " a=" + hex2(a) + " v=" + hex2(v) + " c=" + std::to_string(c));
            std::string code = hex2(op) + (immediate ? " " + hex2(v) : "");
            // The other flag bits go in set, so a flag the instruction fails to write stays set
            // and is noticed where 0 is expected.
            std::string before = "A=" + hex2(a) + " F=" + hex2(c ? 0xff : 0xfe);
            if (z == 6)
                before += " (4030)=" + hex2(v);
            else if (z < 6)
                before += std::string(" ") + REG_NAMES[z] + "=" + hex2(v);
            int r, f = reference_alu(y, a, v, c, r);
            std::string after = "A=" + hex2(r) + " F=" + hex2(f);
            run_rows(0x1000, code.c_str(), before.c_str(), after.c_str(), (z == 6 || z == 8) ? 7 : 4);
        }
    }
}

// Conditions by field: NZ Z NC C PO PE P M, tested against F = 00 and F = FF.
bool condition(int y, int f) {
    // Each flag serves two neighbouring conditions, the even one wanting it clear and the odd one
    // set. Field 5 (PE) picks 0x04 and holds when PV is set.
    static const int bits[4] = {0x40, 0x01, 0x04, 0x80};
    bool set = f & bits[y >> 1];
    return (y & 1) ? set : !set;
}

TEST_F(Z80Base, ConditionalJumpsCallsAndReturns) {
    for (int y = 0; y < 8; y++)
        for (int f : {0x00, 0xff}) {
            bool taken = condition(y, f);
            std::string F = " F=" + hex2(f);
            SCOPED_TRACE("cc " + std::to_string(y) + F);
            // RET cc
            run_rows(0x1000, hex2(0xc0 | y << 3).c_str(), ("(8000)=34 (8001)=12" + F).c_str(),
                     taken ? "PC=1234 SP=8002" : "", taken ? 11 : 5);
            // JP cc,nn: the same cycles either way
            run_rows(0x1000, (hex2(0xc2 | y << 3) + " 34 12").c_str(), F.c_str(), taken ? "PC=1234" : "", 10);
            // CALL cc,nn
            run_rows(0x1000, (hex2(0xc4 | y << 3) + " 34 12").c_str(), F.c_str(),
                     taken ? "PC=1234 SP=7FFE (7FFE)=03 (7FFF)=10 EA=1234" : "", taken ? 17 : 10);
            // JR has only the first four conditions. A larger y would run into the fixed opcode
            // bits: y = 4 gives 0x20 again, which is JR NZ.
            if (y < 4) {  // JR cc,d forward and back
                run_rows(0x1000, (hex2(0x20 | y << 3) + " 10").c_str(), F.c_str(), taken ? "PC=1012" : "",
                         taken ? 12 : 7);
                // Displacements are signed and count from the next instruction at 1002, so 80
                // means -128 and lands on 0F82.
                run_rows(0x1000, (hex2(0x20 | y << 3) + " 80").c_str(), F.c_str(), taken ? "PC=0F82" : "",
                         taken ? 12 : 7);
            }
        }
}

TEST_F(Z80Base, RestartsPushesAndPops) {
    for (int n = 0; n < 8; n++) {
        SCOPED_TRACE(n);
        run_rows(0x1000, hex2(0xc7 | n << 3).c_str(), "", ("PC=" + hex4(n * 8) + " SP=7FFE (7FFE)=01 (7FFF)=10").c_str(),
                 11);
    }
    // In PUSH and POP pair 3 is AF, whereas the 16-bit loads and INC/DEC use that number for SP.
    const char *pairs[4] = {"BC", "DE", "HL", "AF"};
    for (int p = 0; p < 4; p++) {
        SCOPED_TRACE(pairs[p]);
        run_rows(0x1000, hex2(0xc5 | p << 4).c_str(), (std::string(pairs[p]) + "=E1F2").c_str(),
                 "SP=7FFE (7FFE)=F2 (7FFF)=E1", 11);
        run_rows(0x1000, hex2(0xc1 | p << 4).c_str(), "(8000)=D7 (8001)=E8",
                 (std::string(pairs[p]) + "=E8D7 SP=8002").c_str(), 10);
    }
}

TEST_F(Z80Base, EveryOtherOpcode) {
    // Some rows pin down edge cases. DJNZ decrements before it tests, so B=00 becomes FF and
    // jumps, while B=01 falls through in 8 cycles. INC and DEC of a byte keep C, and ADD HL keeps
    // S, Z and PV. HALT leaves PC on itself. EI with IFF1 clear also runs the following one-byte
    // instruction within the same step, hence PC=1002 and 8 cycles; with IFF1 already set it takes
    // 4.
    struct Row {
        const char *code, *before, *after;
        int cycles;
    } rows[] = {
        {"00", "", "", 4},
        {"01 34 12", "", "BC=1234", 10},
        {"11 34 12", "", "DE=1234", 10},
        {"21 34 12", "", "HL=1234", 10},
        {"31 34 12", "", "SP=1234", 10},
        {"02", "A=5A", "(2010)=5A", 7},
        {"12", "A=5A", "(3020)=5A", 7},
        {"0A", "(2010)=77", "A=77", 7},
        {"1A", "(3020)=77", "A=77", 7},
        {"03", "BC=FFFF", "BC=0000", 6},
        {"13", "", "DE=3021", 6},
        {"23", "", "HL=4031", 6},
        {"33", "SP=FFFF", "SP=0000", 6},
        {"0B", "BC=0000", "BC=FFFF", 6},
        {"1B", "", "DE=301F", 6},
        {"2B", "", "HL=402F", 6},
        {"3B", "SP=0000", "SP=FFFF", 6},
        {"04", "B=0F F=01", "B=10 F=11", 4},
        {"0C", "C=7F F=00", "C=80 F=94", 4},
        {"14", "D=FF F=00", "D=00 F=50", 4},
        {"1C", "E=00 F=FF", "E=01 F=01", 4},
        {"24", "", "H=41 F=00", 4},
        {"2C", "", "L=31 F=00", 4},
        {"3C", "A=7F F=00", "A=80 F=94", 4},
        {"34", "(4030)=7F F=01", "(4030)=80 F=95", 11},
        {"05", "B=01 F=00", "B=00 F=42", 4},
        {"0D", "C=00 F=01", "C=FF F=93", 4},
        {"15", "D=80 F=00", "D=7F F=16", 4},
        {"1D", "", "E=1F F=12", 4},
        {"25", "", "H=3F F=12", 4},
        {"2D", "", "L=2F F=12", 4},
        {"3D", "A=01", "A=00 F=42", 4},
        {"35", "(4030)=10", "(4030)=0F F=12", 11},
        {"06 99", "", "B=99", 7},
        {"0E 99", "", "C=99", 7},
        {"16 99", "", "D=99", 7},
        {"1E 99", "", "E=99", 7},
        {"26 99", "", "H=99", 7},
        {"2E 99", "", "L=99", 7},
        {"3E 99", "", "A=99", 7},
        {"36 99", "", "(4030)=99", 10},
        {"07", "A=81", "A=03 F=01", 4},
        {"0F", "A=01", "A=80 F=01", 4},
        {"17", "A=80 F=01", "A=01 F=01", 4},
        {"1F", "A=01 F=00", "A=00 F=01", 4},
        {"08", "AF=1234", "AF=A1A2 AF'=1234", 4},
        {"09", "HL=1000 BC=0234", "HL=1234", 11},
        {"19", "HL=F000 DE=1000 F=C4", "HL=0000 F=C5", 11},
        {"29", "", "HL=8060", 11},
        {"39", "HL=0001 SP=FFFF", "HL=0000 F=11", 11},
        {"10 FE", "", "B=1F PC=1000", 13},
        {"10 FE", "B=01", "B=00", 8},
        {"10 05", "B=00", "B=FF PC=1007", 13},
        {"18 05", "", "PC=1007", 12},
        {"18 FE", "", "PC=1000", 12},
        {"22 00 90", "", "(9000)=30 (9001)=40 EA=9000", 16},
        {"2A 00 90", "(9000)=34 (9001)=12", "HL=1234 EA=9000", 16},
        {"32 00 90", "A=5A", "(9000)=5A EA=9000", 13},
        {"3A 00 90", "(9000)=5A", "A=5A EA=9000", 13},
        {"27", "A=0A", "A=10 F=10", 4},
        {"2F", "A=0F", "A=F0 F=32", 4},
        {"37", "A=28", "F=29", 4},
        {"3F", "F=01", "F=10", 4},
        {"76", "", "PC=1000 HALT=1", 4},
        {"C9", "(8000)=34 (8001)=12", "PC=1234 SP=8002", 10},
        {"C3 34 12", "", "PC=1234", 10},
        {"CD 34 12", "", "PC=1234 SP=7FFE (7FFE)=03 (7FFF)=10 EA=1234", 17},
        {"C6 01", "A=FF", "A=00 F=51", 7},
        {"CE 01", "A=FE F=01", "A=00 F=51", 7},
        {"D6 01", "A=00", "A=FF F=93", 7},
        {"DE 01", "A=01 F=01", "A=FF F=93", 7},
        {"E6 0F", "A=3C", "A=0C F=14", 7},
        {"EE 0F", "A=3C", "A=33 F=04", 7},
        {"F6 0F", "A=30", "A=3F F=04", 7},
        {"FE 40", "A=30", "F=83", 7},
        {"D9", "", "BC=B1B2 DE=C1C2 HL=D1D2 BC'=2010 DE'=3020 HL'=4030", 4},
        {"E3", "(8000)=34 (8001)=12", "HL=1234 (8000)=30 (8001)=40", 19},
        {"E9", "", "PC=4030", 4},
        {"EB", "", "DE=4030 HL=3020", 4},
        {"F3", "IFF1=1 IFF2=1", "IFF1=0 IFF2=0", 4},
        {"F9", "", "SP=4030", 6},
        {"FB", "", "IFF1=1 IFF2=1 PC=1002 R=2 PREV=1001", 8},
        {"FB", "IFF1=1", "IFF2=1", 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.code) + " / " + r.before);
        run_rows(0x1000, r.code, r.before, r.after, r.cycles);
    }
}

TEST_F(Z80Base, PortInstructionsPutAOnTheHighAddressByte) {
    port_values[0x1204] = 0x5a;
    // Calls check_instruction() directly, so no SetUp() comes between the port value above and the
    // read. F is given but absent from the result: this IN leaves the flags alone.
    check_instruction(0x1000, "DB 04", "A=12 F=C3", "A=5A", 11, 1);
    EXPECT_EQ(port_log, (std::vector<PortAccess>{{0x1204, 0, false}}));
    port_log.clear();
    check_instruction(0x1000, "D3 44", "A=12", "", 11, 1);
    EXPECT_EQ(port_log, (std::vector<PortAccess>{{0x1244, 0x12, true}}));

    // With 8-bit ports the mask drops A.
    port_log.clear();
    // 1204 masked with ff is port 0004, for which this test sets no value, and the read gives FF.
    active_memory.port_mask = 0xff;
    check_instruction(0x1000, "DB 04", "A=12", "A=FF", 11, 1);
    EXPECT_EQ(port_log, (std::vector<PortAccess>{{0x0004, 0, false}}));
}

TEST_F(Z80Base, OperandsAndStackWrapAt64K) {
    // CALL at FFFE: operand bytes at FFFF and 0000, return address 0001.
    check_instruction(0xfffe, "CD", "(FFFF)=34 (0000)=12 SP=9000", "PC=1234 SP=8FFE (8FFE)=01 (8FFF)=00 EA=1234", 17, 1);
    SetUp();
    // The low byte comes from FFFF and the high byte from 0000, and SP itself wraps to 0001.
    check_instruction(0x1000, "C9", "SP=FFFF (FFFF)=78 (0000)=56", "PC=5678 SP=0001", 10, 1);
    SetUp();
    check_instruction(0xffff, "3E", "(0000)=42", "A=42 PC=0001", 7, 1);
}

}  // namespace
