// Backup RAM with its lock, the NVRAM file, the memory card window and the card
// files, through the real file access in a temporary program folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/osdepend.h"
#include "neogeo/neogeo_board.h"

namespace fs = std::filesystem;

namespace {

struct Backup : ::testing::Test {
    std::string folder;
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000), card = std::vector<uint8_t>(CARD_SIZE);

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "backup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
        fs::create_directory(folder + "nvram");
        fs::create_directory(folder + "memcard");
        std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s", folder.c_str());
        backup_ram = ram.data();
        card_image = card.data();
        backup_ram_locked = 0;
        card_inserted = 0;
        card_number = 0;
    }
    void TearDown() override {
        backup_ram = nullptr;
        card_image = nullptr;
        fs::remove_all(folder);
    }
    uint16_t word(uint32_t offset) {
        uint16_t w;
        std::memcpy(&w, ram.data() + offset, 2);
        return w;
    }
    void put_word(uint32_t offset, uint16_t w) { std::memcpy(ram.data() + offset, &w, 2); }
    std::string file(const std::string &relative) {
        std::ifstream in(folder + relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void put_file(const std::string &relative, const std::string &bytes) {
        std::ofstream(folder + relative, std::ios::binary) << bytes;
    }
    // The NVRAM handler as the run of one game calls it.
    void nvram(int write) {
        GameFile *f = game_file_open("joyjoy", nullptr, FILE_NVRAM, write);
        backup_ram_load_save(f, write);
        if (f) game_file_close(f);
    }
};

TEST_F(Backup, WritesMergeTheirLaneAndTheLockHoldsThemOff) {
    struct Row { bool locked; uint32_t offset, data; uint16_t before, after; } rows[] = {
        {false, 0, 0x1234, 0, 0x1234},                 // a word
        {false, 2, 0xff000012, 0xabcd, 0xab12},        // a byte to 0xd00003, the low lane
        {false, 2, 0x00ff1200, 0xabcd, 0x12cd},        // a byte to 0xd00002, the high lane
        {true, 0xfffe, 0x5555, 0x1111, 0x1111},        // locked: nothing changes
        {false, 0xfffe, 0x5555, 0x1111, 0x5555},
    };
    for (const Row &r : rows) {
        put_word(r.offset, r.before);
        if (r.locked) protect_backup_ram(0, 0); else unprotect_backup_ram(0, 0);
        write_backup_ram(r.offset, r.data);
        EXPECT_EQ(word(r.offset), r.after) << std::hex << r.offset << " " << r.data;
        EXPECT_EQ(read_backup_ram(r.offset), r.after);
    }
}

TEST_F(Backup, TheNvramFileHoldsTheFirst4096WordsHighByteFirst) {
    put_word(0, 0x1234);
    put_word(0x1ffe, 0xbeef);
    put_word(0x2000, 0x7777);  // past the file
    nvram(1);
    std::string nv = file("nvram/joyjoy.nv");
    ASSERT_EQ(nv.size(), 8192u);
    EXPECT_EQ(nv.substr(0, 2), "\x12\x34");
    EXPECT_EQ(nv.substr(8190, 2), "\xbe\xef");
    EXPECT_EQ(word(0), 0x1234);  // the memory keeps its order
    // and a load brings it back
    std::fill(ram.begin(), ram.end(), 0x99);
    nvram(0);
    EXPECT_EQ(word(0), 0x1234);
    EXPECT_EQ(word(0x1ffe), 0xbeef);
    EXPECT_EQ(word(0x2000), 0x9999);  // not in the file
}

TEST_F(Backup, AShortNvramFileLoadsWhatItHoldsAndNoFileClearsAll) {
    put_file("nvram/joyjoy.nv", "\xab\xcd\xef");
    nvram(0);
    EXPECT_EQ(word(0), 0xabcd);
    EXPECT_EQ(word(2), 0xef00);
    EXPECT_EQ(word(4), 0);
    fs::remove(folder + "nvram/joyjoy.nv");
    std::fill(ram.begin(), ram.end(), 0x99);
    nvram(0);
    EXPECT_TRUE(std::all_of(ram.begin(), ram.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Backup, TheCardWindowShowsTheCardInTheLowLane) {
    card[0] = 0x5a;
    EXPECT_EQ(read_memory_card_window(0), 0xffff);  // no card
    write_memory_card_window(2, 0xff000033);
    EXPECT_EQ(card[1], 0);
    card_inserted = 1;
    EXPECT_EQ(read_memory_card_window(0), 0xff5a);
    write_memory_card_window(2, 0xff000033);  // a byte to 0x800003
    EXPECT_EQ(card[1], 0x33);
    write_memory_card_window(4, 0x00ff4400);  // a byte to 0x800004, the high lane: 0
    EXPECT_EQ(card[2], 0);
    write_memory_card_window(0xffe, 0x77);
    EXPECT_EQ(card[0x7ff], 0x77);
    EXPECT_EQ(read_memory_card_window(0xffe), 0xff77);
}

TEST_F(Backup, CardFilesAreLoadedCreatedAndWrittenOnEject) {
    // a missing card leaves the image alone; a short file replaces only its bytes
    card.assign(CARD_SIZE, 0x11);
    EXPECT_EQ(load_card_image(7), 0);
    EXPECT_EQ(card[0], 0x11);
    put_file("memcard/MEMCARD.007", "AB");
    EXPECT_EQ(load_card_image(7), 1);
    EXPECT_EQ(card[0], 'A');
    EXPECT_EQ(card[2], 0x11);
    // a new card holds zeros; an existing one is left as it is
    EXPECT_EQ(create_card_image(3), 1);
    EXPECT_EQ(file("memcard/MEMCARD.003"), std::string(CARD_SIZE, '\0'));
    put_file("memcard/MEMCARD.003", "mine");
    EXPECT_EQ(create_card_image(3), 0);
    EXPECT_EQ(file("memcard/MEMCARD.003"), "mine");
    // ejecting writes the card once, then there is no card
    card_number = 7;
    card_inserted = 1;
    remove_card();
    EXPECT_EQ(file("memcard/MEMCARD.007").substr(0, 3), std::string("AB") + '\x11');
    EXPECT_EQ(card_number, -1);
    EXPECT_EQ(card_inserted, 0);
    EXPECT_EQ(card[0], 0);
    put_file("memcard/MEMCARD.007", "later");
    remove_card();
    EXPECT_EQ(file("memcard/MEMCARD.007"), "later");
    // the NVRAM save writes the current card; with none, no card file
    nvram(1);
    EXPECT_FALSE(fs::exists(folder + "memcard/MEMCARD.-01"));
    card_number = 0;
    card[5] = 0x42;
    nvram(1);
    EXPECT_EQ(file("memcard/MEMCARD.000").size(), size_t(CARD_SIZE));
    EXPECT_EQ(file("memcard/MEMCARD.000")[5], 0x42);
}

}  // namespace
