// MOVEM in every direction and mode, and MOVEP's byte lanes.
#include "cpu/m68000/ops_fixture.h"

namespace m68k_test {
namespace {

class Movem : public Ops {};

constexpr uint32_t BLOCK = 0x3000;

// D1, D3 and A2 through every mode, the block always at BLOCK.
TEST_F(Movem, EveryModeAndSize) {
    struct Row {
        const char *name;
        uint16_t opcode;
        std::vector<uint16_t> extension;  // after the mask
        int base_cycles;
    } to_memory[] = {
        {"(An)", 0x4890, {}, 8},          {"-(An)", 0x48a0, {}, 8},          {"(d16,An)", 0x48a8, {0x0000}, 12},
        {"(d8,An,Xn)", 0x48b0, {0x0000}, 14}, {"(xxx).W", 0x48b8, {0x3000}, 12}, {"(xxx).L", 0x48b9, {0x0000, 0x3000}, 16},
    },
      to_registers[] = {
        {"(An)", 0x4c90, {}, 12},             {"(An)+", 0x4c98, {}, 12},       {"(d16,An)", 0x4ca8, {0x0000}, 16},
        {"(d8,An,Xn)", 0x4cb0, {0x0000}, 18}, {"(xxx).W", 0x4cb8, {0x3000}, 16}, {"(xxx).L", 0x4cb9, {0x0000, 0x3000}, 20},
        // (d16,PC) counts from its displacement word at PROGRAM + 4; (d8,PC,Xn) adds A5.W.
        {"(d16,PC)", 0x4cba, {BLOCK - PROGRAM - 4}, 16}, {"(d8,PC,Xn)", 0x4cbb, {0xd000}, 18},
    };
    const uint32_t values[3] = {0x11118001, 0x22227002, 0x33338003};
    for (const int size : {2, 4}) {
        const uint16_t long_bit = size == 4 ? 0x40 : 0;
        const uint32_t stride = static_cast<uint32_t>(size);
        for (const Row &r : to_memory) {
            SCOPED_TRACE(testing::Message() << "MOVEM." << size << " registers to " << r.name);
            const bool predecrement = r.opcode == 0x48a0;
            std::vector<uint16_t> program = {static_cast<uint16_t>(r.opcode | long_bit),
                                             static_cast<uint16_t>(predecrement ? 0x5020 : 0x040a)};
            program.insert(program.end(), r.extension.begin(), r.extension.end());
            run(program);
            d(0) = 0;
            d(1) = values[0];
            d(3) = values[1];
            a(2) = values[2];
            a(0) = predecrement ? BLOCK + 3 * stride : BLOCK;
            EXPECT_EQ(step(), r.base_cycles + 3 * (size == 4 ? 8 : 4));
            for (uint32_t i = 0; i < 3; i++)
                EXPECT_EQ(size == 4 ? r32(BLOCK + 4 * i) : r16(BLOCK + 2 * i), values[i] & (size == 4 ? ~0u : 0xffff));
            EXPECT_EQ(r16(BLOCK + 3 * stride), 0u);  // nothing beyond
            EXPECT_EQ(a(0), BLOCK);
            EXPECT_EQ(pc(), PROGRAM + 2 * static_cast<uint32_t>(program.size()));
        }
        for (const Row &r : to_registers) {
            SCOPED_TRACE(testing::Message() << "MOVEM." << size << " " << r.name << " to registers");
            std::vector<uint16_t> program = {static_cast<uint16_t>(r.opcode | long_bit), 0x040a};
            program.insert(program.end(), r.extension.begin(), r.extension.end());
            run(program);
            for (uint32_t i = 0; i < 3; i++) {
                if (size == 4) w32(BLOCK + 4 * i, values[i]);
                else w16(BLOCK + 2 * i, values[i]);
            }
            w32(BLOCK + 3 * stride, 0xdeadbeef);
            d(0) = 0;
            a(0) = BLOCK;
            a(5) = BLOCK - PROGRAM - 4;
            EXPECT_EQ(step(), r.base_cycles + 3 * (size == 4 ? 8 : 4));
            // Words are sign-extended into whole registers, data registers too.
            const uint32_t want[3] = {size == 4 ? values[0] : 0xffff8001, size == 4 ? values[1] : 0x7002,
                                      size == 4 ? values[2] : 0xffff8003};
            EXPECT_EQ(d(1), want[0]);
            EXPECT_EQ(d(3), want[1]);
            EXPECT_EQ(a(2), want[2]);
            EXPECT_EQ(a(0), r.opcode == 0x4c98 ? BLOCK + 3 * stride : BLOCK);
            EXPECT_EQ(pc(), PROGRAM + 2 * static_cast<uint32_t>(program.size()));
        }
    }
}

TEST_F(Movem, BaseRegisterInItsOwnList) {
    // MOVEM.L D0/A0,-(A7): A0 first at the top, D0 below it.
    run({0x48e7, 0x8080});
    d(0) = 0xd0d0d0d0;
    a(0) = 0xa0a0a0a0;
    EXPECT_EQ(step(), 24);
    EXPECT_EQ(a(7), STACK - 8);
    EXPECT_EQ(r32(STACK - 4), 0xa0a0a0a0u);
    EXPECT_EQ(r32(STACK - 8), 0xd0d0d0d0u);
    // MOVEM.L A0,-(A0) stores A0 from before the instruction.
    run({0x48e0, 0x0080});
    a(0) = BLOCK;
    step();
    EXPECT_EQ(r32(BLOCK - 4), BLOCK);
    EXPECT_EQ(a(0), BLOCK - 4);
    // MOVEM.L (A0)+,A0 ends past the block; MOVEM.L (A0),A0 keeps the value loaded.
    run({0x4cd8, 0x0100});
    a(0) = BLOCK;
    w32(BLOCK, 0x12345678);
    step();
    EXPECT_EQ(a(0), BLOCK + 4);
    run({0x4cd0, 0x0100});
    a(0) = BLOCK;
    w32(BLOCK, 0x12345678);
    step();
    EXPECT_EQ(a(0), 0x12345678u);
    // MOVEM.W (A0)+,D0/A1 over $8000 and $1234.
    run({0x4c98, 0x0201});
    a(0) = BLOCK;
    w16(BLOCK, 0x8000);
    w16(BLOCK + 2, 0x1234);
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(d(0), 0xffff8000u);
    EXPECT_EQ(a(1), 0x1234u);
    EXPECT_EQ(a(0), BLOCK + 4);
}

TEST_F(Movem, EmptyMasksStillConsumeTheirExtensionWords) {
    run({0x48e0, 0x0000});  // MOVEM.L <none>,-(A0)
    a(0) = BLOCK;
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(a(0), BLOCK);
    EXPECT_EQ(pc(), PROGRAM + 4);
    run({0x4cb9, 0x0000, 0x0000, 0x3000});  // MOVEM.W (xxx).L,<none>
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(pc(), PROGRAM + 8);
    run({0x4c98, 0x0000});  // MOVEM.W (A0)+,<none>
    a(0) = BLOCK;
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(a(0), BLOCK);
}

TEST_F(Movem, BusAccessesOfOddAndHandlerAddresses) {
    // MOVEM.W D0,(A0) at an odd address: two bytes, the high one first, no exception.
    run({0x4890, 0x0001});
    a(0) = BLOCK + 1;
    d(0) = 0x1234;
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(r8(BLOCK + 1), 0x12u);
    EXPECT_EQ(r8(BLOCK + 2), 0x34u);
    EXPECT_EQ(pc(), PROGRAM + 4);
    // MOVEM.L D0/D1,-(A0) on the handler page: D1 first, each long high word first.
    run({0x48e0, 0xc000});
    a(0) = IO_PAGE + 0x10;
    d(0) = 0x00010002;
    d(1) = 0x00030004;
    step();
    ASSERT_EQ(io_log.size(), 4u);
    const uint32_t offsets[4] = {0x0c, 0x0e, 0x08, 0x0a}, data[4] = {3, 4, 1, 2};
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(io_log[i].write);
        EXPECT_EQ(io_log[i].offset, offsets[i]);
        EXPECT_EQ(io_log[i].data, data[i]);
    }
    // MOVEM.W (A0),D0-D1 from the handler page reads exactly two words.
    run({0x4c90, 0x0003});
    a(0) = IO_PAGE;
    io_read_value = 0x8001;
    io_log.clear();
    step();
    EXPECT_EQ(io_log.size(), 2u);
    EXPECT_EQ(d(0), 0xffff8001u);
    EXPECT_EQ(d(1), 0xffff8001u);
}

TEST_F(Movem, MovepLanes) {
    for (const uint32_t base : {BLOCK, BLOCK + 1}) {
        SCOPED_TRACE(base);
        // MOVEP.L D0,(0,A0): every second byte, most significant first.
        run({0x01c8, 0x0000});
        for (uint32_t i = 0; i < 8; i++) w8(base + i, 0xee);
        a(0) = base;
        d(0) = 0x11223344;
        EXPECT_EQ(step(), 24);
        const uint32_t bytes[8] = {0x11, 0xee, 0x22, 0xee, 0x33, 0xee, 0x44, 0xee};
        for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(r8(base + i), bytes[i]);
        // MOVEP.W D1,(-2,A0) writes bits 15-8 then 7-0.
        run({0x0388, 0xfffe});
        a(0) = base + 2;
        d(1) = 0xaaaa5566;
        EXPECT_EQ(step(), 16);
        EXPECT_EQ(r8(base), 0x55u);
        EXPECT_EQ(r8(base + 2), 0x66u);
        // MOVEP.W (0,A0),D2 keeps D2's upper word; MOVEP.L (0,A0),D3 takes four lanes.
        run({0x0508, 0x0000, 0x0748, 0x0000});
        a(0) = base;
        d(2) = 0x98765432;
        EXPECT_EQ(step(), 16);
        EXPECT_EQ(d(2), 0x98765566u);
        EXPECT_EQ(step(), 24);
        EXPECT_EQ(d(3), 0x55663344u);
        EXPECT_EQ(ccr(), 0u);
    }
}

}  // namespace
}  // namespace m68k_test
