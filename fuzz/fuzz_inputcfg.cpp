// fuzz-libs: emu_framework platform handheld emu_framework_doubles
// Arbitrary bytes as the default-keys file and the game's input settings file: loaded
// into a small template's bindings, then saved again.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/driver.h"
#include "input/inptport.h"
#include "input/inputcfg.h"
#include "platform/entry.h"
#include "fuzz_folder.h"

static const InputField fields[] = {
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x0001, 0x0001, IPT_BIT | IPF_TOGGLE, "Toggle"},
    {KEY_B, static_cast<uint16_t>(joy_code(0, JOY_BUTTON1)), IPT_EXTENSION, nullptr},
    {0x0002, 0x0002, IPT_COIN1, label_from_defaults},
    {0xffff, 0xffff, IPT_PORT, nullptr},
    {0x00ff, 0x007f, IPT_PADDLE, label_from_defaults},
    {0x0000, 0x00ff, IPT_EXTENSION | 50 << 8 | 4 << 16, nullptr},
    {0, 0, IPT_END, nullptr},
};
static const GameEntry game = {"fuzz", nullptr, "fz", "Game", "", "", nullptr, fields, nullptr, nullptr, 0};
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    make_fuzz_folder("fuzz_inputcfg", "config");
    return 0;
}

// The first two bytes give the length of the default-keys part; the rest is the game's file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    size_t split = (data[0] | data[1] << 8) % (size - 1);
    write_fuzz_file("config/default.cfg", data + 2, split);
    write_fuzz_file("config/fz.cfg", data + 2 + split, size - 2 - split);
    allocate_input_codes();
    machine_state.game = &game;
    machine_state.input_fields = build_input_bindings(fields);
    machine_state.input_defaults = build_input_bindings(fields);
    load_input_settings();
    save_input_settings();
    std::free(machine_state.input_fields);
    std::free(machine_state.input_defaults);
    machine_state.input_fields = machine_state.input_defaults = nullptr;
    release_input_codes();
    return 0;
}
