/*
 * Runs Z80 code on plain RAM and reports what changed beyond the expected effect. SetUp points the
 * global memory map at static arrays and port lists, then resets the processor. State moves as
 * snapshots: one is copied out, edited from a text through a table of named fields, and copied
 * back. check_instruction builds the expected snapshot from the state just before the run plus the
 * stated changes, so an unplanned change in a register or memory byte shows up too. Because the
 * arrays are static, they keep their contents until the next SetUp.
 */
#include "z80_machine.h"

#include <cstdio>
#include <cstring>
#include <sstream>

uint8_t Z80Machine::ram[0x10000];
// 4096 entries over 64 KB, so one entry covers 16 addresses. Zero selects handler 0, which is the
// RAM, and clearing a table therefore maps everything to RAM.
uint8_t Z80Machine::read_table[4096];
uint8_t Z80Machine::write_table[4096];
std::vector<PortAccess> Z80Machine::port_log;
std::map<uint32_t, uint8_t> Z80Machine::port_values;
int Z80Machine::ack_calls;
int Z80Machine::ack_vector;

namespace {

// Derives from the fixture just to reach its protected static members from plain functions that
// can be stored in a port list. No object of it is created.
struct Ports : Z80Machine {
    static int in(uint32_t port) {
        port_log.push_back({port, 0, false});
        // find is used rather than the index operator, which would add an entry for each unknown
        // port and turn its answer from FF into 0.
        auto it = port_values.find(port);
        return it == port_values.end() ? 0xff : it->second;
    }
    static void out(uint32_t port, uint32_t value) { port_log.push_back({port, value, true}); }
};

// Exactly one of the two pointers is set, and code tests `word` to tell which.
struct Field {
    const char *name;
    uint32_t *word;  // a whole word, or
    uint8_t *byte;   // one byte
};

// The pointers lead into `s`, so the list is valid just as long as that snapshot stays in place.
// Byte names such as A share storage with their word, so writing A=12 also changes AF.
std::vector<Field> fields(Snapshot &s) {
    Z80Context &c = s.c;
    // The low register half is taken as the first byte of the word and the high half as the
    // second, which requires a little-endian host.
    auto lo = [](uint32_t &w) { return reinterpret_cast<uint8_t *>(&w); };
    auto hi = [](uint32_t &w) { return reinterpret_cast<uint8_t *>(&w) + 1; };
    return {
        {"AF", &c.af, nullptr},      {"BC", &c.bc, nullptr},      {"DE", &c.de, nullptr},
        {"HL", &c.hl, nullptr},      {"IX", &c.ix, nullptr},      {"IY", &c.iy, nullptr},
        {"SP", &c.sp, nullptr},      {"PC", &c.pc, nullptr},      {"AF'", &c.af_alt, nullptr},
        {"BC'", &c.bc_alt, nullptr}, {"DE'", &c.de_alt, nullptr}, {"HL'", &c.hl_alt, nullptr},
        {"EA", &s.ea, nullptr},      {"PREV", reinterpret_cast<uint32_t *>(&c.prev_pc), nullptr},
        {"A", nullptr, hi(c.af)},    {"F", nullptr, lo(c.af)},    {"B", nullptr, hi(c.bc)},
        {"C", nullptr, lo(c.bc)},    {"D", nullptr, hi(c.de)},    {"E", nullptr, lo(c.de)},
        {"H", nullptr, hi(c.hl)},    {"L", nullptr, lo(c.hl)},    {"IXH", nullptr, hi(c.ix)},
        {"IXL", nullptr, lo(c.ix)},  {"IYH", nullptr, hi(c.iy)},  {"IYL", nullptr, lo(c.iy)},
        {"R", nullptr, &c.r},        {"R7", nullptr, &c.r_bit7},  {"I", nullptr, &c.i},
        {"IM", nullptr, &c.im},      {"IFF1", nullptr, &c.iff1},  {"IFF2", nullptr, &c.iff2},
        {"HALT", nullptr, &c.halted},
    };
}

}  // namespace

void Z80Machine::SetUp() {
    // Clears the complete memory description, handlers included, so the assignments below have to
    // follow it. A handler a test installed earlier is gone after this.
    std::memset(&active_memory, 0, sizeof active_memory);
    std::memset(ram, 0, sizeof ram);
    std::memset(read_table, 0, sizeof read_table);
    std::memset(write_table, 0, sizeof write_table);
    port_log.clear();
    port_values.clear();
    ack_calls = 0;
    ack_vector = 0xff;
    active_memory.bank_base[0] = ram;
    active_memory.read_table = read_table;
    active_memory.write_table = write_table;
    active_memory.opcode_base = ram;
    active_memory.operand_base = ram;
    active_memory.opcode_handler = 0;
    // Keeps all 16 bits of the port address, so tests can see the high byte that an instruction
    // puts there.
    active_memory.port_mask = 0xffff;
    // One range over the full port space, followed by an end marker that stops the walk through
    // the list.
    in_map[0] = {0, 0xffff, Ports::in, nullptr};
    in_map[1] = {MAP_END, MAP_END, nullptr, nullptr};
    out_map[0] = {0, 0xffff, nullptr, Ports::out};
    out_map[1] = {MAP_END, MAP_END, nullptr, nullptr};
    active_memory.port_read_map = in_map;
    active_memory.port_write_map = out_map;
    // The reset comes after the memory map is complete, so the processor does not start on a
    // cleared description.
    z80_cold_reset(nullptr);
    z80_hook_vector_supplier(acknowledge);
}

void Z80Machine::TearDown() {
    z80_release_tables();
    // The port lists are members of the fixture object, so the global pointers to them are dropped
    // before the object goes away.
    std::memset(&active_memory, 0, sizeof active_memory);
}

void Z80Machine::load(uint32_t address, std::initializer_list<uint8_t> bytes) {
    // The address wraps, so code placed at FFFD can continue at 0000.
    for (uint8_t b : bytes) ram[address++ & 0xffff] = b;
}
void Z80Machine::load(uint32_t address, const std::vector<uint8_t> &bytes) {
    for (uint8_t b : bytes) ram[address++ & 0xffff] = b;
}

int Z80Machine::acknowledge(int) {
    ack_calls++;
    return ack_vector;
}

std::vector<uint8_t> hex_bytes(const std::string &text) {
    std::istringstream in(text);
    std::vector<uint8_t> out;
    std::string word;
    while (in >> word) out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return out;
}

Snapshot Z80Machine::take() { return {z80_context, z80_ea, std::vector<uint8_t>(ram, ram + 0x10000)}; }

// Restores registers, effective address and RAM. The port log, the handler tables and the cycle
// counter are outside a snapshot and keep their current values.
void Z80Machine::put(const Snapshot &s) {
    z80_context = s.c;
    z80_ea = s.ea;
    std::memcpy(ram, s.ram.data(), 0x10000);
}

// Items are applied from left to right, so a later one overrides an earlier one. That is how a
// row's own values replace the common starting state.
void Z80Machine::apply(Snapshot &s, const std::string &state) {
    std::istringstream in(state);
    std::string item;
    while (in >> item) {
        size_t eq = item.find('=');
        std::string name = item.substr(0, eq);
        uint32_t value = static_cast<uint32_t>(std::stoul(item.substr(eq + 1), nullptr, 16));
        if (name.front() == '(') {
            // The number conversion stops at the closing bracket, so "8000)" reads as 8000.
            s.ram[std::stoul(name.substr(1), nullptr, 16) & 0xffff] = static_cast<uint8_t>(value);
            continue;
        }
        bool found = false;
        for (const Field &f : fields(s))
            if (name == f.name) {
                found = true;
                if (f.word)
                    *f.word = value;
                else
                    *f.byte = static_cast<uint8_t>(value);
            }
        // A misspelt name fails the test; otherwise the row would pass without checking what it
        // claims to check.
        if (!found) ADD_FAILURE() << "unknown field " << name;
    }
}

void Z80Machine::apply_live(const std::string &state) {
    Snapshot s = take();
    apply(s, state);
    put(s);
}

// Words are compared first, then the single bytes that belong to no word. A wrong A is thus
// reported once, as AF.
std::string Z80Machine::differences(const Snapshot &want_in, const Snapshot &got_in) {
    Snapshot &want = const_cast<Snapshot &>(want_in), &got = const_cast<Snapshot &>(got_in);  // fields() only reads here
    std::ostringstream out;
    std::vector<Field> w = fields(want), g = fields(got);
    for (size_t i = 0; i < w.size(); i++) {
        if (!w[i].word) continue;  // bytes are covered by their words
        if (*w[i].word != *g[i].word) out << w[i].name << " " << std::hex << *g[i].word << " want " << *w[i].word << "; ";
    }
    // The byte fields outside the register words.
    for (size_t i = 0; i < w.size(); i++) {
        std::string n = w[i].name;
        if (n == "R" || n == "R7" || n == "I" || n == "IM" || n == "IFF1" || n == "IFF2" || n == "HALT")
            if (*w[i].byte != *g[i].byte)
                out << n << " " << std::hex << int(*g[i].byte) << " want " << int(*w[i].byte) << "; ";
    }
    // The state text has no names for these, so they must equal their values from before the run.
    if (want.c.owed_cycles != got.c.owed_cycles) out << "owed " << got.c.owed_cycles << "; ";
    if (want.c.nmi_line != got.c.nmi_line || want.c.irq_line != got.c.irq_line) out << "lines; ";
    // One comparison of the whole block spares the walk over 65536 bytes when memory is equal.
    if (std::memcmp(want.ram.data(), got.ram.data(), 0x10000) != 0)
        for (uint32_t a = 0; a < 0x10000; a++)
            if (want.ram[a] != got.ram[a])
            out << "(" << std::hex << a << ") " << int(got.ram[a]) << " want " << int(want.ram[a]) << "; ";
    return out.str();
}

// `before` is applied after the code is loaded and PC is set, so it can replace either, for
// example to supply a byte that wrapped to 0000. The expected state is taken after that.
void Z80Machine::check_instruction(uint32_t at, const std::string &code, const std::string &before,
                                   const std::string &after, int cycles, int r_steps, int budget) {
    std::vector<uint8_t> bytes = hex_bytes(code);
    load(at, bytes);
    z80_context.pc = at;
    apply_live(before);
    Snapshot want = take();
    want.c.pc = (at + static_cast<uint32_t>(bytes.size())) & 0xffff;
    want.c.r = static_cast<uint8_t>(want.c.r + r_steps);
    want.c.prev_pc = static_cast<int32_t>(at);
    // Applied last so that `after` can override the defaults for PC, R and PREV, as jumps and LD
    // R,A need.
    apply(want, after);
    int ran;
    if (budget > 0) {
        ran = z80_run_cycles(budget);
    } else {
        // Repeats by hand what the loop does ahead of an opcode: note the address, step R, fetch,
        // advance PC and charge the base cycles. The handler then charges the rest, so the drop
        // from 100000 is the total, such as 58 for three passes of LDIR.
        z80_context.prev_pc = static_cast<int32_t>(z80_context.pc);
        z80_context.r++;
        uint8_t op = ram[z80_context.pc];
        z80_context.pc = (z80_context.pc + 1) & 0xffff;
        z80_cycles_left = 100000 - z80_cycles_op[op];
        z80_ops_base[op]();
        ran = 100000 - z80_cycles_left;
    }
    EXPECT_EQ(ran, cycles) << "cycles";
    Snapshot got = take();
    EXPECT_EQ(differences(want, got), "");
}

std::string hex2(int v) {
    char b[8];
    // The mask makes negative values print as their low byte, -1 as FF, and keeps the text at two
    // digits.
    std::snprintf(b, sizeof b, "%02X", v & 0xff);
    return b;
}
std::string hex4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xffff);
    return b;
}
