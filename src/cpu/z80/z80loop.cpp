// The execute loop and the prefix dispatchers.
#include "cpu/z80/ops_base.h"

using namespace z80;

// Runs instructions until the cycle budget is used up. Each pass records the address in prev_pc,
// steps R, fetches a byte, charges its cycles and dispatches on it; a prefix byte leads to a
// dispatcher that fetches and charges a second byte through its own tables. At least one
// instruction runs, even when owed cycles exceed the budget. The result includes the overshoot: a
// budget of 100 that ends at -3 returns 103.
int z80_run_cycles(int budget) {
    z80_cycles_left = budget - ctx.owed_cycles;
    ctx.owed_cycles = 0;
    do {
        ctx.prev_pc = static_cast<int32_t>(ctx.pc);
        ctx.r++;
        uint8_t op = fetch_opcode();
        z80_cycles_left -= z80_cycles_op[op];
        switch (op) {
// n is a constant, so each case is settled at compile time between op_base itself and a call
// through the table.
#define Z80_CASE(n)                         \
    case n:                                 \
        if constexpr (runs_inline(n))       \
            op_base<n>();                   \
        else                                \
            z80_ops_base[n]();              \
        break;
#define Z80_CASE_ROW(h)                                                                                       \
    Z80_CASE(0x##h##0) Z80_CASE(0x##h##1) Z80_CASE(0x##h##2) Z80_CASE(0x##h##3) Z80_CASE(0x##h##4)            \
    Z80_CASE(0x##h##5) Z80_CASE(0x##h##6) Z80_CASE(0x##h##7) Z80_CASE(0x##h##8) Z80_CASE(0x##h##9)            \
    Z80_CASE(0x##h##A) Z80_CASE(0x##h##B) Z80_CASE(0x##h##C) Z80_CASE(0x##h##D) Z80_CASE(0x##h##E)            \
    Z80_CASE(0x##h##F)
            Z80_CASE_ROW(0) Z80_CASE_ROW(1) Z80_CASE_ROW(2) Z80_CASE_ROW(3)
            Z80_CASE_ROW(4) Z80_CASE_ROW(5) Z80_CASE_ROW(6) Z80_CASE_ROW(7)
            Z80_CASE_ROW(8) Z80_CASE_ROW(9) Z80_CASE_ROW(A) Z80_CASE_ROW(B)
            Z80_CASE_ROW(C) Z80_CASE_ROW(D) Z80_CASE_ROW(E) Z80_CASE_ROW(F)
#undef Z80_CASE_ROW
#undef Z80_CASE
        }
    } while (z80_cycles_left > 0);
    // Interrupts entered during the run are charged only now, so they raise the result but do not
    // shorten the run.
    z80_cycles_left -= ctx.owed_cycles;
    ctx.owed_cycles = 0;
    return budget - z80_cycles_left;
}

// The byte after a prefix is an opcode fetch: one more R step.
template <const uint8_t *CYCLES, const Z80Handler *OPS>
static inline void prefix_dispatch() {
    ctx.r++;
    uint8_t op = fetch_opcode();
    // Comes on top of what the loop already charged for the prefix byte.
    z80_cycles_left -= CYCLES[op];
    OPS[op]();
}

void z80_prefix_cb() { prefix_dispatch<z80_cycles_cb, z80_ops_cb>(); }
void z80_prefix_dd() { prefix_dispatch<z80_cycles_xy, z80_ops_dd>(); }
void z80_prefix_ed() { prefix_dispatch<z80_cycles_ed, z80_ops_ed>(); }
void z80_prefix_fd() { prefix_dispatch<z80_cycles_xy, z80_ops_fd>(); }
