// A handheld program's start: the host's arguments become the program's command line
// (joined by spaces, without the program name), the program's entry runs, and its
// result is the process's exit status.
#pragma once
#include "handheld/wintypes.h"

using ProgramEntry = int (*)(HINSTANCE instance, HINSTANCE previous, WCHAR *command_line, int show_command);

int run_handheld_program(int argc, char **argv, ProgramEntry entry);
