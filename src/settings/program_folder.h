// The folder both programs keep their files in, beside the executable.
#pragma once

constexpr int MAX_PROGRAM_PATH = 260;  // the longest folder path the programs accept
