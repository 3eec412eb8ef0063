// Score areas from "hiscore.dat", their guards, and the ".hi" file they are kept in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/cpuexec.h"
#include "machine/cpuintrf.h"
#include "machine/driver.h"
#include "gamedata/hiscore.h"
#include "machine/osdepend.h"

namespace {

// Each CPU gets its own 64 bytes. The handlers below mask the address with 63, so an access past
// the end wraps instead of leaving the array: 0x50 lands on 0x10.
uint8_t ram[2][64];
// Holds the value active_cpu had at the latest access to each memory, so a test can tell whether
// the access ran in the right CPU's context. It keeps no history of earlier accesses.
int seen_active[2];
// A bus handler receives an address but no CPU index, so the index is a template argument and each
// CPU gets its own pair of functions.
template <int N>
int read8(uint32_t a) {
    seen_active[N] = active_cpu;
    return ram[N][a & 63];
}
template <int N>
void write8(uint32_t a, uint32_t v) {
    seen_active[N] = active_cpu;
    ram[N][a & 63] = uint8_t(v);
}
template <int N>
CpuCore row() {
    // Starts from a complete core so that the fields other than the two byte handlers keep usable
    // values.
    CpuCore r = m68k_cpu_core;
    r.bus_read8 = read8<N>;
    r.bus_write8 = write8<N>;
    return r;
}
CpuCore rows[2] = {row<0>(), row<1>()};

struct Range {
    int cpu;
    uint32_t address;
    int length, start, end;
    bool operator==(const Range &) const = default;
};
// Copies the linked list into a vector, in list order, so that it can be compared with a literal.
// A null head gives an empty vector.
std::vector<Range> ranges() {
    std::vector<Range> out;
    for (const HighScoreRange *r = high_score_ranges(); r; r = r->next)
        out.push_back({r->cpu, r->address, r->length, r->start_value, r->end_value});
    return out;
}

class HighScores : public ::testing::Test {
protected:
    std::filesystem::path folder, previous;
    GameEntry game{".\\drivers\\test", nullptr, "testgame", "Test Game", "2026", "Nobody", nullptr,
                   nullptr, nullptr, nullptr, 0};

    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the name must be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/hiscore-XXXXXX";
        ASSERT_TRUE(::mkdtemp(name));
        folder = name;
        previous = std::filesystem::current_path();
        // Moves into the fresh folder so that relative paths resolve there as well. The old
        // directory is kept because TearDown has to return to it.
        std::filesystem::current_path(folder);
        std::filesystem::create_directory(folder / "hi");
        std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s/", name);
        std::memset(ram, 0, sizeof ram);
        cpu_count = 2;
        cpu_run_state[0].core = &rows[0];
        cpu_run_state[1].core = &rows[1];
        // -1 stands for no CPU running. The guard test expects this value back after the accesses.
        active_cpu = -1;
        machine_state.game = &game;
    }
    void TearDown() override {
        release_score_table();
        machine_state.game = nullptr;
        cpu_count = 0;
        // Leaves the temporary folder before deleting it, so the process is not left in a
        // directory that no longer exists.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    void put(const std::string &path, const std::string &text) {
        std::ofstream(folder / path, std::ios::binary) << text;
    }
    // Returns an empty string when the file cannot be opened, so a missing file and an empty one
    // look the same here.
    std::string hi_file() {
        std::ifstream in(folder / "hi" / "testgame.hi", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(HighScores, HexFieldsEndAtTheirFirstOtherCharacter) {
    const char *text = "1f:ABz9";
    const char *cursor = text;
    EXPECT_EQ(parse_hex_field(&cursor), 0x1fu);
    EXPECT_EQ(cursor, text + 3);
    EXPECT_EQ(parse_hex_field(&cursor), 0xabu);
    EXPECT_EQ(cursor, text + 6);  // past the 'z'
    EXPECT_EQ(parse_hex_field(&cursor), 9u);
    EXPECT_EQ(cursor, nullptr);  // the end of the text
    // Once the cursor is null, further fields read as 0. This is what lets a line with too few
    // numbers still give a whole range.
    EXPECT_EQ(parse_hex_field(&cursor), 0u);
    EXPECT_EQ(parse_hex_field(nullptr), 0u);
}

TEST_F(HighScores, TheGameSectionGivesItsRanges) {
    std::string long_line = std::string(47, 'x') + "0:20:2:1:1\n";  // read as two lines
    // The table numbers are hexadecimal, so a length of "a" is expected as 10. The impossible
    // areas are a CPU 9, a length of 0 and a length of 0x1000001; the valid line after them must
    // still be read.
    struct Case {
        const char *what, *table, *game;
        std::vector<Range> expected;
    } cases[] = {
        {"names sharing one list, the first", "other:\n0:1:1:1:1\n\nalpha:\nbeta:\n; note\n0:100:a:1:2\n1:20:6:3:4\ngamma:\n0:9:9:9:9\n",
         "alpha", {{0, 0x100, 10, 1, 2}, {1, 0x20, 6, 3, 4}}},
        {"names sharing one list, the second", "alpha:\nbeta:\n0:100:a:1:2\n1:20:6:3:4\ngamma:\n0:9:9:9:9\n", "beta",
         {{0, 0x100, 10, 1, 2}, {1, 0x20, 6, 3, 4}}},
        {"a whole, case-sensitive name", "TESTGAME:\n0:1:1:1:1\ntestgame2:\n0:2:1:1:1\ntestgam:\n0:3:1:1:1\n", "testgame", {}},
        {"only the first section", "testgame:\n0:1:2:3:4\n\ntestgame:\n0:5:6:7:8\n", "testgame", {{0, 1, 2, 3, 4}}},
        {"missing numbers are 0", "testgame:\n1:fffe:4:7\n0:10:2\n", "testgame", {{1, 0xfffe, 4, 7, 0}, {0, 0x10, 2, 0, 0}}},
        {"a long line is several", "testgame:\n", "testgame", {{0, 0x20, 2, 1, 1}}},
        {"impossible areas are skipped", "testgame:\n9:0:1:1:1\n0:0:0:1:1\n0:0:1000001:1:1\n0:4:1:2:3\n", "testgame",
         {{0, 4, 1, 2, 3}}},
        {"a guard above 0xff is kept", "testgame:\n0:0:2:1ff:0\n", "testgame", {{0, 0, 2, 0x1ff, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string table = c.table;
        // The case is picked by its text, so renaming it also means changing this line. The 47
        // filler characters use up one read, and the next read starts exactly at "0:20:2:1:1".
        if (std::string(c.what) == "a long line is several") table += long_line;
        put("hiscore.dat", table);
        // Nothing is released between cases, so each read must replace the previous list and not
        // add to it.
        read_score_table(c.game);
        EXPECT_EQ(ranges(), c.expected);
        EXPECT_EQ(high_score_list_exists(), !c.expected.empty());
    }
    // The last case left one range in the list, so this also shows that a missing file empties the
    // list.
    std::filesystem::remove(folder / "hiscore.dat");
    read_score_table("alpha");
    EXPECT_EQ(high_score_list_exists(), 0);
}

TEST_F(HighScores, GuardsAreArmedWithComplementsAndWatched) {
    // The first area covers 4 to 11, since 4 + 8 - 1 = 11, with guards 0x5a and 0xa5. Arming
    // writes their complements, 0xa5 at 4 and 0x5a at 11. The second area is one byte long, so
    // both its guards fall on 0x10.
    put("hiscore.dat", "testgame:\n0:4:8:5a:a5\n1:10:1:3c:3c\n");
    read_score_table("testgame");
    arm_score_guards();
    EXPECT_EQ(ram[0][4], 0xa5);
    EXPECT_EQ(ram[0][11], 0x5a);
    EXPECT_EQ(ram[1][0x10], 0xc3);
    EXPECT_EQ(score_guards_ready(), 0);
    // Plays the part of the game setting up its table: the first and last bytes now equal the
    // guards themselves.
    ram[0][4] = 0x5a;
    ram[0][11] = 0xa5;
    EXPECT_EQ(score_guards_ready(), 0);  // the second area is not set up yet
    ram[1][0x10] = 0x3c;
    EXPECT_EQ(score_guards_ready(), 1);
    // Each access ran as the CPU it was for; none runs afterwards.
    EXPECT_EQ(seen_active[0], 0);
    EXPECT_EQ(seen_active[1], 1);
    EXPECT_EQ(active_cpu, -1);

    struct Case {
        const char *what, *table;
        int ready;
    } cases[] = {
        {"an empty list", "other:\n0:0:1:0:0\n", 1},
        {"a guard above 0xff", "testgame:\n0:0:2:100:0\n", 0},
        {"a CPU the machine lacks", "testgame:\n2:0:2:0:0\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // With memory all zero, any guard of 0 already matches. A guard of 0x100 must still fail
        // although its low byte is 0, and so must an area on CPU 2 when cpu_count is 2.
        std::memset(ram, 0, sizeof ram);
        put("hiscore.dat", c.table);
        read_score_table("testgame");
        EXPECT_EQ(score_guards_ready(), c.ready);
    }
}

TEST_F(HighScores, TheHiFileHoldsEveryAreaInOrder) {
    put("hiscore.dat", "testgame:\n0:0:a:0:9\n1:20:6:0:5\n");
    read_score_table("testgame");
    for (int i = 0; i < 10; i++) ram[0][i] = uint8_t(i);
    for (int i = 0; i < 6; i++) ram[1][0x20 + i] = uint8_t(0x80 + i);
    save_high_scores();
    std::string saved = hi_file();
    ASSERT_EQ(saved.size(), 16u);
    // The explicit length is needed because the first byte is zero and would end a plain C string.
    // \10 and \11 are octal for 8 and 9.
    EXPECT_EQ(saved, std::string("\0\1\2\3\4\5\6\7\10\11\x80\x81\x82\x83\x84\x85", 16));

    // The next run's game sets up its own table; the load puts the saved one over it.
    std::memset(ram, 0xee, sizeof ram);
    // Arming overwrites the first and last byte of each area with complements, so the load has to
    // restore those bytes too.
    arm_score_guards();
    EXPECT_EQ(high_scores_loaded(), 0);
    load_high_scores();
    EXPECT_EQ(high_scores_loaded(), 1);
    for (int i = 0; i < 10; i++) EXPECT_EQ(ram[0][i], i);
    for (int i = 0; i < 6; i++) EXPECT_EQ(ram[1][0x20 + i], 0x80 + i);
    // The first area ends at byte 9, so the byte after it must keep its fill value.
    EXPECT_EQ(ram[0][10], 0xee);
}

TEST_F(HighScores, MissingShortAndUncreatableFiles) {
    put("hiscore.dat", "testgame:\n0:0:4:0:0\n0:8:4:0:0\n");
    read_score_table("testgame");
    std::memset(ram, 0x11, sizeof ram);
    // No ".hi": the game keeps its own table, and the scores count as loaded.
    load_high_scores();
    EXPECT_EQ(high_scores_loaded(), 1);
    EXPECT_EQ(ram[0][0], 0x11);
    // A short file fills what it holds and leaves the rest as the game set it up.
    put("hi/testgame.hi", "\1\2\3\4\5\6");
    load_high_scores();
    // The file's six bytes run through the areas in order: four fill the area at 0, two start the
    // area at 8, and bytes 10 and 11 keep 0x11. Bytes 4 to 7 belong to no area.
    EXPECT_EQ(std::vector<uint8_t>(ram[0], ram[0] + 12), (std::vector<uint8_t>{1, 2, 3, 4, 0x11, 0x11, 0x11, 0x11, 5, 6, 0x11, 0x11}));
    // No folder: the save makes it.
    std::filesystem::remove_all(folder / "hi");
    save_high_scores();
    // Both areas are written whole: 4 + 4 bytes.
    EXPECT_EQ(hi_file().size(), 8u);
    // A file where the folder belongs: nothing is saved, and the file is left as it was.
    std::filesystem::remove_all(folder / "hi");
    put("hi", "not a folder");
    save_high_scores();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "hi"));
}

}  // namespace
