// The input ports of a two-player board with a dial: one port update and one end of
// vblank per frame, all keys on their default sequences, some held.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench_main.h"
#include "machine/driver.h"
#include "input/inptport.h"
#include "support/doubles.h"

namespace {

// Times the per-frame input work on a hand-built table of three ports. The table becomes bindings
// through build_input_bindings, and each iteration then recomputes the port values and ends the
// vblank, in that order, as one frame. Key state comes from a test double and the code table from
// a local array, both reached through globals that are set up before the loop. In the table, field
// rows follow the port row they belong to, and an end row closes it.
std::vector<InputField> board_template() {
    std::vector<InputField> t;
    for (int p = 0; p < 2; p++) {
        t.push_back({0xffff, 0xffff, IPT_PORT, nullptr});
        for (int d = 0; d < 4; d++)
            t.push_back({static_cast<uint16_t>(1 << d), static_cast<uint16_t>(1 << d),
                         static_cast<uint32_t>(IPT_JOY_UP + d) | static_cast<uint32_t>(p) << 16, label_from_defaults});
        for (int b = 0; b < 4; b++)
            t.push_back({static_cast<uint16_t>(0x10 << b), static_cast<uint16_t>(0x10 << b),
                         static_cast<uint32_t>(IPT_BUTTON1 + b) | static_cast<uint32_t>(p) << 16, label_from_defaults});
    }
    t.push_back({0xffff, 0xffff, IPT_PORT, nullptr});
    for (int i = 0; i < 4; i++) t.push_back({static_cast<uint16_t>(1 << i), static_cast<uint16_t>(1 << i), IPT_START1 + i, label_from_defaults});
    for (int i = 0; i < 2; i++) t.push_back({static_cast<uint16_t>(0x10 << i), static_cast<uint16_t>(0x10 << i), IPT_COIN1 + i, label_from_defaults});
    t.push_back({0x0080, 0x0000, IPT_VBLANK, nullptr});
    t.push_back({0x0300, 0x0300, IPT_SWITCH_NAME, "Lives"});
    t.push_back({0x0000, 0x0300, IPT_SWITCH_SETTING, "3"});
    t.push_back({0x0000, 0x0200, IPT_SWITCH_SETTING, "4"});
    t.push_back({0xffff, 0xffff, IPT_PORT, nullptr});
    t.push_back({0x00ff, 0x0000, IPT_DIAL, label_from_defaults});
    t.push_back({0x0000, 0x0000, IPT_EXTENSION | 25 << 8 | 10 << 16, nullptr});
    t.push_back({0, 0, IPT_END, nullptr});
    return t;
}

void PortFrames(benchmark::State &state) {
    reset_doubles();
    // Two keys stay down for the whole run: a held key answers with its own code, any other with
    // 0.
    doubles.key_held = [](int code) { return code == KEY_UP || code == KEY_LCTRL ? code : 0; };
    std::vector<InputField> t = board_template();
    InputCodeState codes[STANDARD_CODE_COUNT];
    // Entry c stands for code c itself; codes below KEYBOARD_CODE_COUNT are marked as keyboard,
    // the rest as joystick.
    for (int c = 0; c < STANDARD_CODE_COUNT; c++)
        codes[c] = {0, c, c < KEYBOARD_CODE_COUNT ? CODE_STANDARD_KEYBOARD : CODE_STANDARD_JOYSTICK};
    input_codes = codes;
    input_code_count = STANDARD_CODE_COUNT;
    machine_state.input_fields = build_input_bindings(t.data());
    for (auto _ : state) {
        recompute_port_values();
        end_vblank_inputs();
        benchmark::DoNotOptimize(input_port_state.value[0]);
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The bindings are owned here and freed with std::free. The code table is a local array, so
    // its global pointer and count are cleared before the return.
    std::free(machine_state.input_fields);
    machine_state.input_fields = nullptr;
    input_codes = nullptr;
    input_code_count = 0;
}
BENCHMARK(PortFrames);

}  // namespace

BENCH_MAIN()
