// The launcher program: the handheld's start-up hands the command line to the entry.
#include "handheld/program.h"
#include "launcher/launcher.h"

int main(int argc, char **argv) {
    register_launcher_resources();
    return run_handheld_program(argc, argv, launcher_win_main);
}
