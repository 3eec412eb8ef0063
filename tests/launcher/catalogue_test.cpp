// The built-in catalogue: the records every launcher pane and the launch rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <set>
#include <string>

#include "launcher/catalogue.h"

namespace {

// Checks the catalogue table, which is filled anew before each test. Some tests compare chosen
// rows field by field; others walk the table to check names, parent links, index ranges and
// totals, so adding, removing or moving an entry upsets the fixed indices and counts here. Entries
// refer to their parents by short name, not by index, so the helpers search by name and sort
// entries into kinds by their two parent fields. The games come first and the BIOS record follows
// them.
std::string ascii(const WCHAR *text) {
    // A missing name becomes visible text, so two missing names compare equal and a failure prints
    // readably.
    if (!text) return "(null)";
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

// Two null names are the same and a null never equals a text; wcscmp is reached only when neither
// is null.
bool same(const WCHAR *a, const WCHAR *b) {
    return a == b || (a && b && std::wcscmp(a, b) == 0);
}

// The list's search by short name: first index 0..2048 with that exact name.
int find_by_short_name(const WCHAR *name) {
    // Goes through the BIOS record as well, and needs every short name to be non-null.
    for (int i = 0; i < CATALOGUE_SIZE; ++i)
        if (std::wcscmp(catalogue[i].short_name, name) == 0) return i;
    return -1;
}

// The three kinds depend on which parent fields are set: maglordh has a parent (clone), pacman has
// neither field (plain), nam1975 has only the ROM parent "neogeo". An entry with only some other
// ROM parent fits none of them.
bool is_clone(const CatalogueEntry &e) { return e.parent_name != nullptr; }
bool is_plain_original(const CatalogueEntry &e) { return !e.parent_name && !e.rom_parent_name; }
bool is_neogeo_original(const CatalogueEntry &e) {
    return !e.parent_name && same(e.rom_parent_name, L"neogeo");
}
// The launch rule: dravenlok.exe only for a ROM parent of exactly "neogeo".
bool starts_dravenlok(const CatalogueEntry &e) { return same(e.rom_parent_name, L"neogeo"); }

class Catalogue : public ::testing::Test {
protected:
    // Needed before each test, because one of them zeroes the table.
    void SetUp() override { fill_catalogue(); }
};

TEST_F(Catalogue, HoldsTheTellingRowsWhole) {
    // A null parent marks an original. Texts are compared through ascii(), so a mismatch prints as
    // readable text.
    struct Row {
        int index;
        const WCHAR *short_name, *title, *parent, *rom_parent;
        int cpu, control, status;
    } rows[] = {
        {0, L"pacman", L"PuckMan (Japan set 1)", nullptr, nullptr, 0, 1, 0},
        {1, L"pacmanjp", L"PuckMan (Japan set 2)", L"pacman", L"pacman", 0, 1, 0},
        {28, L"jumpshot", L"Jump Shot", nullptr, nullptr, 0, 1, 1},
        {160, L"cop01a", L"Cop 01 (set 2)", L"cop01", L"cop01", 0, 2, 2},
        {1719, L"smashtv", L"Smash T.V. (rev 8.00)", nullptr, nullptr, 23, 5, 0},
        {1921, L"nam1975", L"NAM-1975", nullptr, L"neogeo", 3, 2, 0},
        {1926, L"maglordh", L"Magician Lord (set 2)", L"maglord", L"maglord", 3, 2, 0},
        {2036, L"irrmaze", L"The Irritating Maze / Ultra Denryu Iraira Bou", nullptr, L"neogeo", 3,
         8, 0},
        {2042, L"kof98",
         L"The King of Fighters '98 - The Slugfest / King of Fighters '98 - dream match never ends",
         nullptr, L"neogeo", 3, 2, 0},
        {2047, L"flipshot", L"Battle Flip Shot", nullptr, L"neogeo", 3, 2, 0},
        {2048, L"neogeo", L"Neo Geo BIOS", nullptr, nullptr, 0, 0, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        const CatalogueEntry &e = catalogue[r.index];
        EXPECT_EQ(ascii(e.short_name), ascii(r.short_name));
        EXPECT_EQ(ascii(e.title), ascii(r.title));
        EXPECT_EQ(ascii(e.parent_name), ascii(r.parent));
        EXPECT_EQ(ascii(e.rom_parent_name), ascii(r.rom_parent));
        EXPECT_EQ(e.cpu, r.cpu);
        EXPECT_EQ(e.control, r.control);
        EXPECT_EQ(e.status, r.status);
    }
}

TEST_F(Catalogue, FillingAgainRestoresTheSameContent) {
    CatalogueEntry first[CATALOGUE_SIZE];
    // Copies the pointers, not the texts. Clearing the table below leaves the texts alone, so the
    // copy can still be compared.
    std::memcpy(first, catalogue, sizeof first);
    // Starting from zeros shows that the fill sets each compared field itself; the second fill
    // shows that filling a full table changes nothing.
    std::memset(catalogue, 0, sizeof catalogue);
    fill_catalogue();
    fill_catalogue();
    for (int i = 0; i < CATALOGUE_SIZE; ++i) {
        SCOPED_TRACE(i);
        const CatalogueEntry &a = first[i], &b = catalogue[i];
        EXPECT_TRUE(same(a.short_name, b.short_name) && same(a.title, b.title) &&
                    same(a.parent_name, b.parent_name) && same(a.rom_parent_name, b.rom_parent_name) &&
                    a.cpu == b.cpu && a.control == b.control && a.status == b.status);
    }
}

TEST_F(Catalogue, NamesAreUniqueShortAndTitlesPlainAscii) {
    std::set<std::wstring> names;
    for (int i = 0; i < CATALOGUE_SIZE; ++i) {
        const CatalogueEntry &e = catalogue[i];
        SCOPED_TRACE(i);
        // Fatal checks, because wcslen below must not get a null.
        ASSERT_NE(e.short_name, nullptr);
        ASSERT_NE(e.title, nullptr);
        size_t length = std::wcslen(e.short_name);
        EXPECT_TRUE(length >= 1 && length <= 8) << ascii(e.short_name);
        // insert() reports false in `second` when the name is already in the set.
        EXPECT_TRUE(names.insert(e.short_name).second) << "repeated " << ascii(e.short_name);
        size_t title_length = std::wcslen(e.title);
        EXPECT_TRUE(title_length >= 1 && title_length <= 87) << ascii(e.title);
        // Printable ASCII only, 0x20 to 0x7e, which also means that ascii() loses nothing of a
        // title.
        for (const WCHAR *c = e.title; *c; ++c) EXPECT_TRUE(*c >= 0x20 && *c < 0x7f) << ascii(e.title);
    }
}

// Every parent is found by the search, is an original and is not the entry itself;
// a clone's ROM parent is its parent; the search reaches the BIOS record.
TEST_F(Catalogue, ParentsAreOriginalsFoundBySearch) {
    int clones = 0, before_parent = 0, plain = 0, neogeo = 0;
    for (int i = 0; i < CATALOGUE_GAMES; ++i) {
        const CatalogueEntry &e = catalogue[i];
        SCOPED_TRACE(ascii(e.short_name));
        // The three results add up as 0 or 1 each, so a sum of 1 means exactly one kind fits.
        EXPECT_EQ(is_clone(e) + is_plain_original(e) + is_neogeo_original(e), 1);
        if (is_clone(e)) {
            ++clones;
            EXPECT_TRUE(same(e.rom_parent_name, e.parent_name));
            int parent = find_by_short_name(e.parent_name);
            // Fatal, because -1 would index in front of the table below.
            ASSERT_GE(parent, 0) << ascii(e.parent_name);
            EXPECT_NE(parent, i);
            // The parent must be a game: the BIOS record serves as a ROM parent only.
            EXPECT_LT(parent, CATALOGUE_GAMES);
            EXPECT_EQ(catalogue[parent].parent_name, nullptr) << "parent is a clone";
            // A clone may stand before its parent, so a search for a parent has to cover the whole
            // table and not just the entries already passed.
            if (parent > i) ++before_parent;
        }
        plain += is_plain_original(e);
        neogeo += is_neogeo_original(e);
    }
    // The kinds exclude each other, so their counts add up to the number of games: 907 + 1020 +
    // 121 = 2048.
    EXPECT_EQ(clones, 907);
    EXPECT_EQ(before_parent, 28);
    EXPECT_EQ(plain, 1020);
    EXPECT_EQ(neogeo, 121);
    // The loop above stops before the BIOS record, so it is checked on its own.
    EXPECT_TRUE(is_plain_original(catalogue[CATALOGUE_BIOS_INDEX]));
    EXPECT_EQ(find_by_short_name(L"neogeo"), CATALOGUE_BIOS_INDEX);
    EXPECT_EQ(find_by_short_name(L"nosuchgm"), -1);
}

// The Neo-Geo games are exactly 1921..2047: the originals go to dravenlok.exe, the
// six clones keep their Neo-Geo parent and so go to torvel.exe.
TEST_F(Catalogue, NeoGeoBlockAndItsLaunchRule) {
    // Both parent fields of these clones name the original, for example "maglord", so the exact
    // match with "neogeo" fails for them.
    struct Clone { int index; const WCHAR *name, *parent; } clones[] = {
        {1926, L"maglordh", L"maglord"},  {1935, L"sengokh", L"sengoku"},
        {1937, L"burningh", L"burningf"}, {1948, L"2020bbh", L"2020bb"},
        {2035, L"puzzldpr", L"puzzledp"}, {2045, L"breakrev", L"breakers"},
    };
    for (const Clone &c : clones) {
        SCOPED_TRACE(ascii(c.name));
        const CatalogueEntry &e = catalogue[c.index];
        EXPECT_EQ(ascii(e.short_name), ascii(c.name));
        EXPECT_EQ(ascii(e.parent_name), ascii(c.parent));
        EXPECT_EQ(ascii(e.rom_parent_name), ascii(c.parent));
        EXPECT_FALSE(starts_dravenlok(e));
        int parent = find_by_short_name(c.parent);
        // The range is tested first, so a parent that is not found (-1) never reaches the index.
        EXPECT_TRUE(parent >= 1921 && parent < c.index && starts_dravenlok(catalogue[parent]));
    }
    int block_clones = 0;
    for (int i = 0; i < CATALOGUE_SIZE; ++i) {
        const CatalogueEntry &e = catalogue[i];
        SCOPED_TRACE(ascii(e.short_name));
        bool in_block = i >= 1921 && i <= 2047;
        // Holds over the whole table, BIOS record included: that one is named "neogeo" but has no
        // ROM parent.
        EXPECT_EQ(starts_dravenlok(e), in_block && !is_clone(e));
        if (is_clone(e)) {
            // A clone and its parent are either both inside the block or both outside it.
            EXPECT_EQ(in_block, find_by_short_name(e.parent_name) >= 1921);
        }
        if (!in_block) continue;
        block_clones += is_clone(e);
        EXPECT_EQ(e.cpu, 3);
        EXPECT_EQ(e.status, 0);
        // irrmaze, at 2036, is the one game of the block with another control type: 8, the
        // trackball.
        EXPECT_EQ(e.control, std::wcscmp(e.short_name, L"irrmaze") == 0 ? 8 : 2);
    }
    EXPECT_EQ(block_clones, 6);
}

TEST_F(Catalogue, StatusCountsOverTheGames) {
    int counts[3] = {};
    for (int i = 0; i < CATALOGUE_GAMES; ++i) {
        // Fatal, because the status is used as an index into the three counters.
        ASSERT_LE(catalogue[i].status, 2) << i;
        ++counts[catalogue[i].status];
    }
    // The three counts cover every game: 1722 + 221 + 105 = 2048.
    EXPECT_EQ(counts[0], 1722);
    EXPECT_EQ(counts[1], 221);
    EXPECT_EQ(counts[2], 105);
}

// Every named CPU and control type is used except CPUs 21 and 22 and control 3.
TEST_F(Catalogue, CpuAndControlIndicesNameUsedTableRows) {
    bool cpu_used[CATALOGUE_CPU_NAMES] = {}, control_used[CATALOGUE_CONTROL_NAMES] = {};
    for (int i = 0; i < CATALOGUE_SIZE; ++i) {
        // Fatal, because both values index the arrays below and the name tables.
        ASSERT_LT(catalogue[i].cpu, CATALOGUE_CPU_NAMES) << i;
        ASSERT_LT(catalogue[i].control, CATALOGUE_CONTROL_NAMES) << i;
        cpu_used[catalogue[i].cpu] = true;
        control_used[catalogue[i].control] = true;
    }
    for (int c = 0; c < CATALOGUE_CPU_NAMES; ++c) {
        ASSERT_NE(catalogue_cpu_names[c], nullptr) << c;
        // Works both ways: a used row that falls out of use fails, and so does an entry that
        // begins to use row 21 or 22.
        EXPECT_EQ(cpu_used[c], c != 21 && c != 22) << ascii(catalogue_cpu_names[c]);
    }
    for (int c = 0; c < CATALOGUE_CONTROL_NAMES; ++c) {
        ASSERT_NE(catalogue_control_names[c], nullptr) << c;
        EXPECT_EQ(control_used[c], c != 3) << ascii(catalogue_control_names[c]);
    }
    // The names the information pane shows for the rows above.
    EXPECT_EQ(ascii(catalogue_cpu_names[catalogue[1719].cpu]), "TMS34010");
    // Entry 1719 is smashtv, with CPU 23 and control 5.
    EXPECT_EQ(ascii(catalogue_control_names[catalogue[1719].control]), "D.joy.8 ways");
    EXPECT_EQ(ascii(catalogue_cpu_names[10]), "TMS9980A/TMS9981");
    EXPECT_EQ(ascii(catalogue_control_names[8]), "Trackball");
}

}  // namespace
