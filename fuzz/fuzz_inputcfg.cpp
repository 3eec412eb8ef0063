// fuzz-libs: emu_framework platform handheld emu_framework_doubles
// Arbitrary bytes as the default-keys file and the game's input settings file: loaded
// into a small template's bindings, then saved again.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver.h"
#include "inptport.h"
#include "inputcfg.h"
#include "platform/entry.h"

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
static std::string folder;

static void write(const std::string &path, const uint8_t *data, size_t size) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char name[] = "/tmp/fuzz_inputcfg-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    folder = std::string(name) + "/";
    std::filesystem::create_directories(folder + "config");
    std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s", folder.c_str());
    log_file = std::fopen("/dev/null", "w");
    std::atexit([] { std::filesystem::remove_all(folder); });
    return 0;
}

// The first two bytes give the length of the default-keys part; the rest is the game's file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    size_t split = (data[0] | data[1] << 8) % (size - 1);
    write(folder + "config/default.cfg", data + 2, split);
    write(folder + "config/fz.cfg", data + 2 + split, size - 2 - split);
    input_codes = static_cast<InputCodeState *>(std::calloc(STANDARD_CODE_COUNT, sizeof(InputCodeState)));
    for (int c = 0; c < STANDARD_CODE_COUNT; c++)
        input_codes[c] = {0, c, c < KEYBOARD_CODE_COUNT ? CODE_STANDARD_KEYBOARD : CODE_STANDARD_JOYSTICK};
    input_code_count = STANDARD_CODE_COUNT;
    machine_state.game = &game;
    machine_state.input_fields = build_input_bindings(fields);
    machine_state.input_defaults = build_input_bindings(fields);
    load_input_settings();
    save_input_settings();
    std::free(machine_state.input_fields);
    std::free(machine_state.input_defaults);
    machine_state.input_fields = machine_state.input_defaults = nullptr;
    std::free(input_codes);
    input_codes = nullptr;
    input_code_count = 0;
    return 0;
}
