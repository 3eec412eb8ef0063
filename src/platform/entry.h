// The emulator program's start-up, log and program folder.
#pragma once
#include <cstdio>

constexpr int MAX_PROGRAM_PATH = 260;  // the longest folder path the programs accept

extern FILE *log_file;              // "log.txt"; null drops log output
extern char program_directory[];    // ends with its separator

int platform_start();
