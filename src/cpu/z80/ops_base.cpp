// The unprefixed table: cycles (not-taken times; taken extras are charged by
// the handlers) and the 256 handlers.
#include "cpu/z80/ops_base.h"

using namespace z80;

// RET holds 4 (the handler takes 6 more); the prefixes hold 0: their own table charges.
const uint8_t z80_cycles_op[256] = {
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7,  4,   // 0x
    8,  10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7,  4,   // 1x
    7,  10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7,  4,   // 2x
    7,  10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7,  4,   // 3x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 4x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 5x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 6x
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,   // 7x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 8x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 9x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // Ax
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // Bx
    5,  10, 10, 10, 10, 11, 7,  11, 5,  4,  10, 0,  10, 10, 7,  11,  // Cx
    5,  10, 10, 11, 10, 11, 7,  11, 5,  4,  10, 11, 10, 0,  7,  11,  // Dx
    5,  10, 10, 19, 10, 11, 7,  11, 5,  4,  10, 4,  10, 0,  7,  11,  // Ex
    5,  10, 10, 4,  10, 11, 7,  11, 5,  6,  10, 4,  10, 0,  7,  11,  // Fx
};

// The NOP and the loads of a register to itself share the empty routine.
template <int OP>
static void handler() {
    op_base<OP>();
}
template <int OP>
constexpr Z80Handler entry = (OP == 0x00 || OP == 0x40 || OP == 0x49 || OP == 0x52 || OP == 0x5b || OP == 0x64 ||
                              OP == 0x6d || OP == 0x7f)
                                 ? empty_routine
                                 : handler<OP>;

const Z80Handler z80_ops_base[256] = {Z80_TABLE(entry)};
