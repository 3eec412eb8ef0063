// A bare Z80 test machine: 64 KB of RAM behind handler 0, a recording port
// on every address, and a small language for register and memory states.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "cpu/z80/z80.h"
#include "memory/memory.h"

struct PortAccess {
    uint32_t port;
    uint32_t value;  // 0 for reads
    bool write;
    bool operator==(const PortAccess &) const = default;
};

// The whole visible state: context, last effective address and memory.
struct Snapshot {
    Z80Context c;
    uint32_t ea;
    std::vector<uint8_t> ram;
};

class Z80Machine : public ::testing::Test {
protected:
    static uint8_t ram[0x10000];
    static uint8_t read_table[4096], write_table[4096];
    static std::vector<PortAccess> port_log;
    static std::map<uint32_t, uint8_t> port_values;  // what port reads return; 0xff otherwise
    static int ack_calls;
    static int ack_vector;
    PortRange in_map[2], out_map[2];

    void SetUp() override;
    void TearDown() override;
    static void load(uint32_t address, std::initializer_list<uint8_t> bytes);
    static void load(uint32_t address, const std::vector<uint8_t> &bytes);
    static int acknowledge(int line);

    static Snapshot take();
    static void put(const Snapshot &s);
    // Applies "A=12 BC=3456 (8000)=7F IFF1=1 EA=1234 BC'=0001 ..." (hex values) to a snapshot.
    static void apply(Snapshot &s, const std::string &state);
    static void apply_live(const std::string &state);
    // Every field and memory byte that differs, named; empty when equal.
    static std::string differences(const Snapshot &want, const Snapshot &got);

    // Loads code at `at`, applies `before`, runs one instruction and checks that
    // exactly the changes of `after` happened (PC defaults to past the code, R to
    // `r_steps` more) and that it took `cycles`.
    // `budget` 0 performs one step of the loop by hand with a large counter, so that a
    // repeating instruction runs to its end.
    static void check_instruction(uint32_t at, const std::string &code, const std::string &before,
                                  const std::string &after, int cycles, int r_steps, int budget = 1);
};

// Hex bytes of an instruction: "DD 21 34 12".
std::vector<uint8_t> hex_bytes(const std::string &text);
// Two and four hexadecimal digits, as the state texts write them.
std::string hex2(int v);
std::string hex4(int v);
