// The sound CPU's code comes from what its map holds at each address, however the
// program counter got there: straight on across the end of a bank window, into a page
// a handler serves, through the look-ahead of the countdown-loop skip and the operand
// bytes of DD CB / FD CB, and after a bank switch under the running code.
#include <vector>

#include "cpu/z80/z80.h"
#include "neogeo/board_machine.h"

namespace board_machine {
namespace {

// The bytes a read handler serves at 0xf000-0xf00f.
uint8_t served[16];
int serve(uint32_t offset) { return served[offset & 15]; }

struct Bytes {
    uint32_t at;  // offset in the sound region
    std::vector<uint8_t> bytes;
};

constexpr uint32_t NOWHERE = ~0u;  // past the region

// ld a,m; out (0x0c),a; halt: the reply port shows m.
std::vector<uint8_t> marker(uint8_t m) { return {0x3e, m, 0xd3, 0x0c, 0x76}; }

// di; ld sp,0xfc00; then for each (port, bank) ld bc,bank:port; in a,(c); then `more`; jp to.
std::vector<uint8_t> start(std::initializer_list<std::pair<uint8_t, uint8_t>> windows, uint16_t to,
                           std::initializer_list<uint8_t> more = {}) {
    std::vector<uint8_t> code = {0xf3, 0x31, 0x00, 0xfc};
    for (auto [port, bank] : windows) code.insert(code.end(), {0x01, port, bank, 0xed, 0x78});
    code.insert(code.end(), more);
    code.insert(code.end(), {0xc3, static_cast<uint8_t>(to), static_cast<uint8_t>(to >> 8)});
    return code;
}

struct CodeFetch : Board {
    uint8_t *sound = nullptr;
    void SetUp() override {
        Board::SetUp();
        sound_reply = 0;
        uint8_t *program = add_region(REGION_CPU1, 0x100000);
        put_reset_vectors(program);
        put_words(program, 0x100, {0x60fe});  // bra.s *: no command reaches the Z80
        sound = add_region(REGION_SOUND_CPU, 0x40000);  // zeros: NOPs
    }
};

TEST_F(CodeFetch, EachByteComesFromWhatTheMapHoldsThere) {
    struct Row {
        const char *what;
        std::vector<Bytes> code;
        int reply;                  // on the reply port at the end
        uint32_t stale;             // where the window left behind would read on
        bool at_least = false;      // the reply counts passes: at least `reply`
        int bc = -1;                // BC at the end, when checked
        std::vector<std::pair<uint16_t, uint8_t>> ram = {};  // RAM bytes at the end
        std::vector<uint8_t> serves = {};  // what a handler serves at 0xf000-0xf00f, if any
    } rows[] = {
        // bank 15 of the 16 KB window, run on from 0xbffe into the 8 KB window at 0xc000
        {"BFFF to C000 from the last bank", {{0, {0x3e, 0x0f, 0xdb, 0x0b, 0xc3, 0xfe, 0xbf}}, {0xc000, marker(1)}}, 1,
         NOWHERE},
        // bank 0 of the 16 KB window, NOPs through 0xffff and on at 0x0000 (the program again)
        {"FFFF to 0000 from the first bank",
         {{0, {0x3e, 0x00, 0xdb, 0x0b, 0xc3, 0x00, 0x82}}, {0xfff0, {0x04, 0x78, 0xd3, 0x0c}}}, 2, 0x4000, true},
        {"DFFF to E000", {{0, start({{0x0a, 0x00}, {0x09, 0x21}}, 0xdffc)}, {0x21000, marker(3)}}, 3, 0x2000},
        {"EFFF to F000", {{0, start({{0x09, 0x00}, {0x08, 0x51}}, 0xeffc)}, {0x28800, marker(4)}}, 4, 0x1000},
        {"F7FF to the RAM at F800", {{0, start({{0x08, 0x00}}, 0xf7fc)}, {0xf800, marker(5)}}, 5, 0x800},
        {"on into a handler's page", {{0, start({{0x09, 0x30}}, 0xeffc)}}, 6, 0x31000, false, -1, {}, marker(6)},
        {"a jump into a handler's page", {{0, start({}, 0xf000)}}, 7, 0xf000, false, -1, {}, marker(7)},
        // ld bc,nn with nn's high byte past the window's end
        {"a word operand across BFFF",
         {{0, start({{0x0b, 0x01}}, 0xbffe)}, {0x7ffe, {0x01, 0x34}}, {0xc000, {0x12}}, {0xc001, marker(13)},
          {0x8000, {0x99}}},
         13, 0x8001, false, 0x1234},
        // DD CB d op with d and op past the window's end; the old window holds another SET there
        {"DD CB across BFFF",
         {{0, start({{0x0b, 0x01}}, 0xbffe, {0xdd, 0x21, 0x00, 0xf8})},
          {0x7ffe, {0xdd, 0xcb}}, {0xc000, {0x05, 0xc6}}, {0xc002, marker(8)}, {0x8000, {0x07, 0xfe}}},
         8, 0x8002, false, -1, {{0xf805, 0x01}, {0xf807, 0x00}}},
        // FD CB d with op past the window's end
        {"FD CB across DFFF",
         {{0, start({{0x0a, 0x00}}, 0xdffd, {0xfd, 0x21, 0x00, 0xf9})},
          {0x1ffd, {0xfd, 0xcb, 0x03}}, {0xe000, {0xce}}, {0xe001, marker(9)}, {0x2000, {0xfe}}},
         9, 0x2001, false, -1, {{0xf903, 0x02}}},
        // dec bc; ld a,b; or c before 0xc000, where the map holds no jump back but the old window does
        {"a countdown loop's look-ahead across BFFF",
         {{0, start({{0x0b, 0x01}}, 0xbffd, {0x01, 0x34, 0x12})},
          {0x7ffd, {0x0b, 0x78, 0xb1}}, {0xc000, marker(10)}, {0x8000, {0x20, 0xfb}}},
         10, 0x8002, false, 0x1233},
        // the same loop with its jump back past the window's end: it counts down to 0
        {"a countdown loop across BFFF",
         {{0, start({{0x0b, 0x01}, {0x0a, 0x09}}, 0xbffd, {0x01, 0x34, 0x12})},
          {0x7ffd, {0x0b, 0x78, 0xb1}}, {0x12000, {0x20, 0xfb}}, {0x12002, marker(11)}},
         11, 0x8000, false, 0},
        // code in the 16 KB window switches it to bank 14, runs on there and across its end
        {"a bank switched under the running code, then its end",
         {{0, start({}, 0x8000)}, {0x8000, {0x01, 0x0b, 0x0e, 0xed, 0x78}}, {0x38005, {0xc3, 0xfe, 0xbf}},
          {0xc000, marker(12)}},
         12, 0x3c000},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        for (const Bytes &b : r.code) std::copy(b.bytes.begin(), b.bytes.end(), sound + b.at);
        // ld a,0xee; ld (0xfb00),a; halt: a mark no later path takes back
        if (r.stale != NOWHERE) put_bytes(sound, r.stale, {0x3e, 0xee, 0x32, 0x00, 0xfb, 0x76});
        bring_up();
        if (!r.serves.empty()) {
            std::fill(std::begin(served), std::end(served), 0);
            std::copy(r.serves.begin(), r.serves.end(), served);
            attach_read_range(1, 0xf000, 0xf00f, serve);
        }
        run_frames(4);
        if (r.at_least) {
            EXPECT_GE(sound_reply, r.reply);
        } else {
            EXPECT_EQ(sound_reply, r.reply);
        }
        if (r.bc >= 0) {
            EXPECT_EQ(z80_context.bc, static_cast<uint32_t>(r.bc));
        }
        EXPECT_EQ(sound[0xfb00], 0) << "ran on in the window left behind";
        for (auto [address, value] : r.ram) EXPECT_EQ(sound[address], value) << std::hex << address;
    }
}

}  // namespace
}  // namespace board_machine
