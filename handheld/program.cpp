#include "handheld/program.h"

#include <unistd.h>

#include <cstring>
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
    // The program lies where it was started from, a link to it included (a folder of
    // its own files may hold a link to the program built elsewhere).
    if (argc > 0 && std::strchr(argv[0], '/')) {
        std::string path = argv[0];
        char cwd[4096];
        if (path[0] != '/' && ::getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
        set_module_file_name(path.c_str());
    }
    handheld_start();
    handheld_catch_close_signals();
    int result = entry(&instance, nullptr, command_line.data(), SW_SHOW);
    handheld_shutdown();
    return result;
}
