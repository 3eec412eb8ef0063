// A handheld program's start: the host's arguments become the program's command line
// (joined by spaces, without the program name), the program's entry runs, and its
// result is the process's exit status. SIGINT and SIGTERM ask the program to close
// (window.h); wrong settings of the stand-in end the process before the entry runs.
#pragma once
#include "handheld/wintypes.h"

using ProgramEntry = int (*)(HINSTANCE instance, HINSTANCE previous, WCHAR *command_line, int show_command);

int run_handheld_program(int argc, char **argv, ProgramEntry entry);
