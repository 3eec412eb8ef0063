// Handheld paths on the host file system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "handheld/files.h"

namespace fs = std::filesystem;

// Gives each test a fresh folder tree whose names mix upper and lower case, so that a lookup
// ignoring case has something to match.
class HandheldFiles : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/handheld-XXXXXX";
        root = ::mkdtemp(tmpl);
        fs::create_directories(root / "roms" / "KOF98");
        std::ofstream(root / "roms" / "KOF98" / "242-P1.BIN") << "p1";
        std::ofstream(root / "roms" / "mslug.zip") << "zip";
    }
    void TearDown() override { fs::remove_all(root); }
    // Turns a path relative to the root into a full device path: every slash becomes a backslash,
    // those of the root too.
    std::string hh(const std::string &rel) {
        std::string s = root.string() + "/" + rel;
        for (char &c : s)
            if (c == '/') c = '\\';
        return s;
    }
};

TEST_F(HandheldFiles, BackslashPathsMatchNamesIgnoringCase) {
    struct Row {
        const char *path;
        const char *content;
    } rows[] = {
        {"roms/KOF98/242-P1.BIN", "p1"}, {"roms/kof98/242-p1.bin", "p1"}, {"ROMS/Kof98/242-P1.bin", "p1"},
        {"roms/MSLUG.ZIP", "zip"},       {"roms/kof98/missing.bin", nullptr}, {"roms/nothere/242-p1.bin", nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        FILE *f = handheld_fopen(hh(r.path).c_str(), "rb");
        // A null content means the file must not open. Any mismatch ends the test here, so the
        // line below skips only expected failures.
        ASSERT_EQ(f != nullptr, r.content != nullptr);
        if (!f) continue;
        char buf[16] = {};
        size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buf, n), r.content);
    }
}

TEST_F(HandheldFiles, WritesGoIntoTheMatchingFolder) {
    // The folder is found by ignoring case, while the new file has nothing to match and keeps the
    // name it was given.
    FILE *f = handheld_fopen(hh("ROMS/kof98/new.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(root / "roms" / "KOF98" / "new.txt"));
}

TEST_F(HandheldFiles, FindFirstFileTellsFoldersFromFiles) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(widen(hh("roms\\kof98").c_str()).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // The name comes back as it is on disk, not as it was asked for.
    EXPECT_STREQ(data.cFileName, L"KOF98");
    FindClose(h);
    h = FindFirstFileW(widen(hh("roms\\mslug.zip").c_str()).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.nFileSizeLow, 3u);
    FindClose(h);
    EXPECT_EQ(FindFirstFileW(widen(hh("roms\\none").c_str()).c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST_F(HandheldFiles, CreateDirectoryAndModuleName) {
    EXPECT_TRUE(CreateDirectoryW(widen(hh("config").c_str()).c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(root / "config"));
    EXPECT_FALSE(CreateDirectoryW(widen(hh("config").c_str()).c_str(), nullptr));  // exists already
    // Only the last folder of a path is created, so a missing parent is a failure.
    EXPECT_FALSE(CreateDirectoryW(widen(hh("no\\such\\parent").c_str()).c_str(), nullptr));

    set_module_file_name((root / "dravenlok.exe").c_str());
    WCHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    // The name was set with slashes and is returned with backslashes.
    EXPECT_EQ(narrow(buf), hh("dravenlok.exe"));
    EXPECT_EQ(n, wcslen(buf));
    WCHAR small[4];
    // Four places hold three characters and the terminator; the rest of the name is cut.
    GetModuleFileNameW(nullptr, small, 4);
    EXPECT_EQ(wcslen(small), 3u);
    // The name is shared by the process, so it is cleared for later tests.
    set_module_file_name(nullptr);
}

TEST(WideText, RoundTripsUtf8) {
    // Covers the empty string, plain ASCII and sequences of two, three and four bytes; the last
    // lies above U+FFFF.
    const char *texts[] = {"", "kof98", "caf\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x8e\xae"};
    for (const char *t : texts) EXPECT_EQ(narrow(widen(t).c_str()), t);
}
