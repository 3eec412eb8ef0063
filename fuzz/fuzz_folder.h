// A program folder of its own for a fuzz target: files are written there for
// every input, and the folder goes when the target ends.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/entry.h"

inline std::string fuzz_folder;

// Makes the folder with the given sub-folder, points the program folder at it
// and sends the log nowhere.
inline void make_fuzz_folder(const char *target, const char *subfolder) {
    std::string pattern = std::string("/tmp/") + target + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    fuzz_folder = pattern + "/";
    std::filesystem::create_directories(fuzz_folder + subfolder);
    std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s", fuzz_folder.c_str());
    log_file = std::fopen("/dev/null", "w");
    std::atexit([] { std::filesystem::remove_all(fuzz_folder); });
}

inline void write_fuzz_file(const std::string &relative, const uint8_t *data, size_t size) {
    FILE *f = std::fopen((fuzz_folder + relative).c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}
