// Typed file access: the places of each kind and their order, the three reads,
// whole-file loading and CRC-32.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "platform/entry.h"
#include "platform/fileio.h"
#include "framework/rom/fixtures.h"
#include "rom/unzip.h"

namespace {

TEST(Crc32, MatchesTheStandardCrc) {
    EXPECT_EQ(crc32_block(0, "abc", 3), 0x352441c2u);
    // Without data the result is 0, whatever the running value and the length say.
    EXPECT_EQ(crc32_block(0x12345678, nullptr, 10), 0u);
    EXPECT_EQ(crc32_block(0, "", 0), 0u);
    // Every length around the eight-byte steps, and continuing a running value.
    std::mt19937 rng(7);
    Bytes data(100);
    for (uint8_t &b : data) b = static_cast<uint8_t>(rng());
    // The data starts 3 bytes into the buffer, so an implementation that takes eight bytes at a
    // time is also tried on an unaligned start.
    for (uint32_t n = 0; n <= 40; n++) {
        SCOPED_TRACE(n);
        uint32_t expected = static_cast<uint32_t>(crc32(0, data.data() + 3, n));
        EXPECT_EQ(crc32_block(0, data.data() + 3, n), expected);
        // Splitting must not change the result: for n = 10 the first call takes 3 bytes and the
        // second goes on with the other 7.
        EXPECT_EQ(crc32_block(crc32_block(0, data.data() + 3, n / 3), data.data() + 3 + n / 3, n - n / 3), expected);
    }
}

// Points program_directory at a temporary folder, so all lookups by game and kind stay inside it.
// Paths are joined without a separator, so folder.path() has to end in one.
class FileAccess : public ::testing::Test {
protected:
    TempFolder folder;
    void SetUp() override { std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s", folder.path().c_str()); }
    void TearDown() override { close_zip_cache(); }
    void put(const std::string &relative, const Bytes &data) { write_file(folder.path() + relative, data); }
    void mkdir(const std::string &relative) { std::filesystem::create_directories(folder.path() + relative); }
    // The string is cut to the count that the read returned, so a short read shows up as a shorter
    // text. Reading starts at the file's current position.
    static std::string contents(GameFile *f) {
        std::string out(f->size, '\0');
        out.resize(game_file_read(f, out.data(), f->size));
        return out;
    }
};

TEST_F(FileAccess, RomImagesComeFromTheFolderBeforeTheArchive) {
    put("roms/game/a.rom", bytes_of("folder a"));
    put("roms/game/B.ROM", bytes_of("folder b"));
    put("roms/game.zip", make_zip({{"a.rom", bytes_of("zip a")}, {"c.rom", bytes_of("zip c"), true}}).bytes);
    // A plain file with the game's name stands where a folder could be; the search must pass over
    // it and go on to the archive.
    put("roms/clone", bytes_of("a plain file, not a folder"));
    // The member lies in a folder within the archive and is still found by its bare name.
    put("roms/clone.zip", make_zip({{"x/a.rom", bytes_of("clone a")}}).bytes);
    put("roms/loose.rom", bytes_of("loose"));
    // Source 1 is the folder and 2 the archive. Names match regardless of case, as "b.rom" finds
    // B.ROM and "GAME" finds game. With an empty game name the file is looked for in roms itself.
    struct Row {
        const char *game, *file;
        const char *data;  // null: not found
        int source;
    } rows[] = {
        {"game", "a.rom", "folder a", 1},  {"game", "b.rom", "folder b", 1},  {"GAME", "a.rom", "folder a", 1},
        {"game", "c.rom", "zip c", 2},     {"clone", "a.rom", "clone a", 2},  {"game", "d.rom", nullptr, 0},
        {"other", "a.rom", nullptr, 0},    {"", "loose.rom", "loose", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.game) + "/" + r.file);
        GameFile *f = game_file_open(r.game, r.file, FILE_ROM, 0);
        if (!r.data) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->source, r.source);
        // A ROM is held in memory as a whole, so no stream stays open behind it.
        EXPECT_EQ(f->file, nullptr);
        EXPECT_EQ(f->crc, crc32_block(0, r.data, static_cast<uint32_t>(std::strlen(r.data))));
        EXPECT_EQ(contents(f), r.data);
        game_file_close(f);
    }
}

TEST_F(FileAccess, EachKindHasItsPlaces) {
    // nvram.zif and stat.zip are made as folders here in spite of their names, and both serve as
    // places for loose files.
    for (const char *d : {"nvram", "nvram.zif", "hi", "config", "memcard", "screenshots", "inp", "stat.zip"}) mkdir(d);
    put("nvram.zif/second.nv", bytes_of("zif"));
    put("config/default.cfg", bytes_of("cfg"));
    // The recording exists both loose and in an archive. The archive's member is expected, the
    // reverse of the order for ROMs.
    put("inp/game.inp", bytes_of("stream"));
    put("inp/game.zip", make_zip({{"game.inp", bytes_of("member")}}).bytes);
    put("artwork/back.png", bytes_of("art"));
    put("artwork/frame.zip", make_zip({{"frame.png", bytes_of("art member")}}).bytes);
    // A row with neither data nor written expects the open to fail. That covers writing artwork,
    // kinds 0 and 11, and reading the snapshot, which must fail although an earlier row has just
    // written that file.
    struct Row {
        const char *game, *file;
        int kind, write;
        const char *data;      // what a read gives; null: no file
        const char *written;   // for writes: the file that must now exist
    } rows[] = {
        {"game", nullptr, FILE_NVRAM, 1, nullptr, "nvram/game.nv"},
        {"second", nullptr, FILE_NVRAM, 0, "zif", nullptr},
        {"game", nullptr, FILE_HIGH_SCORES, 1, nullptr, "hi/game.hi"},
        {"default", nullptr, FILE_INPUT_SETTINGS, 0, "cfg", nullptr},
        {"game", nullptr, FILE_INPUT_RECORDING, 0, "member", nullptr},
        {"game", nullptr, FILE_STATE, 1, nullptr, "stat.zip/game.sta"},
        {nullptr, "MEMCARD.000", FILE_MEMORY_CARD, 1, nullptr, "memcard/MEMCARD.000"},
        {nullptr, "shot0001", FILE_SNAPSHOT, 1, nullptr, "screenshots/shot0001.png"},
        {nullptr, "shot0001", FILE_SNAPSHOT, 0, nullptr, nullptr},
        {"game", "back.png", FILE_ARTWORK, 0, "art", nullptr},
        {"game", "frame.png", FILE_ARTWORK, 0, "art member", nullptr},
        {"game", "back.png", FILE_ARTWORK, 1, nullptr, nullptr},
        {"absent", nullptr, FILE_HIGH_SCORES, 0, nullptr, nullptr},
        {"game", "x", 0, 0, nullptr, nullptr},
        {"game", "x", 11, 1, nullptr, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.kind) + (r.write ? " write " : " read ") + (r.game ? r.game : "") +
                     (r.file ? r.file : ""));
        GameFile *f = game_file_open(r.game, r.file, r.kind, r.write);
        if (!r.data && !r.written) {
            EXPECT_EQ(f, nullptr);
            if (f) game_file_close(f);
            continue;
        }
        ASSERT_NE(f, nullptr);
        if (r.written) {
            EXPECT_EQ(f->source, 0);
            EXPECT_TRUE(std::filesystem::exists(folder.path() + r.written));
        } else {
            std::string got(64, '\0');
            // The texts are shorter than 64 bytes, so the returned count is the length of the
            // whole file.
            got.resize(game_file_read(f, got.data(), 64));
            EXPECT_EQ(got, r.data);
        }
        game_file_close(f);
    }
    // A save whose folder is missing makes the first place's folder, not the second's.
    std::filesystem::remove_all(folder.path() + "hi");
    GameFile *made = game_file_open("game", nullptr, FILE_HIGH_SCORES, 1);
    ASSERT_NE(made, nullptr);
    game_file_close(made);
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "hi/game.hi"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "hi.zip"));
}

TEST_F(FileAccess, ReadsStopAtTheEndOfTheData) {
    Bytes hundred(100);
    // Each byte holds its own offset, so a value that was read tells where it came from.
    for (int i = 0; i < 100; i++) hundred[i] = static_cast<uint8_t>(i);
    put("roms/g/nv.rom", hundred);
    Bytes stream(6000);
    for (int i = 0; i < 6000; i++) stream[i] = static_cast<uint8_t>(i * 7 + 1);
    put("memcard/big", stream);

    // Swapped: 100 bytes read, yet every pair of the 8 KB destination is exchanged.
    GameFile *f = game_file_open("g", "nv.rom", FILE_ROM, 0);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> dest(8192, 0xee);
    // The last pair lies far beyond the 100 bytes read. It becomes 0xee, 1 if the exchange covers
    // the whole destination.
    dest[8190] = 1;
    EXPECT_EQ(game_file_read_swapped(f, dest.data()), 100u);
    EXPECT_EQ(dest[0], 1);
    EXPECT_EQ(dest[1], 0);
    EXPECT_EQ(dest[99], 98);
    EXPECT_EQ(dest[8191], 1);
    // The swapped read used up the file, so a further read finds nothing.
    EXPECT_EQ(game_file_read(f, dest.data(), 10), 0u);
    game_file_close(f);

    // Strided from an image: clamped to what is left.
    f = game_file_open("g", "nv.rom", FILE_ROM, 0);
    std::vector<uint8_t> wide(300, 0xee);
    EXPECT_EQ(game_file_read(f, dest.data(), 40), 40u);
    // The first 40 bytes are gone, so 60 of the 100 asked for are left. Byte k of them goes to
    // wide[2 * k]: the last, with value 99, lands at 118, and 120 keeps its filler.
    EXPECT_EQ(game_file_read_strided(f, wide.data(), 100, 2), 60u);
    EXPECT_EQ(wide[0], 40);
    EXPECT_EQ(wide[1], 0xee);
    EXPECT_EQ(wide[118], 99);
    EXPECT_EQ(wide[120], 0xee);
    game_file_close(f);

    // Strided from a stream, in chunks.
    f = game_file_open(nullptr, "big", FILE_MEMORY_CARD, 0);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> out(12002, 0xee);
    // 7000 bytes are asked for and 6000 exist. The last one goes to 11998, so 12000 must still
    // hold the filler.
    EXPECT_EQ(game_file_read_strided(f, out.data(), 7000, 2), 6000u);
    bool all = true;
    // The odd positions must keep their filler too: a strided read may not touch the bytes between
    // its targets.
    for (int i = 0; i < 6000; i++) all &= out[2 * i] == stream[i] && out[2 * i + 1] == 0xee;
    EXPECT_TRUE(all);
    EXPECT_EQ(out[12000], 0xee);
    EXPECT_EQ(game_file_read_strided(f, out.data(), 0, 2), 0u);
    game_file_close(f);

    // A file with neither an image nor a stream reads as empty.
    GameFile empty{};
    EXPECT_EQ(game_file_read(&empty, out.data(), 5), 0u);
    EXPECT_EQ(game_file_read_strided(&empty, out.data(), 5, 2), 0u);
}

TEST_F(FileAccess, LoadsWholeFiles) {
    put("whole.bin", bytes_of("abc"));
    void *image = nullptr;
    uint32_t size = 0, crc = 0;
    ASSERT_EQ(load_file_whole((folder.path() + "whole.bin").c_str(), &image, &size, &crc), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(crc, 0x352441c2u);
    EXPECT_EQ(std::memcmp(image, "abc", 3), 0);
    // The image belongs to the caller, who releases it with free.
    std::free(image);
    size = crc = 0;
    // The name matches in spite of its case, and a null image pointer asks for size and CRC alone.
    EXPECT_EQ(load_file_whole((folder.path() + "WHOLE.BIN").c_str(), nullptr, &size, &crc), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(load_file_whole((folder.path() + "none.bin").c_str(), nullptr, &size, &crc), -1);
    EXPECT_EQ(load_file_whole(folder.path().c_str(), nullptr, &size, &crc), -1);  // a folder
}

}  // namespace
