#include "handheld/program.h"

#include <string>

#include "handheld/device.h"
#include "handheld/files.h"
#include "handheld/window.h"

struct HandheldInstance {
    int unused;
};
static HandheldInstance instance;

int run_handheld_program(int argc, char **argv, ProgramEntry entry) {
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    std::wstring command_line = widen(line.c_str());
    handheld_start();
    handheld_catch_close_signals();
    int result = entry(&instance, nullptr, command_line.data(), SW_SHOW);
    handheld_shutdown();
    return result;
}
