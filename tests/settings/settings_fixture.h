// A program folder in a temporary directory, named as the programs name it:
// '\' separators and a trailing separator.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "handheld/files.h"

class SettingsFolder {
public:
    std::filesystem::path root;

    SettingsFolder() {
        char tmpl[] = "/tmp/settings-XXXXXX";
        root = ::mkdtemp(tmpl);
    }
    ~SettingsFolder() { std::filesystem::remove_all(root); }

    // The handheld path of a file below the folder ("" for the folder itself).
    std::string handheld(const std::string &relative = "") const {
        std::string s = root.string() + "/" + relative;
        for (char &c : s)
            if (c == '/') c = '\\';
        return s;
    }
    std::wstring folder() const { return widen(handheld().c_str()); }

    void write(const std::string &relative, const std::string &content) const {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << content;
    }
    std::string read(const std::string &relative) const { return slurp(root / relative); }

    static std::string slurp(const std::filesystem::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};
