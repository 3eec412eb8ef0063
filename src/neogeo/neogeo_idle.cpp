// Idle-loop skips: for the games that wait for their next interrupt in a loop reading
// one word of work RAM (or one byte of the sound CPU's RAM), a read handler over that
// word suspends the reading CPU until its next interrupt when the read comes from the
// loop itself. Every other read sees the memory as it is.
#include <cstring>
#include <utility>

#include "machine/cpuexec.h"
#include "machine/driver.h"
#include "machine/timer.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "rom/romload.h"

// What a read from the idle loop returns.
enum class IdleAnswer : uint8_t {
    Constant,          // the row's constant
    // Only the returned value is changed. The word in memory stays as the game left it, and a word
    // of 0xffff comes back as 0.
    WordPlus1,         // the watched word + 1
    WordMinus1,        // the watched word - 1, memory unchanged
    // The one answer that writes to work RAM, so the next read counts on from the lowered value.
    WordMinus1Stored,  // the watched word - 1, stored back
    WordLow15,         // the watched word without bit 15
    // The loop gets 0xffff whatever the word holds. The word only decides whether the CPU is
    // suspended.
    FfffWhenZero,      // 0xffff, suspending only while the word is 0
    Byte,              // the watched byte (sound CPU)
    ZeroRunning,       // 0, and the CPU runs on
};

// One watched location of one game. The handler made from a row acts only when the program counter
// equals one of the row's loop addresses, so a row fits just the program whose short name it
// carries.
struct IdleSkipRow {
    const char *game;
    int cpu;  // 0 the 68000, 1 the Z80
    // Both ends belong to the range: 0x10000a to 0x10000b is one 68000 word, and a Z80 row names a
    // single byte twice. The value is fetched from first alone.
    uint32_t first, last;
    // Compared for equality with what the core reports during the read. The second address serves
    // a game that waits on the same word in two places, as mahretsu and samsho do.
    uint32_t idle_pc, other_idle_pc;
    IdleAnswer answer;
    // Used by the Constant answer only; rows with another answer carry 0 here.
    uint16_t constant;
};

// Lies above the 24-bit addresses of the 68000 and the 16-bit ones of the Z80, so idle_read can
// compare both addresses of a row without first asking whether the second is in use.
static constexpr uint32_t NO_PC = 0xffffffffu;

// The last row is installed only while the sound is off.
static constexpr IdleSkipRow idle_rows[] = {
    {"bstars", 0, 0x10000a, 0x10000b, 0x133c, NO_PC, IdleAnswer::Constant, 0},
    {"cyberlip", 0, 0x107bb4, 0x107bb4, 0x2218, NO_PC, IdleAnswer::Constant, 0x0f0f},
    {"lbowling", 0, 0x100098, 0x100099, 0x37b0, NO_PC, IdleAnswer::Constant, 0},
    {"superspy", 0, 0x10108c, 0x10108d, 0x7ca, NO_PC, IdleAnswer::Constant, 0xffff},
    {"alpham2", 0, 0x10e2fe, 0x10e2ff, 0x76e, NO_PC, IdleAnswer::Constant, 0xffff},
    {"eightman", 0, 0x10046e, 0x10046f, 0x12fa, NO_PC, IdleAnswer::Constant, 0xffff},
    {"roboarmy", 0, 0x104010, 0x104011, 0x8e8, NO_PC, IdleAnswer::Constant, 0},
    {"fatfury1", 0, 0x104282, 0x104283, 0x133c, NO_PC, IdleAnswer::Constant, 0},
    {"burningf", 0, 0x10000e, 0x10000f, 0x736, NO_PC, IdleAnswer::Constant, 0xffff},
    {"kotm", 0, 0x100020, 0x100021, 0x1284, NO_PC, IdleAnswer::Constant, 0},
    {"gpilots", 0, 0x10a682, 0x10a683, 0x474, NO_PC, IdleAnswer::Constant, 0},
    {"lresort", 0, 0x104102, 0x104103, 0x256a, NO_PC, IdleAnswer::Constant, 0},
    {"fbfrenzy", 0, 0x100020, 0x100021, 0x7dc, NO_PC, IdleAnswer::Constant, 0},
    {"socbrawl", 0, 0x10b20c, 0x10b20d, 0xa8dc, NO_PC, IdleAnswer::Constant, 0xffff},
    {"mutnat", 0, 0x101042, 0x101043, 0x1456, NO_PC, IdleAnswer::Constant, 0},
    {"aof", 0, 0x108100, 0x108101, 0x6798, NO_PC, IdleAnswer::Constant, 0},
    {"ncombat", 0, 0x100206, 0x100207, 0xcb3e, NO_PC, IdleAnswer::Constant, 0},
    {"trally", 0, 0x100206, 0x100207, 0x1295c, NO_PC, IdleAnswer::WordMinus1, 0},
    {"sengoku", 0, 0x100088, 0x100089, 0x12f4, NO_PC, IdleAnswer::Constant, 0},
    {"wh1", 0, 0x108206, 0x108207, 0xf62d4, NO_PC, IdleAnswer::Constant, 0xffff},
    {"androdun", 0, 0x100080, 0x100081, 0x26d6, NO_PC, IdleAnswer::Constant, 0xffff},
    {"bjourney", 0, 0x100206, 0x100207, 0xe8aa, NO_PC, IdleAnswer::WordPlus1, 0},
    {"maglord", 0, 0x100206, 0x100207, 0xb16a, NO_PC, IdleAnswer::WordPlus1, 0},
    {"pulstar", 0, 0x101000, 0x101001, 0x2052, NO_PC, IdleAnswer::FfffWhenZero, 0},
    {"blazstar", 0, 0x101000, 0x101001, 0x3b62, NO_PC, IdleAnswer::FfffWhenZero, 0},
    {"puzzledp", 0, 0x100000, 0x100001, 0x12f2, NO_PC, IdleAnswer::Constant, 1},
    {"neodrift", 0, 0x100424, 0x100425, 0xb76, NO_PC, IdleAnswer::Constant, 0xffff},
    {"spinmast", 0, 0x100050, 0x100051, 0xf6, NO_PC, IdleAnswer::WordPlus1, 0},
    {"karnovr", 0, 0x103466, 0x103467, 0x5b56, NO_PC, IdleAnswer::Constant, 0},
    {"wjammers", 0, 0x10005a, 0x10005b, 0x1362e, NO_PC, IdleAnswer::WordLow15, 0},
    {"sonicwi2", 0, 0x10e5b6, 0x10e5b7, 0x1e6c8, NO_PC, IdleAnswer::Constant, 0xffff},
    {"sonicwi3", 0, 0x10ea2e, 0x10ea2f, 0x20bac, NO_PC, IdleAnswer::Constant, 0xffff},
    {"goalx3", 0, 0x100006, 0x100007, 0x5298, NO_PC, IdleAnswer::WordPlus1, 0},
    {"kabukikl", 0, 0x10428a, 0x10428b, 0x10b0, NO_PC, IdleAnswer::Constant, 0},
    {"panicbom", 0, 0x10009c, 0x10009d, 0x3ee6, NO_PC, IdleAnswer::Constant, 0xffff},
    {"neobombe", 0, 0x10448c, 0x10448d, 0x9f2, NO_PC, IdleAnswer::Constant, 0xffff},
    {"wh2", 0, 0x108206, 0x108207, 0x2063fc, NO_PC, IdleAnswer::WordPlus1, 0},
    {"wh2j", 0, 0x108206, 0x108207, 0x109f4, NO_PC, IdleAnswer::WordPlus1, 0},
    {"aodk", 0, 0x108206, 0x108207, 0xea62, NO_PC, IdleAnswer::WordPlus1, 0},
    {"whp", 0, 0x108206, 0x108207, 0xeace, NO_PC, IdleAnswer::WordPlus1, 0},
    {"overtop", 0, 0x108202, 0x108203, 0x1736, NO_PC, IdleAnswer::WordPlus1, 0},
    {"twinspri", 0, 0x108206, 0x108207, 0x492e, NO_PC, IdleAnswer::WordPlus1, 0},
    {"stakwin", 0, 0x100b92, 0x100b93, 0x596, NO_PC, IdleAnswer::Constant, 0xffff},
    {"shocktro", 0, 0x108344, 0x108345, 0xdd28, NO_PC, IdleAnswer::Constant, 0},
    {"tws96", 0, 0x10010e, 0x10010f, 0x17f4, NO_PC, IdleAnswer::Constant, 0xffff},
    {"galaxyfg", 0, 0x101858, 0x101859, 0x9ea, NO_PC, IdleAnswer::WordPlus1, 0},
    {"wakuwak7", 0, 0x100bd4, 0x100bd5, 0x1a3c, NO_PC, IdleAnswer::WordPlus1, 0},
    {"mahretsu", 0, 0x1013b2, 0x1013b3, 0x1580, 0xf3ba, IdleAnswer::Constant, 0},
    {"nam1975", 0, 0x1012e0, 0x1012e1, 0xa1c, NO_PC, IdleAnswer::Constant, 0xffff},
    {"tpgolf", 0, 0x1000a4, 0x1000a5, 0x105c, NO_PC, IdleAnswer::Constant, 0},
    {"legendos", 0, 0x100002, 0x100003, 0x1864, NO_PC, IdleAnswer::Constant, 0xffff},
    {"fatfury2", 0, 0x10418c, 0x10418d, 0x10ea, NO_PC, IdleAnswer::Constant, 0},
    {"bstars2", 0, 0x10001c, 0x10001c, 0x7e30, NO_PC, IdleAnswer::Constant, 0xffff},
    {"ssideki", 0, 0x108c84, 0x108c85, 0x20b0, NO_PC, IdleAnswer::Constant, 0xffff},
    {"kotm2", 0, 0x101000, 0x101001, 0x45a, NO_PC, IdleAnswer::Constant, 0},
    {"samsho", 0, 0x100a76, 0x100a77, 0x3580, 0xf84, IdleAnswer::Constant, 0xffff},
    {"fatfursp", 0, 0x10418c, 0x10418d, 0x10da, NO_PC, IdleAnswer::Constant, 0},
    {"fatfury3", 0, 0x10418c, 0x10418d, 0x9c50, NO_PC, IdleAnswer::Constant, 0},
    {"tophuntr", 0, 0x10008e, 0x10008f, 0xce0, NO_PC, IdleAnswer::Constant, 0xffff},
    {"savagere", 0, 0x108404, 0x108405, 0x56e, NO_PC, IdleAnswer::Constant, 0},
    {"aof2", 0, 0x108280, 0x108281, 0x8c74, NO_PC, IdleAnswer::Constant, 0},
    {"samsho2", 0, 0x100a30, 0x100a31, 0x1432, NO_PC, IdleAnswer::Constant, 0xffff},
    {"samsho3", 0, 0x108408, 0x108409, 0x858, NO_PC, IdleAnswer::Constant, 0},
    {"kof95", 0, 0x10a784, 0x10a785, 0x39474, NO_PC, IdleAnswer::Constant, 0xffff},
    {"rbff1", 0, 0x10418c, 0x10418d, 0x80a2, NO_PC, IdleAnswer::Constant, 0},
    {"ninjamas", 0, 0x108206, 0x108207, 0x2436, NO_PC, IdleAnswer::WordPlus1, 0},
    {"kof96", 0, 0x10a782, 0x10a783, 0x8fc4, NO_PC, IdleAnswer::Constant, 0xffff},
    {"samsho4", 0, 0x10830c, 0x10830d, 0xaffc, NO_PC, IdleAnswer::Constant, 0},
    {"rbffspec", 0, 0x10418c, 0x10418d, 0x8704, NO_PC, IdleAnswer::Constant, 0},
    {"kizuna", 0, 0x108808, 0x108809, 0x840, NO_PC, IdleAnswer::Constant, 0},
    {"kof97", 0, 0x10a784, 0x10a785, 0x9c54, NO_PC, IdleAnswer::Constant, 0xffff},
    {"rbff2", 0, 0x10418c, 0x10418d, 0xc5d0, NO_PC, IdleAnswer::Constant, 0},
    {"ragnagrd", 0, 0x100042, 0x100043, 0xc6c0, NO_PC, IdleAnswer::Constant, 0},
    {"lastblad", 0, 0x109d4e, 0x109d4f, 0x1868, NO_PC, IdleAnswer::Constant, 0xffff},
    {"gururin", 0, 0x101002, 0x101003, 0x604, NO_PC, IdleAnswer::Constant, 0xffff},
    {"kof98", 0, 0x10a784, 0x10a785, 0xa146, NO_PC, IdleAnswer::Constant, 0x0fff},
    {"marukodq", 0, 0x100210, 0x100211, 0x70e, NO_PC, IdleAnswer::Constant, 0},
    {"minasan", 0, 0x1000ca, 0x1000cb, 0x17766, NO_PC, IdleAnswer::WordMinus1Stored, 0},
    {"stakwin2", 0, 0x100002, 0x100003, 0xb8c, NO_PC, IdleAnswer::Constant, 0},
    {"bakatono", 0, 0x1000fa, 0x1000fb, 0x197cc, NO_PC, IdleAnswer::WordMinus1Stored, 0},
    {"quizkof", 0, 0x104464, 0x104465, 0x450, NO_PC, IdleAnswer::Constant, 0},
    {"quizdais", 0, 0x1059f2, 0x1059f3, 0x730, NO_PC, IdleAnswer::Constant, 0},
    {"quizdai2", 0, 0x100960, 0x100961, 0x1afa, NO_PC, IdleAnswer::Constant, 0xffff},
    {"popbounc", 0, 0x101008, 0x101009, 0x1196, NO_PC, IdleAnswer::Constant, 0xffff},
    {"sdodgeb", 0, 0x101104, 0x101105, 0xc22e, NO_PC, IdleAnswer::Constant, 0},
    {"shocktr2", 0, 0x108348, 0x108349, 0xf410, NO_PC, IdleAnswer::Constant, 0},
    {"irrmaze", 0, 0x104b6e, 0x104b6f, 0x104e, NO_PC, IdleAnswer::Constant, 0},
    {"puzzledp", 1, 0xfeb1, 0xfeb1, 0x137, NO_PC, IdleAnswer::Byte, 0},
    {"ssideki", 1, 0xfef3, 0xfef3, 0x15a, NO_PC, IdleAnswer::Byte, 0},
    {"aof", 1, 0xfef3, 0xfef3, 0x143, NO_PC, IdleAnswer::Byte, 0},
    {"pbobble", 1, 0xfeef, 0xfeef, 0x143, NO_PC, IdleAnswer::Byte, 0},
    {"goalx3", 1, 0xfeef, 0xfeef, 0x143, NO_PC, IdleAnswer::Byte, 0},
    {"fatfury1", 1, 0xfeef, 0xfeef, 0x143, NO_PC, IdleAnswer::Byte, 0},
    {"mutnat", 1, 0xfeef, 0xfeef, 0x143, NO_PC, IdleAnswer::Byte, 0},
    {"maglord", 1, 0xfb91, 0xfb91, 0xd487, NO_PC, IdleAnswer::Byte, 0},
    {"popbounc", 0, 0x104fbc, 0x104fbd, 0x6b10, NO_PC, IdleAnswer::ZeroRunning, 0},
};
static constexpr int IDLE_ROW_COUNT = sizeof idle_rows / sizeof idle_rows[0];

// Turns a 68000 address into an offset in the 64 KB of work RAM, on an even byte: 0x10a784 gives
// 0xa784. The RAM holds host-order words, so the two bytes are copied as they stand, with no swap.
// Without work RAM the word reads as 0.
static uint16_t watched_word(uint32_t address) {
    uint16_t w = 0;
    if (work_ram) std::memcpy(&w, work_ram + ((address - 0x100000) & 0xfffe), 2);
    return w;
}

// Uses the same address mapping and byte order as watched_word, so a value stored here is the one
// the next read finds.
static void store_watched_word(uint32_t address, uint16_t w) {
    if (work_ram) std::memcpy(work_ram + ((address - 0x100000) & 0xfffe), &w, 2);
}

// The Z80 address is itself the offset in the region, whose top holds the RAM; 0xfeb1 is therefore
// byte 0xfeb1. A region that is absent or too short gives 0.
static int watched_byte(uint32_t address) {
    const uint8_t *sound = region_base_of(REGION_SOUND_CPU);
    return sound && address < region_size_of(REGION_SOUND_CPU) ? sound[address] : 0;
}

// Suspends the CPU and records which trigger it waits for. The trigger number includes the CPU, so
// the sound CPU waits on TRIGGER_INTERRUPT + 1 and not on the 68000's trigger.
static void wait_for_interrupt(int cpu) {
    change_cpu_suspend(cpu, 1, SUSPEND_TRIGGER);
    cpu_schedule[cpu].awaited_trigger = TRIGGER_INTERRUPT + cpu;
}

// Fetches the real value first, then looks at where the read came from. Only a read from the loop
// can suspend the CPU or get an altered answer.
static int idle_read(const IdleSkipRow &row) {
    // A negative active_cpu cannot index cpu_run_state, so CPU 0 takes its place.
    int cpu = active_cpu < 0 ? 0 : active_cpu;
    uint32_t pc = cpu_run_state[cpu].core->read_pc();
    // Sound rows return the true byte whether or not they suspend, and their answer field is not
    // consulted.
    if (row.cpu == 1) {
        int b = watched_byte(row.first);
        if (pc == row.idle_pc || pc == row.other_idle_pc) wait_for_interrupt(cpu);
        return b;
    }
    uint16_t w = watched_word(row.first);
    // Other code of the game that reads this word needs its real value, and must not be put to
    // sleep by reading it.
    if (pc != row.idle_pc && pc != row.other_idle_pc) return w;
    // The two answers that may leave the CPU running are settled here, before the suspension that
    // all the others share.
    switch (row.answer) {
    case IdleAnswer::ZeroRunning: return 0;
    case IdleAnswer::FfffWhenZero:
        if (w == 0) wait_for_interrupt(cpu);
        return 0xffff;
    default: break;
    }
    wait_for_interrupt(cpu);
    // The sums are done in int, so the mask brings them back to 16 bits: 0xffff + 1 gives 0, and 0
    // - 1 gives 0xffff.
    switch (row.answer) {
    case IdleAnswer::WordPlus1: return (w + 1) & 0xffff;
    case IdleAnswer::WordMinus1: return (w - 1) & 0xffff;
    case IdleAnswer::WordMinus1Stored:
        // With 5 in memory this read returns 4 and leaves 4, so the next returns 3. WordMinus1
        // would return 4 again until the game itself changes the word.
        store_watched_word(row.first, static_cast<uint16_t>(w - 1));
        return (w - 1) & 0xffff;
    // A word of 0x8003 is returned as 0x0003.
    case IdleAnswer::WordLow15: return w & 0x7fff;
    default: return row.constant;
    }
}

// One handler per row: the framework's read handlers carry no parameter.
template <int N>
static int idle_loop_skip_read(uint32_t) {
    // The offset is ignored because the row already names the word; every address in the row's
    // range gets the same answer.
    return idle_read(idle_rows[N]);
}

// Turns a row number known only at run time into the handler compiled for it. The row must be
// below the length of the sequence, which the loop in install_game_tweaks ensures.
template <int... N>
static constexpr ReadHandler row_handler(int row, std::integer_sequence<int, N...>) {
    // The sequence counts up from 0, so entry i is the handler that reads idle_rows[i].
    constexpr ReadHandler handlers[] = {idle_loop_skip_read<N>...};
    return handlers[row];
}

// Tests every row instead of stopping at the first match, since a game can have several: puzzledp
// has one for each CPU, popbounc two for the 68000.
void install_game_tweaks() {
    // With no game selected the name is empty and matches no row.
    const char *name = machine_state.game ? machine_state.game->short_name : "";
    for (int i = 0; i < IDLE_ROW_COUNT; i++) {
        const IdleSkipRow &row = idle_rows[i];
        if (std::strcmp(row.game, name) != 0) continue;
        // The conditional row is known by its position alone, so a new row has to go above it.
        // Added below, it would take over the condition, and the popbounc row would be installed
        // with the sound on as well.
        if (i == IDLE_ROW_COUNT - 1 && machine_state.audio_rate != 0) continue;
        attach_read_range(row.cpu, row.first, row.last,
                          row_handler(i, std::make_integer_sequence<int, IDLE_ROW_COUNT>()));
    }
    if (!std::strcmp(name, "fatfury3"))
        if (uint8_t *program = region_base_of(REGION_CPU1)) {
            // Replaces the first word of the program, where a 68000 vector table keeps the high
            // half of the initial stack pointer; 0x0010 puts that pointer at 0x0010xxxx, the range
            // of the work RAM. The value is copied as a whole host-order word.
            uint16_t w = 0x0010;
            std::memcpy(program, &w, 2);
        }
}
