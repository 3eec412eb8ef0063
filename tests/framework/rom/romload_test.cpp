// ROM loading: every loading mode, the search along the parent chain, the report
// and log lines, fatal list errors, sound-only regions and the report's bound.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/driver.h"
#include "platform/entry.h"
#include "platform/fileio.h"
#include "rom/romload.h"
#include "framework/rom/fixtures.h"
#include "rom/unzip.h"

// Every file the loader asks the file access for, as "set/name".
static std::vector<std::string> tried_files;
// The linker's wrap option sends calls of game_file_open to the __wrap_ function and keeps the
// real one reachable as __real_. Both are extern "C" because the names already hold the mangled
// C++ signature, so a change of that signature changes both names.
extern "C" GameFile *__real__Z14game_file_openPKcS0_ii(const char *game, const char *name, int kind, int write);
extern "C" GameFile *__wrap__Z14game_file_openPKcS0_ii(const char *game, const char *name, int kind, int write) {
    // The request is noted before the open, so failed tries count as well. A null pointer is
    // replaced by text, since building a std::string from null is undefined.
    if (kind == FILE_ROM) tried_files.push_back(std::string(game ? game : "(null)") + "/" + (name ? name : "(null)"));
    return __real__Z14game_file_openPKcS0_ii(game, name, kind, write);
}

namespace {

// The loader logs this line after the last loading line. It is as wide as "loading " plus a name
// padded to 12, 8 + 12 = 20 characters, and the tests cut the log here to separate progress from
// the report.
const std::string BLANKS = std::string(20, ' ') + "\n";

// The second field links a record to its parent, so the chain runs child, base, root; root has an
// empty set name and ends it with null.
GameEntry root = {"driver", nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x4000};
GameEntry base = {"test", &root, "base", "Base", "2026", "Us", nullptr, nullptr, nullptr, nullptr, 0};
GameEntry child = {"test", &base, "child", "Child", "2026", "Us", nullptr, nullptr, nullptr, nullptr, 0};

uint32_t crc_of(const Bytes &b) { return crc32_block(0, b.data(), static_cast<uint32_t>(b.size())); }
// Counts up from the given value, wrapping past 0xff. The values used here stay nonzero, so an
// unwritten byte stands out against the zeros of a fresh region.
Bytes counting(size_t n, uint8_t from = 0x10) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(from + i);
    return b;
}

// Gives a test its own program folder, a log capture and the child set as the running game.
// Regions and settings live in globals, so SetUp fills them and TearDown clears the regions; the
// folder lasts until the fixture object is destroyed.
class RomLoading : public ::testing::Test {
protected:
    TempFolder folder;
    LogCapture log;
    void SetUp() override {
        std::snprintf(program_directory, MAX_PROGRAM_PATH, "%s", folder.path().c_str());
        write_file(folder.path() + "roms/child/.keep", {});
        machine_state.game = &child;
        // A nonzero rate makes sound-only regions load as the others do;
        // SoundOnlyRegionsWaitForSoundOutput sets it to 0.
        machine_state.audio_rate = 22050;
        first_failure_logged = 0;
    }
    // Tests also call this between two loads, so it must leave the slots ready for reuse and bear
    // running twice. Resetting a slot to null and size 0 keeps a later run from releasing its
    // region again. The zip cache is closed too, because NamesAZipThatCannotBeRead writes a new
    // child.zip for each row.
    void TearDown() override {
        for (int i = 0; i < MAX_REGIONS; i++) {
            release_region_pages(machine_state.region_base[i], machine_state.region_size[i]);
            machine_state.region_base[i] = nullptr;
            machine_state.region_size[i] = 0;
            machine_state.region_kind[i] = 0;
        }
        close_zip_cache();
    }
    void put(const std::string &relative, const Bytes &data) { write_file(folder.path() + "roms/" + relative, data); }
    // The list is copied into a static vector because child.rom_list still points at it after the
    // return; it stays valid until the next call. It must end with rom_end(). The result is 0 when
    // the game can run, 1 when it cannot.
    int load(const std::vector<RomEntry> &list) {
        static std::vector<RomEntry> kept;
        kept = list;
        child.rom_list = kept.data();
        return readroms();
    }
    Bytes region(int slot) {
        const uint8_t *p = machine_state.region_base[slot];
        return p ? Bytes(p, p + machine_state.region_size[slot]) : Bytes{};
    }
};

TEST_F(RomLoading, LoadsEveryMode) {
    const Bytes a = {0x11, 0x22, 0x33, 0x44}, b = {0xa5, 0xb6, 0xc7, 0xd8}, eight = counting(8);
    put("child/a.rom", a);
    put("child/b.rom", b);
    put("child/eight.rom", eight);
    const uint32_t A = crc_of(a), B = crc_of(b), E = crc_of(eight);
    // Every-other-byte loading starts at the offset with its lowest bit flipped: offset 1 fills 0,
    // 2, 4, 6 and offset 0 fills 1, 3, 5, 7. In nibble mode the low half of a file byte is used;
    // the every-other-byte flag then selects the high half of the target, so 0x11 and 0xa5 join to
    // 0x51.
    struct Row {
        const char *name;
        std::vector<RomEntry> files;
        // Bytes no entry writes are expected as zero, so stray writes show. A continuation reads
        // on in the file: eight.rom gives 0x10 to 0x13 first, then 0x14 to 0x17 at offset 8. A
        // reload starts the file again, so offset 6 receives 0x11, 0x22.
        Bytes region;  // 12 bytes
    } rows[] = {
        {"plain", {rom_load("a.rom", 2, 4, A)}, {0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0}},
        {"swapped pairs", {rom_load("a.rom", 0, 4 | ROM_SWAP_PAIRS, A)}, {0x22, 0x11, 0x44, 0x33, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"pairs kept", {rom_load("a.rom", 0, 4 | ROM_SWAP_PAIRS | ROM_KEEP_PAIRS, A)},
         {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"every other byte, pair",
         {rom_load("a.rom", 1, 4 | ROM_EVERY_OTHER_BYTE, A), rom_load("b.rom", 0, 4 | ROM_EVERY_OTHER_BYTE, B)},
         {0x11, 0xa5, 0x22, 0xb6, 0x33, 0xc7, 0x44, 0xd8, 0, 0, 0, 0}},
        {"nibbles, low then high",
         {rom_load("a.rom", 4, 4 | ROM_NIBBLES, A), rom_load("b.rom", 4, 4 | ROM_NIBBLES | ROM_EVERY_OTHER_BYTE, B)},
         {0, 0, 0, 0, 0x51, 0x62, 0x73, 0x84, 0, 0, 0, 0}},
        {"continuation", {rom_load("eight.rom", 0, 4, E), rom_continue(8, 4)},
         {0x10, 0x11, 0x12, 0x13, 0, 0, 0, 0, 0x14, 0x15, 0x16, 0x17}},
        {"every other byte with a continuation below",
         {rom_load("eight.rom", 5, 4 | ROM_EVERY_OTHER_BYTE, E), rom_continue(1, 2 | ROM_EVERY_OTHER_BYTE),
          rom_continue(8, 2 | ROM_EVERY_OTHER_BYTE)},
         {0x14, 0, 0x15, 0, 0x10, 0, 0x11, 0, 0x12, 0x16, 0x13, 0x17}},
        // Read twice through a reload: not too long for its entries.
        {"reload", {rom_load("a.rom", 0, 4, A), rom_reload(6, 2), rom_reload(9, 3)},
         {0x11, 0x22, 0x33, 0x44, 0, 0, 0x11, 0x22, 0, 0x11, 0x22, 0x33}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        std::vector<RomEntry> list = {rom_region(12, REGION_CPU1)};
        list.insert(list.end(), r.files.begin(), r.files.end());
        list.push_back(rom_end());
        // One capture serves all rows and text() returns everything logged so far, so this row's
        // part is what follows the earlier length.
        std::string before = log.text();
        ASSERT_EQ(load(list), 0);
        EXPECT_EQ(region(0), r.region);
        std::string added = log.text().substr(before.size());
        ASSERT_GE(added.size(), BLANKS.size());
        EXPECT_EQ(added.substr(added.size() - BLANKS.size()), BLANKS);  // nothing reported after it
    }
}

// Byte k of a file lands at lane + 4k. If the cycle starts at lane 1, the files a, b, c and d give
// 3 1 7 5 4 2 8 6.
TEST_F(RomLoading, FourWayInterleaveCyclesThroughTheLanes) {
    const Bytes a = {1, 2}, b = {3, 4}, c = {5, 6}, d = {7, 8};
    put("child/a.rom", a), put("child/b.rom", b), put("child/c.rom", c), put("child/d.rom", d);
    std::vector<RomEntry> list = {rom_region(8, REGION_GFX2),
                                  rom_load("a.rom", 0, 2 | ROM_FOUR_WAY, crc_of(a)),
                                  rom_load("b.rom", 0, 2 | ROM_FOUR_WAY, crc_of(b)),
                                  rom_load("c.rom", 0, 2 | ROM_FOUR_WAY, crc_of(c)),
                                  rom_load("d.rom", 0, 2 | ROM_FOUR_WAY, crc_of(d)),
                                  rom_end()};
    // The lane counter lives for the process: the cycle 1, 0, 3, 2 may start anywhere.
    ASSERT_EQ(load(list), 0);
    Bytes got = region(0);
    const int cycle[4] = {1, 0, 3, 2};
    // The value 1 occurs once, as the first byte of a.rom, so its lane tells where the cycle
    // stood. If it is absent, start reaches 4 and the assertion stops the test.
    int start = 0;
    while (start < 4 && got[cycle[start]] != 1) start++;
    ASSERT_LT(start, 4);
    Bytes expected(8);
    const Bytes *files[4] = {&a, &b, &c, &d};
    for (int f = 0; f < 4; f++)
        for (int k = 0; k < 2; k++) expected[cycle[(start + f) % 4] + 4 * k] = (*files[f])[k];
    EXPECT_EQ(got, expected);
    // The last byte of a four-way entry must fit too, not only offset + length.
    TearDown();
    LogCapture fresh;
    // Offset 5 plus length 2 is 7, within the 8 bytes, but bytes of one lane lie 4 apart, so the
    // second falls past the end in whichever lane.
    EXPECT_EQ(load({rom_region(8, REGION_GFX2), rom_load("a.rom", 5, 2 | ROM_FOUR_WAY, crc_of(a)), rom_end()}), 1);
    EXPECT_EQ(fresh.text(), "loading a.rom       \nError in RomModule definition: a.rom out of memory region space\r\n" + BLANKS);
}

TEST_F(RomLoading, SearchesTheParentChainByNameThenByCrc) {
    const Bytes own = bytes_of("own"), parent = bytes_of("parent"), loose = bytes_of("loose"),
                zipped = bytes_of("zipped"), by_crc = bytes_of("by crc");
    put("child/own.rom", own);
    // The child's file of the same name must win; this other content would show in the first slot
    // if base were read.
    put("base/own.rom", bytes_of("not this one"));
    put("base/parent.rom", parent);
    put("loose.rom", loose);  // not in any set: the root record's empty name is none
    // Stored under another name, this member can be found by its CRC alone.
    put("base.zip", make_zip({{"renamed.bin", zipped, true}}).bytes);
    char crc_name[16];
    std::snprintf(crc_name, sizeof crc_name, "%08x", crc_of(by_crc));
    put(std::string("base/") + crc_name, by_crc);
    std::vector<RomEntry> list = {rom_region(64, REGION_USER1),
                                  rom_load("own.rom", 0, 3, crc_of(own)),
                                  rom_load("parent.rom", 8, 6, crc_of(parent)),
                                  rom_load("loose.rom", 16, 5, 0),
                                  rom_load("zipped.rom", 24, 6, crc_of(zipped)),
                                  rom_load("by_crc.rom", 32, 6, crc_of(by_crc)),
                                  rom_end()};
    tried_files.clear();
    ASSERT_EQ(load(list), 0);
    Bytes got = region(0);
    for (auto [at, data] : std::vector<std::pair<int, Bytes>>{{0, own}, {8, parent}, {24, zipped}, {32, by_crc}})
        EXPECT_EQ(Bytes(got.begin() + at, got.begin() + at + data.size()), data) << at;
    // With CRC 0 the missing file's slot gets random fill, so the check is that the bytes differ
    // from loose.rom, not that they are zero.
    EXPECT_NE(Bytes(got.begin() + 16, got.begin() + 21), loose);
    EXPECT_EQ(log.text(), "loading own.rom     \nloading parent.rom  \nloading loose.rom   \n"
                          "loading zipped.rom  \nloading by_crc.rom  \n" + BLANKS +
                          "loose.rom    NOT FOUND (NO GOOD DUMP KNOWN)\n" + "WARNING: the game might not run correctly.\n");
    // Each set of the chain by name, then by CRC; the root record is never asked for.
    auto crc_text = [](const Bytes &b) {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", crc_of(b));
        return std::string(text);
    };
    // A hit ends the search: own.rom needs one request, parent.rom two. Names go through the whole
    // chain before the first CRC text, so zipped.rom takes four. CRC 0 is searched for as well,
    // printed as 00000000.
    const std::vector<std::string> tried = {
        "child/own.rom",
        "child/parent.rom", "base/parent.rom",
        "child/loose.rom", "base/loose.rom", "child/00000000", "base/00000000",
        "child/zipped.rom", "base/zipped.rom", "child/" + crc_text(zipped), "base/" + crc_text(zipped),
        "child/by_crc.rom", "base/by_crc.rom", "child/" + crc_text(by_crc), "base/" + crc_text(by_crc)};
    EXPECT_EQ(tried_files, tried);
}

// What the list expects decides the line and the result. CRC 0 stands for no good dump known, and
// the complement of the real CRC for a file that needs a redump. A missing file makes the result 1
// unless its CRC is 0; wrong length or contents bring a warning and result 0.
TEST_F(RomLoading, ReportsMissingAndBadFiles) {
    const Bytes four = counting(4), six = counting(6);
    put("child/four.rom", four);
    put("child/six.rom", six);
    const uint32_t F = crc_of(four);
    const std::string WARN = "WARNING: the game might not run correctly.\n";
    const std::string ERR = "ERROR: required files are missing, the game cannot be run.\n";
    char wrong[128];
    std::snprintf(wrong, sizeof wrong, "four.rom     WRONG CRC (expected: 12345678 found: %08x)\n", F);
    char six_crc[128];
    std::snprintf(six_crc, sizeof six_crc, "six.rom      WRONG CRC (expected: 12345678 found: %08x)\n", crc_of(six));
    // The expected length is the sum of the load entry and its continuations, while a reload adds
    // nothing: 3 + 2 = 5 in the row with all three, although the reload asks for 6. An
    // every-other-byte or nibble read that runs out of file adds "Unable to read ROM"; six.rom is
    // longer than the 3 bytes asked for and gets no such line. A length line comes before the CRC
    // line of the same file.
    struct Row {
        const char *name;
        std::vector<RomEntry> files;
        int result;
        std::string log;
    } rows[] = {
        {"missing", {rom_load("gone.rom", 0, 4, 0x1234)}, 1,
         "loading gone.rom    \n" + BLANKS + "gone.rom     NOT FOUND\n" + ERR},
        {"missing, no good dump", {rom_load("gone.rom", 0, 4, 0)}, 0,
         "loading gone.rom    \n" + BLANKS + "gone.rom     NOT FOUND (NO GOOD DUMP KNOWN)\n" + WARN},
        {"present, no good dump", {rom_load("four.rom", 0, 4, 0)}, 0,
         "loading four.rom    \n" + BLANKS + "four.rom     NO GOOD DUMP KNOWN\n" + WARN},
        {"needs redump", {rom_load("four.rom", 0, 4, ~F)}, 0,
         "loading four.rom    \n" + BLANKS + "four.rom     ROM NEEDS REDUMP\n" + WARN},
        {"wrong crc", {rom_load("four.rom", 0, 4, 0x12345678)}, 0,
         "loading four.rom    \n" + BLANKS + wrong + WARN},
        {"wrong length", {rom_load("six.rom", 0, 4, crc_of(six))}, 0,
         "loading six.rom     \n" + BLANKS + "six.rom      WRONG LENGTH (expected: 00000004 found: 00000006)\n" + WARN},
        {"short every-other-byte read", {rom_load("four.rom", 0, 6 | ROM_EVERY_OTHER_BYTE, F)}, 0,
         "loading four.rom    \n" + BLANKS +
             "Unable to read ROM four.rom\nfour.rom     WRONG LENGTH (expected: 00000006 found: 00000004)\n" + WARN},
        {"short nibble read", {rom_load("four.rom", 0, 5 | ROM_NIBBLES, F)}, 0,
         "loading four.rom    \n" + BLANKS +
             "Unable to read ROM four.rom\nfour.rom     WRONG LENGTH (expected: 00000005 found: 00000004)\n" + WARN},
        // Read short by its continuation and its reload too: one line for the file.
        {"short through every entry",
         {rom_load("four.rom", 0, 3 | ROM_EVERY_OTHER_BYTE, F), rom_continue(8, 2 | ROM_EVERY_OTHER_BYTE),
          rom_reload(10, 6 | ROM_NIBBLES)},
         0, "loading four.rom    \n" + BLANKS +
                "Unable to read ROM four.rom\nfour.rom     WRONG LENGTH (expected: 00000005 found: 00000004)\n" + WARN},
        // Every file's lines stay, in list order, each once.
        {"several wrong files",
         {rom_load("gone.rom", 0, 2, 0x1234), rom_load("four.rom", 0, 6 | ROM_EVERY_OTHER_BYTE, F),
          rom_load("six.rom", 0, 3 | ROM_NIBBLES, 0x12345678), rom_load("four.rom", 12, 4, ~F),
          rom_load("lost.rom", 0, 2, 0)},
         1,
         "loading gone.rom    \nloading four.rom    \nloading six.rom     \nloading four.rom    \n"
         "loading lost.rom    \n" + BLANKS + "gone.rom     NOT FOUND\n" + "Unable to read ROM four.rom\n" +
             "four.rom     WRONG LENGTH (expected: 00000006 found: 00000004)\n" +
             "six.rom      WRONG LENGTH (expected: 00000003 found: 00000006)\n" + six_crc +
             "four.rom     ROM NEEDS REDUMP\n" + "lost.rom     NOT FOUND (NO GOOD DUMP KNOWN)\n" + ERR},
        {"warning and error", {rom_load("gone.rom", 0, 4, 0), rom_load("lost.rom", 4, 4, 0x99)}, 1,
         "loading gone.rom    \nloading lost.rom    \n" + BLANKS +
             "gone.rom     NOT FOUND (NO GOOD DUMP KNOWN)\nlost.rom     NOT FOUND\n" + ERR},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        LogCapture fresh;
        first_failure_logged = 0;
        std::vector<RomEntry> list = {rom_region(16, REGION_CPU1)};
        list.insert(list.end(), r.files.begin(), r.files.end());
        list.push_back(rom_end());
        EXPECT_EQ(load(list), r.result);
        EXPECT_EQ(fresh.text(), r.log);
        EXPECT_EQ(first_failure_logged, r.result);
        EXPECT_NE(machine_state.region_base[0], nullptr);  // regions stay on missing files
    }
}

// A set laid out as nam1975, made of 13 random 4 KiB files: each file has lines of its own
// in the report; with its program file gone, that file is named too.
TEST_F(RomLoading, ASetOfWrongFilesNamesEveryFile) {
    struct File {
        const char *name;
        // The length also carries the mode flags, as in a list entry, so it is masked before use
        // as a plain length.
        uint32_t offset, length;
    };
    const uint32_t EVERY_OTHER = ROM_EVERY_OTHER_BYTE, WORDS = ROM_SWAP_PAIRS | ROM_KEEP_PAIRS;
    const File files[] = {{"nam_p1.rom", 0, WORDS | 0x80000},       {"nam_s1.rom", 0, 0x10000},
                          {"nam_m1.rom", 0, 0x10000},               {"nam_v11.rom", 0, 0x80000},
                          {"nam_v21.rom", 0, 0x80000},              {"nam_v22.rom", 0x80000, 0x80000},
                          {"nam_v23.rom", 0x100000, 0x80000},       {"nam_c1.rom", 1, EVERY_OTHER | 0x80000},
                          {"nam_c2.rom", 0, EVERY_OTHER | 0x80000}, {"nam_c3.rom", 0x100001, EVERY_OTHER | 0x80000},
                          {"nam_c4.rom", 0x100000, EVERY_OTHER | 0x80000},
                          {"nam_c5.rom", 0x200001, EVERY_OTHER | 0x80000},
                          {"nam_c6.rom", 0x200000, EVERY_OTHER | 0x80000}};
    // Region of each file: program, fix, Z80, ADPCM-A, ADPCM-B, sprites.
    const int region_of[13] = {0, 1, 2, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5};
    // Size and kind of the six regions, indexed by region_of. nam_v23.rom, for example, ends at
    // 0x100000 + 0x80000 = 0x180000, exactly the size of its region.
    const std::pair<uint32_t, uint32_t> regions[6] = {{0x100000, REGION_CPU1},   {0x40000, REGION_GFX1},
                                                      {0x40000, REGION_CPU1 + 1}, {0x80000, REGION_SOUND1},
                                                      {0x180000, REGION_SOUND2},   {0x300000, REGION_GFX2}};
    std::vector<RomEntry> list;
    uint32_t random = 0x9e3779b9;
    std::string expected;
    for (int i = 0; i < 13; i++) {
        // A region entry is added when the region number changes, so files of one region must
        // stand together in the table.
        if (i == 0 || region_of[i] != region_of[i - 1])
            list.push_back(rom_region(regions[region_of[i]].first, regions[region_of[i]].second));
        Bytes data(4096);
        // A linear congruential step from a fixed seed, so the contents repeat in each run. The
        // top byte is used because the low bits of such a generator have short periods.
        for (uint8_t &b : data) b = static_cast<uint8_t>((random = random * 1664525 + 1013904223) >> 24);
        put(std::string("child/") + files[i].name, data);
        // The CRCs 0x1234 to 0x1240 are made up, so that each file is reported for its contents as
        // well as for its length.
        list.push_back(rom_load(files[i].name, files[i].offset, files[i].length, 0x1234 + i));
        char lines[256];
        // A file of 4096 bytes is 0x1000 long, against a slot of 0x80000. The every-other-byte
        // files also get the read failure line. The temporary string behind c_str() lives until
        // the snprintf call is done.
        std::snprintf(lines, sizeof lines,
                      "%s%-12s WRONG LENGTH (expected: 00080000 found: 00001000)\n"
                      "%-12s WRONG CRC (expected: %08x found: %08x)\n",
                      files[i].length & EVERY_OTHER ? ("Unable to read ROM " + std::string(files[i].name) + "\n").c_str() : "",
                      files[i].name, files[i].name, 0x1234 + i, crc_of(data));
        std::string text = lines;
        // nam_s1.rom and nam_m1.rom have slots of 0x10000; the first match is in the length line,
        // which comes before the CRC line.
        if ((files[i].length & ROM_LENGTH_MASK) == 0x10000) text.replace(text.find("00080000"), 8, "00010000");
        expected += text;
    }
    list.push_back(rom_end());
    const std::string WARN = "WARNING: the game might not run correctly.\n";
    auto report = [&](const std::string &text) { return text.substr(text.find(BLANKS) + BLANKS.size()); };
    EXPECT_EQ(load(list), 0);
    EXPECT_EQ(report(log.text()), expected + WARN);

    TearDown();
    std::remove((folder.path() + "roms/child/nam_p1.rom").c_str());
    LogCapture fresh;
    EXPECT_EQ(load(list), 1);
    // Cutting at the first nam_s1.rom removes just the lines of nam_p1.rom, as the next block
    // starts with its file name and not with a read failure line.
    std::string without_p1 = expected.substr(expected.find("nam_s1.rom"));
    EXPECT_EQ(report(fresh.text()),
              "nam_p1.rom   NOT FOUND\n" + without_p1 + "ERROR: required files are missing, the game cannot be run.\n");
}

// An archive that cannot be read is named once, with why, before the files it hid.
TEST_F(RomLoading, NamesAZipThatCannotBeRead) {
    const Bytes a = counting(4), b = counting(6);
    // Builds an intact archive, one member deflated and one stored, and lets the row change it.
    // The parameter is a plain function pointer, so a damage lambda cannot capture anything.
    auto zip = [&](void (*damage)(ZipImage &)) {
        ZipImage z = make_zip({{"a.rom", a, true}, {"b.rom", b}});
        damage(z);
        return z.bytes;
    };
    // In the end record, +4 is the disk number and +16 the directory offset; in a directory entry,
    // +10 is the method. A local header has 30 fixed bytes and the 5 of "a.rom", so +35 is the
    // first compressed byte: 0xff there asks for block type 3, which deflate does not have.
    // Cutting 10 bytes leaves 12 of the 22 in the end record. Damage to one member hides that
    // member alone, so b.rom is not listed in the last two rows.
    struct Row {
        const char *name;
        Bytes archive;
        std::string reason;
        std::string files;  // the file lines after it
    } rows[] = {
        {"empty", {}, "it is empty", "a.rom        NOT FOUND\nb.rom        NOT FOUND\n"},
        {"not a zip", bytes_of("plain text, not an archive at all"),
         "it has no end of central directory record (truncated, or not a zip archive)",
         "a.rom        NOT FOUND\nb.rom        NOT FOUND\n"},
        {"cut short", zip([](ZipImage &z) { z.bytes.resize(z.bytes.size() - 10); }),
         "it has no end of central directory record (truncated, or not a zip archive)",
         "a.rom        NOT FOUND\nb.rom        NOT FOUND\n"},
        {"directory past the end", zip([](ZipImage &z) { put32(z.bytes, z.end_offset + 16, 0x10000); }),
         "its central directory lies outside the file (truncated)", "a.rom        NOT FOUND\nb.rom        NOT FOUND\n"},
        {"several disks", zip([](ZipImage &z) { put16(z.bytes, z.end_offset + 4, 1); }), "it spans several disks",
         "a.rom        NOT FOUND\nb.rom        NOT FOUND\n"},
        {"no members", make_zip({}).bytes, "it has no members", "a.rom        NOT FOUND\nb.rom        NOT FOUND\n"},
        {"damaged member",
         zip([](ZipImage &z) { std::memset(&z.bytes[z.local_offsets[0] + 30 + 5], 0xff, 2); }),
         "member a.rom is damaged or truncated", "a.rom        NOT FOUND\n"},
        {"unknown method", zip([](ZipImage &z) { put16(z.bytes, z.directory_entry_offsets[0] + 10, 12); }),
         "member a.rom is compressed by method 12 (only stored or deflated is read)", "a.rom        NOT FOUND\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        put("child.zip", r.archive);
        LogCapture fresh;
        EXPECT_EQ(load({rom_region(16, REGION_CPU1), rom_load("a.rom", 0, 4, crc_of(a)),
                        rom_load("b.rom", 4, 6, crc_of(b)), rom_end()}),
                  1);
        std::string text = fresh.text();
        EXPECT_EQ(text.substr(text.find(BLANKS) + BLANKS.size()),
                  "child.zip could not be read: " + r.reason + "\n" + r.files +
                      "ERROR: required files are missing, the game cannot be run.\n");
    }
    // A readable archive has no such line.
    TearDown();
    put("child.zip", make_zip({{"a.rom", a, true}, {"b.rom", b}}).bytes);
    LogCapture fresh;
    EXPECT_EQ(load({rom_region(16, REGION_CPU1), rom_load("a.rom", 0, 4, crc_of(a)), rom_load("b.rom", 4, 6, crc_of(b)),
                    rom_end()}),
              0);
    // The log ends at the blank line, so nothing is reported about either member.
    EXPECT_EQ(fresh.text(), "loading a.rom       \nloading b.rom       \n" + BLANKS);
}

// A file of unknown checksum must be there; it loads up to its slot whatever its
// length, is not checked by CRC, and the report names each set that gave such files once.
TEST_F(RomLoading, FilesOfUnknownChecksumLoadUncheckedUpToTheirSlot) {
    put("child/short.rom", counting(3, 0x40));
    put("child/long.rom", counting(6, 0x50));
    put("child/pair.rom", counting(2, 0x60));
    put("base/parent.rom", counting(2, 0x70));
    put("child/00000000", counting(4, 0x80));  // never taken by its CRC text
    const std::string WARN = "WARNING: the game might not run correctly.\n";
    const std::string ERR = "ERROR: required files are missing, the game cannot be run.\n";
    const std::string CHILD = "child        CHECKSUMS NOT KNOWN: its files are loaded unchecked\n";
    const std::string BASE = "base         CHECKSUMS NOT KNOWN: its files are loaded unchecked\n";
    // A file shorter than its slot brings no length line and the rest stays zero; a longer one is
    // cut and brings a length line with the warning. The note on unknown checksums alone brings no
    // warning. pair.rom in every-other-byte mode puts 0x60 and 0x61 at 1 and 3. short.rom and
    // pair.rom share one note for child. A missing file is an error and its slot is not filled.
    struct Row {
        const char *name;
        std::vector<RomEntry> files;
        int result;
        Bytes region;  // the first 8 bytes
        std::string report;
    } rows[] = {
        {"shorter than its slot", {rom_load_unknown("short.rom", 0, 8)}, 0, {0x40, 0x41, 0x42, 0, 0, 0, 0, 0}, CHILD},
        {"every other byte, short", {rom_load_unknown("pair.rom", 0, ROM_EVERY_OTHER_BYTE | 4)}, 0,
         {0, 0x60, 0, 0x61, 0, 0, 0, 0}, CHILD},
        {"longer than its slot", {rom_load_unknown("long.rom", 0, 4)}, 0, {0x50, 0x51, 0x52, 0x53, 0, 0, 0, 0},
         "long.rom     WRONG LENGTH (expected: 00000004 found: 00000006)\n" + CHILD + WARN},
        {"from two sets, each named once",
         {rom_load_unknown("short.rom", 0, 3), rom_load_unknown("parent.rom", 4, 2), rom_load_unknown("pair.rom", 6, 2)},
         0, {0x40, 0x41, 0x42, 0, 0x70, 0x71, 0x60, 0x61}, CHILD + BASE},
        {"missing", {rom_load_unknown("gone.rom", 0, 4)}, 1, {0, 0, 0, 0, 0, 0, 0, 0}, "gone.rom     NOT FOUND\n" + ERR},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        LogCapture fresh;
        std::vector<RomEntry> list = {rom_region(16, REGION_CPU1)};
        list.insert(list.end(), r.files.begin(), r.files.end());
        list.push_back(rom_end());
        EXPECT_EQ(load(list), r.result);
        Bytes got = region(0);
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), r.region);
        std::string text = fresh.text();
        size_t blanks = text.find(BLANKS);
        ASSERT_NE(blanks, std::string::npos);
        EXPECT_EQ(text.substr(blanks + BLANKS.size()), r.report);
    }
}

TEST_F(RomLoading, FillsOnlyMissingFilesWithoutGoodDumpUntilAnErrorIsNoted) {
    // 16 bytes of random fill read as all zero once in 2^128 runs.
    auto nonzero = [](const Bytes &b, int from, int to, int step) {
        for (int i = from; i < to; i += step)
            if (b[i]) return true;
        return false;
    };
    // The fill follows the mode of the entry: 16 bytes from offset 0 land on 1, 3 and so on to 31,
    // leaving the even ones zero. The continuation of the missing file is filled as well, 33 to
    // 48, and nothing after it.
    ASSERT_EQ(load({rom_region(64, REGION_CPU1), rom_load("gone.rom", 0, 16 | ROM_EVERY_OTHER_BYTE, 0),
                    rom_continue(33, 16), rom_end()}),
              0);
    Bytes got = region(0);
    EXPECT_TRUE(nonzero(got, 1, 32, 2));
    EXPECT_FALSE(nonzero(got, 0, 32, 2));
    EXPECT_TRUE(nonzero(got, 33, 49, 1));
    EXPECT_FALSE(nonzero(got, 49, 64, 1));
    // After an error nothing more is filled; a fill never leaves its region.
    TearDown();
    // gone.rom would reach 24 + 64 = 88 in a region of 32, so its fill must stop at 32. lost.rom
    // is missing with a known CRC, which is the error; nodump.rom after it would otherwise have
    // filled 0 to 15.
    ASSERT_EQ(load({rom_region(32, REGION_CPU1), rom_load("gone.rom", 24, 64, 0),
                    rom_load("lost.rom", 0, 4, 0x99), rom_load("nodump.rom", 0, 16, 0), rom_end()}),
              1);
    got = region(0);
    EXPECT_FALSE(nonzero(got, 0, 24, 1));
    EXPECT_TRUE(nonzero(got, 24, 32, 1));
}

// These errors lie in the list itself. They return 1 like a missing file, but the regions made so
// far are released, while a missing file leaves them in place.
TEST_F(RomLoading, FatalErrorsReleaseEveryRegion) {
    put("child/four.rom", counting(4));
    const uint32_t F = crc_of(counting(4));
    // Order errors are found before a file is announced, so no loading line precedes them. In a
    // region of 16, 13 + 4 and 15 + 2 both end at 17, and four bytes two apart from offset 10
    // reach at least 16, past the last index 15.
    struct Row {
        const char *name;
        std::vector<RomEntry> list;
        std::string message;
    } rows[] = {
        {"file before a region", {rom_load("four.rom", 0, 4, F)}, "Error in RomModule definition: expecting ROM_REGION\r"},
        {"continuation first", {rom_region(16, REGION_CPU1), rom_continue(0, 4)},
         "Error in RomModule definition: ROM_CONTINUE not preceded by ROM_LOAD\r"},
        {"reload first", {rom_region(16, REGION_CPU1), rom_reload(0, 4)},
         "Error in RomModule definition: ROM_RELOAD not preceded by ROM_LOAD\r"},
        {"past the region", {rom_region(16, REGION_CPU1), rom_load("four.rom", 13, 4, F)},
         "loading four.rom    \nError in RomModule definition: four.rom out of memory region space\r"},
        {"every other byte past the region", {rom_region(16, REGION_CPU1), rom_load("four.rom", 10, 4 | ROM_EVERY_OTHER_BYTE, F)},
         "loading four.rom    \nError in RomModule definition: four.rom out of memory region space\r"},
        {"continuation past the region",
         {rom_region(16, REGION_CPU1), rom_load("four.rom", 0, 2, F), rom_continue(15, 2)},
         "loading four.rom    \nError in RomModule definition: four.rom out of memory region space\r"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        LogCapture fresh;
        // A region made before the error, except where the list must start wrongly.
        std::vector<RomEntry> list;
        // An entry without a name is a region here. Such a list gets another region in front, so
        // that a slot is already filled when the error comes.
        if (r.list[0].name == nullptr) list.push_back(rom_region(8, REGION_GFX1));
        list.insert(list.end(), r.list.begin(), r.list.end());
        list.push_back(rom_end());
        EXPECT_EQ(load(list), 1);
        EXPECT_EQ(fresh.text(), r.message + "\n" + BLANKS);
        for (int i = 0; i < MAX_REGIONS; i++) EXPECT_EQ(machine_state.region_base[i], nullptr) << i;
    }
    // One region more than there are slots must fail and release the slots already filled.
    std::vector<RomEntry> many;
    for (int i = 0; i < MAX_REGIONS + 1; i++) many.push_back(rom_region(16, REGION_CPU1));
    many.push_back(rom_end());
    EXPECT_EQ(load(many), 1);
    for (int i = 0; i < MAX_REGIONS; i++) EXPECT_EQ(machine_state.region_base[i], nullptr) << i;
}

TEST_F(RomLoading, SoundOnlyRegionsWaitForSoundOutput) {
    put("child/four.rom", counting(4));
    // The missing file belongs to the sound-only region, so the result tells whether that region
    // was loaded.
    std::vector<RomEntry> list = {rom_region(16, REGION_SOUND1 | REGION_SOUND_ONLY),
                                  rom_load("gone.rom", 0, 4, 0x99),
                                  rom_region(16, REGION_CPU1),
                                  rom_load("four.rom", 0, 4, crc_of(counting(4))),
                                  rom_end()};
    // With no sound output the region gets no memory and its file is not asked for, so the load
    // succeeds.
    machine_state.audio_rate = 0;
    ASSERT_EQ(load(list), 0);
    EXPECT_EQ(machine_state.region_base[0], nullptr);
    // The slot keeps its kind though it has no memory, so the CPU1 region after it still gets slot
    // 1.
    EXPECT_EQ(machine_state.region_kind[0], uint32_t(REGION_SOUND1 | REGION_SOUND_ONLY));
    EXPECT_EQ(region(1), Bytes({0x10, 0x11, 0x12, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log.text(), "loading four.rom    \n" + BLANKS);
    // Lookup by slot, or by kind without its flags.
    EXPECT_EQ(region_base_of(1), machine_state.region_base[1]);
    EXPECT_EQ(region_base_of(REGION_CPU1), machine_state.region_base[1]);
    EXPECT_EQ(region_size_of(REGION_CPU1), 16u);
    EXPECT_EQ(region_slot_of(REGION_SOUND1), 0);
    EXPECT_EQ(region_base_of(REGION_GFX2), nullptr);
    EXPECT_EQ(region_size_of(REGION_GFX2), 0u);
    TearDown();
    // With output on, the same list needs gone.rom, whose CRC is known, and fails.
    machine_state.audio_rate = 44100;
    LogCapture fresh;
    EXPECT_EQ(load(list), 1);
    EXPECT_NE(fresh.text().find("gone.rom     NOT FOUND\n"), std::string::npos);
}

TEST_F(RomLoading, ListsWithoutFiles) {
    // Calls readroms directly, as load() would set a list. Without one it succeeds and logs
    // nothing, not even the blank line.
    child.rom_list = nullptr;
    EXPECT_EQ(readroms(), 0);
    EXPECT_EQ(log.text(), "");
    // A region without files is still allocated and zeroed, and the blank line is logged.
    EXPECT_EQ(load({rom_region(16, REGION_CPU1), rom_end()}), 0);
    EXPECT_EQ(log.text(), BLANKS);
    EXPECT_EQ(region(0), Bytes(16, 0));
}

TEST_F(RomLoading, ALongReportStaysInItsBufferAndKeepsItsVerdict) {
    // Lines of 51 and 23 bytes in turn: where a long one no longer fits, a short one would.
    std::vector<std::string> names;
    // The 400 lines come to 200 * (51 + 23) = 14800 bytes, far more than the 4096 the report may
    // have.
    for (int i = 0; i < 400; i++) {
        char name[64];
        std::snprintf(name, sizeof name, i % 2 ? "s%03d.rom" : "%03d-a-file-name-of-forty-characters-.rom", i);
        names.push_back(name);
    }
    std::vector<RomEntry> list = {rom_region(16, REGION_CPU1)};
    for (const std::string &n : names) list.push_back(rom_load(n.c_str(), 0, 4, 0x1234));
    list.push_back(rom_end());
    EXPECT_EQ(load(list), 1);
    std::string text = log.text();
    std::string report = text.substr(text.rfind(BLANKS) + BLANKS.size());
    EXPECT_LT(report.size(), 4096u + 1);
    // Cut between whole lines: the first files' lines in order, then the verdict.
    const std::string verdict = "ERROR: required files are missing, the game cannot be run.\n";
    ASSERT_GE(report.size(), verdict.size());
    EXPECT_EQ(report.substr(report.size() - verdict.size()), verdict);
    // Rebuilds what should have been kept: whole lines in list order while they and the verdict
    // fit in the size seen. A loader that dropped a long line but kept the short one after it
    // would give another text.
    std::string kept;
    for (size_t i = 0; i < names.size(); i++) {
        char line[128];
        std::snprintf(line, sizeof line, "%-12s NOT FOUND\n", names[i].c_str());
        if (kept.size() + std::strlen(line) + verdict.size() > report.size()) break;
        kept += line;
    }
    // A report cut far too early could also pass the comparison, so a lower bound is set.
    EXPECT_GT(kept.size(), 3000u);
    EXPECT_EQ(report, kept + verdict);
}

}  // namespace
