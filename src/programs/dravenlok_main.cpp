// The emulator program: the handheld's start-up hands the command line to the entry.
#include "handheld/program.h"
#include "platform/entry.h"

int main(int argc, char **argv) { return run_handheld_program(argc, argv, emulator_win_main); }
