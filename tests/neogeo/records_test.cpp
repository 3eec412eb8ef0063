// The game list, its parent chains and ROM lists, and the two machine setups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/driver.h"
#include "neogeo/neogeo.h"
#include "neogeo/neogeo_board.h"
#include "input/inptport.h"
#include "rom/romload.h"

namespace {

// Checks the built-in game records, machine setups and input templates against fixed expectations.
// games() gathers the null-terminated game_list and find() searches it by name, so most tests
// start from these two. regions_of() turns a flat ROM list into regions with their loads, and
// span_of() turns a load into a byte range and lane, which lets RomListsAreWellFormed look for
// overlaps. The clone and CRC tests walk the raw entries instead. The input test works on the
// global machine_state and has to put its bindings back.
std::vector<const GameEntry *> games() {
    std::vector<const GameEntry *> v;
    for (int i = 0; game_list[i]; i++) v.push_back(game_list[i]);
    return v;
}

// The match is exact, case included, and a name that is not listed gives null. The BIOS and root
// records are reached only through parent pointers. Several callers use the result at once, so
// names such as "nam1975" and "samsho4" must stay in the list.
const GameEntry *find(const char *name) {
    for (const GameEntry *g : games())
        if (!std::strcmp(g->short_name, name)) return g;
    return nullptr;
}

std::string lower(std::string s) {
    // The cast matters because std::tolower is undefined for a negative char other than EOF.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Load {
    std::string name;
    uint32_t offset, length, flags, crc;  // length: the file's bytes in this entry
};
// Both fields come from a header entry, which has neither name nor length: its offset holds the
// size and its crc the kind. {nullptr, 0x20000, 0, 0x9a} becomes size 0x20000, kind 0x9a.
struct Region {
    uint32_t size, kind;
    std::vector<Load> loads;
};

// Entries are told apart by which fields are zero: no name and no length opens a region, no name
// with a length continues the file before it, and a name starts a file. An entry with name, offset
// and length all zero ends the list, whatever its crc.
std::vector<Region> regions_of(const RomEntry *e) {
    std::vector<Region> out;
    for (; e->name || e->offset || e->length; e++) {
        if (!e->name && !e->length) {
            out.push_back({e->offset, e->crc, {}});
            continue;
        }
        // The ASSERT macros need a function returning void, so a bad list is reported with EXPECT
        // and then left by hand. Without the return, back() would run on an empty vector.
        EXPECT_FALSE(out.empty());
        if (out.empty()) return out;
        // The entry's length word also carries the load flags in its other bits: 0x60020000 splits
        // into length 0x20000 and flags 0x60000000.
        Load l{e->name ? e->name : "", e->offset, e->length & ROM_LENGTH_MASK, e->length & ~ROM_LENGTH_MASK, e->crc};
        if (!e->name) {  // a continuation keeps the file's flags
            EXPECT_FALSE(out.back().loads.empty());
            if (out.back().loads.empty()) return out;
            // The continuation takes the file's name so that its bytes count towards that file's
            // total and failures name it.
            l.name = out.back().loads.back().name;
            EXPECT_EQ(l.flags, out.back().loads.back().flags) << l.name;
            EXPECT_EQ(e->crc, 0u) << l.name;
        } else if (e->checksum_unknown) {
            // The CRC must agree with the marker: zero when the checksum is unknown, nonzero when
            // it is known.
            EXPECT_EQ(e->crc, 0u) << l.name;
        } else {
            EXPECT_NE(e->crc, 0u) << l.name;
        }
        out.back().loads.push_back(l);
    }
    return out;
}

// Bytes [first, end) of the region and the lane (-1 all, 0 even, 1 odd) written.
void span_of(const Load &l, uint32_t &first, uint32_t &end, int &lane) {
    if (l.flags & ROM_EVERY_OTHER_BYTE) {
        // Rounding down to even gives both files of a pair the same range, so that only the lane
        // separates them. Offset 0x400001 with length 0x200000 gives 0x400000 to 0x800000, lane 1.
        first = l.offset & ~1u;
        end = first + 2 * l.length;
        lane = static_cast<int>(l.offset & 1);
    } else {
        first = l.offset;
        end = l.offset + l.length;
        lane = -1;
    }
}

TEST(NeogeoGames, ListHas127UniqueGamesAndNeitherRecordOfTheChainEnds) {
    auto v = games();
    // ASSERT, because the fixed indices up to 126 below would run past a shorter list.
    ASSERT_EQ(v.size(), 127u);
    std::set<std::string> names;
    // insert() returns false in second for a repeated name; lowering the case first makes names
    // that differ only in case count as duplicates too.
    for (const GameEntry *g : v) EXPECT_TRUE(names.insert(lower(g->short_name)).second) << g->short_name;
    EXPECT_EQ(find("neogeo"), nullptr);
    EXPECT_STREQ(v[0]->short_name, "nam1975");
    EXPECT_STREQ(v[121]->short_name, "kof98");
    EXPECT_STREQ(v[126]->short_name, "flipshot");
    EXPECT_STREQ(v[121]->title, "The King of Fighters '98 - The Slugfest / King of Fighters '98 - dream match never ends");
}

TEST(NeogeoGames, ParentsEndAtTheBiosThenTheRoot) {
    const std::map<std::string, std::string> clones = {{"maglordh", "maglord"}, {"sengokh", "sengoku"},
                                                       {"burningh", "burningf"}, {"2020bbh", "2020bb"},
                                                       {"puzzldpr", "puzzledp"}, {"breakrev", "breakers"}};
    // nam1975 is not a clone, so its parent is the BIOS record itself, which cannot be found by
    // name.
    const GameEntry *bios = find("nam1975")->parent;
    ASSERT_NE(bios, nullptr);
    EXPECT_STREQ(bios->short_name, "neogeo");
    EXPECT_STREQ(bios->title, "Neo-Geo");
    EXPECT_EQ(bios->game_flags, uint32_t{GAME_NOT_A_GAME});
    EXPECT_EQ(bios->setup, &neogeo_normal_setup);
    EXPECT_EQ(bios->game_init, board_game_init);
    const GameEntry *root = bios->parent;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->short_name, "");
    EXPECT_STREQ(root->source_path, ".\\driver");
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->rom_list, nullptr);
    EXPECT_EQ(root->game_flags, uint32_t{GAME_NOT_A_GAME});
    for (const GameEntry *g : games()) {
        auto c = clones.find(g->short_name);
        ASSERT_NE(g->parent, nullptr);
        if (c != clones.end()) {
            // Pointers are compared, so the parent has to be the very record in the list and not a
            // copy with the same name.
            EXPECT_EQ(g->parent, find(c->second.c_str())) << g->short_name;
            EXPECT_EQ(g->parent->parent, bios);
        } else {
            EXPECT_EQ(g->parent, bios) << g->short_name;
        }
        EXPECT_STREQ(g->source_path, ".\\drivers\\neogeo");
        // Masking out the direct colour flag leaves zero only if a listed game has no other flag,
        // GAME_NOT_A_GAME included.
        EXPECT_EQ(g->game_flags & ~uint32_t{GAME_DIRECT_COLOUR}, 0u) << g->short_name;
    }
}

TEST(NeogeoGames, SetupsTemplatesAndInitFunctionsFollowTheGame) {
    const std::set<std::string> raster = {"ridhero", "sengoku2", "ssideki2", "spinmast", "karnovr", "zedblade",
                                          "galaxyfg", "ssideki3", "turfmast", "ssideki4", "mslug2", "neocup98"};
    const std::set<std::string> interleaved = {"ridhero", "kotm",     "lbowling", "eightman",
                                               "minasan", "fbfrenzy", "bakatono", "ncommand"};
    int direct = 0;
    for (const GameEntry *g : games()) {
        bool r = raster.count(g->short_name), i = interleaved.count(g->short_name);
        EXPECT_EQ(g->setup, r ? &neogeo_raster_setup : &neogeo_normal_setup) << g->short_name;
        EXPECT_EQ(g->game_init, i ? board_game_init_interleaved : board_game_init) << g->short_name;
        bool trackball = !std::strcmp(g->short_name, "irrmaze");
        EXPECT_EQ(g->input_template, trackball ? neogeo_trackball_inputs : neogeo_standard_inputs);
        direct += (g->game_flags & GAME_DIRECT_COLOUR) != 0;
    }
    // The loop only counts this flag, so a game that gains or loses it shows up here as a wrong
    // total, without its name.
    EXPECT_EQ(direct, 53);
    EXPECT_EQ(find("ridhero")->game_flags, uint32_t{GAME_DIRECT_COLOUR});
    EXPECT_EQ(find("lbowling")->game_flags, 0u);
}

// Regions in the board's order with their sizes; every load inside its region and
// no two loads over the same bytes, except the game's Z80 program over the board's.
TEST(NeogeoGames, RomListsAreWellFormed) {
    const std::set<std::string> with_v2 = {"nam1975", "bstars",  "tpgolf",   "mahretsu", "maglord", "maglordh",
                                           "ridhero", "alpham2", "ncombat",  "cyberlip", "superspy", "lbowling",
                                           "gpilots", "joyjoy",  "bjourney", "minasan",  "irrmaze"};
    for (const GameEntry *g : games()) {
        SCOPED_TRACE(g->short_name);
        auto regions = regions_of(g->rom_list);
        bool v2 = with_v2.count(g->short_name);
        // The kinds are compared by position, so the order counts. The optional 0x40000093 goes in
        // before 0x8a, which stays last; the regions.back() checks below rely on that.
        std::vector<uint32_t> kinds = {0x81, 0x89, 0x9a, 0x82, 0x40000092};
        if (v2) kinds.push_back(0x40000093);
        kinds.push_back(0x8a);
        // ASSERT keeps the indexing below within the list when a region is missing.
        ASSERT_EQ(regions.size(), kinds.size());
        for (size_t i = 0; i < kinds.size(); i++) EXPECT_EQ(regions[i].kind, kinds[i]);
        EXPECT_GE(regions[0].size, 0x100000u);
        EXPECT_LE(regions[0].size, 0x500000u);
        EXPECT_EQ(regions[1].size, 0x40000u);
        EXPECT_EQ(regions[2].size, 0x20000u);
        EXPECT_EQ(regions[3].size, 0x40000u);
        EXPECT_GE(regions.back().size, 0x100000u);
        EXPECT_LE(regions.back().size, 0x4000000u);
        std::map<std::string, uint32_t> file_length;
        for (const Region &r : regions) {
            // Sums the files' bytes rather than their spans, so two files of 0x80000 in opposite
            // lanes count as 0x100000.
            uint64_t covered = 0;
            for (size_t a = 0; a < r.loads.size(); a++) {
                uint32_t f, e;
                int lane;
                span_of(r.loads[a], f, e, lane);
                EXPECT_LE(e, r.size) << r.loads[a].name;
                EXPECT_GT(r.loads[a].length, 0u);
                covered += r.loads[a].length;
                // Adds up over all regions and continuations, so a file loaded twice would show
                // double its length.
                file_length[r.loads[a].name] += r.loads[a].length;
                for (size_t b = 0; b < a; b++) {
                    uint32_t f2, e2;
                    int lane2;
                    span_of(r.loads[b], f2, e2, lane2);
                    // Half-open ranges meet when each starts before the other ends. Two loads in
                    // opposite lanes may share a range without sharing a byte, while lane -1
                    // touches both lanes.
                    bool same_bytes = f < e2 && f2 < e && (lane < 0 || lane2 < 0 || lane == lane2);
                    // Only the earlier load may be the board's file. The same overlap with the
                    // game's program listed first fails.
                    bool z80_over_board = r.kind == 0x82 && r.loads[b].name == "ng-sm1.rom";
                    EXPECT_FALSE(same_bytes && !z80_over_board) << r.loads[a].name << " over " << r.loads[b].name;
                }
            }
            // With loads inside the region and none overlapping, a byte total equal to the size
            // means there are no gaps. Other kinds may leave parts unfilled.
            if (r.kind == 0x8a || (r.kind & 0x40000000)) {
                EXPECT_EQ(covered, r.size) << std::hex << r.kind;
            }
        }
        // The board's own files, as in the BIOS set.
        EXPECT_EQ(file_length["ng-sfix.rom"], 0x20000u);
        EXPECT_EQ(file_length["ng-sm1.rom"], 0x20000u);
        // strcmp gives nonzero for a different name, so irrmaze alone gets im_bios.rom.
        const char *bios_file = std::strcmp(g->short_name, "irrmaze") ? "neo-geo.rom" : "im_bios.rom";
        ASSERT_EQ(regions[2].loads.size(), 1u);
        EXPECT_EQ(regions[2].loads[0].name, bios_file);
        EXPECT_EQ(regions[2].loads[0].flags, 0x60000000u);
        for (const Region &r : regions)
            for (const Load &l : r.loads) {
                if (r.kind == 0x8a) {
                    // The two layouts are mirror images: with the interleaved init function the
                    // 0x8a files load straight and the 0x81 files go to alternate bytes; with the
                    // other, the 0x8a files alternate and the 0x81 files carry 0x60000000.
                    bool plain = g->game_init == board_game_init_interleaved;
                    EXPECT_EQ(l.flags, plain ? 0u : uint32_t{ROM_EVERY_OTHER_BYTE}) << l.name;
                } else if (r.kind == 0x81) {
                    bool halves = g->game_init == board_game_init_interleaved;
                    EXPECT_EQ(l.flags, halves ? uint32_t{ROM_EVERY_OTHER_BYTE} : 0x60000000u) << l.name;
                } else if (r.kind != 0x9a) {
                    EXPECT_EQ(l.flags, 0u) << l.name;
                }
            }
    }
}

// A clone names its parent's files where the sets agree, with the same entries.
TEST(NeogeoGames, ClonesShareTheirParentsFiles) {
    // Files that each clone has to itself. These must be absent from the parent's list, and any
    // other file the clone names must be there.
    const std::map<std::string, std::set<std::string>> own = {
        {"maglordh", {"maglh_p1.rom"}},
        {"sengokh", {"sngkh_p1.rom"}},
        {"burningh", {"burnh_p1.rom"}},
        {"2020bbh", {"2020h_p1.rom"}},
        {"puzzldpr", {"pdpnr_p1.rom", "pdpnr_s1.rom"}},
        {"breakrev",
         {"brev_p1.rom", "brev_s1.rom", "brev_m1.rom", "brev_v1.rom", "brev_v2.rom", "brev_c5.rom", "brev_c6.rom"}}};
    for (const auto &[clone, files] : own) {
        SCOPED_TRACE(clone);
        const GameEntry *g = find(clone.c_str());
        ASSERT_NE(g, nullptr);
        std::map<std::string, uint32_t> parent_crc;
        for (const RomEntry *e = g->parent->rom_list; e->name || e->offset || e->length; e++)
            if (e->name) parent_crc[e->name] = e->crc;
        for (const RomEntry *e = g->rom_list; e->name || e->offset || e->length; e++) {
            if (!e->name) continue;
            auto p = parent_crc.find(e->name);
            if (files.count(e->name)) {
                EXPECT_EQ(p, parent_crc.end()) << e->name;
            } else {
                // ASSERT, since p is dereferenced next and must not be the end iterator.
                ASSERT_NE(p, parent_crc.end()) << e->name;
                // Files with unknown checksums hold 0 in both lists and so compare equal. Offsets
                // and lengths are not compared here.
                EXPECT_EQ(p->second, e->crc) << e->name;
            }
        }
    }
}

TEST(NeogeoGames, BiosListAndKnownEntries) {
    const RomEntry *b = find("nam1975")->parent->rom_list;
    // Lengths are written with their flags still in them. The closing zero entry is compared as
    // well, so an extra region at the end of the list would fail.
    const RomEntry expected[] = {
        {nullptr, 0x20000, 0, 0x9a},          {"neo-geo.rom", 0, 0x60020000, 0x9036d879},
        {nullptr, 0x40000, 0, 0x82},          {"ng-sm1.rom", 0, 0x20000, 0x97cf998b},
        {nullptr, 0x40000, 0, 0x89},          {"ng-sfix.rom", 0x20000, 0x20000, 0x354029fc},
        {nullptr, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(expected); i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(b[i].name ? b[i].name : "", expected[i].name ? expected[i].name : "");
        EXPECT_EQ(b[i].offset, expected[i].offset);
        EXPECT_EQ(b[i].length, expected[i].length);
        EXPECT_EQ(b[i].crc, expected[i].crc);
    }
    // Only the BIOS files and nam1975's carry a CRC; every other file's checksum is not
    // known, and the fix and Z80 files may be as long as their slots.
    const std::set<std::string> bios_files = {"neo-geo.rom", "ng-sm1.rom", "ng-sfix.rom", "im_bios.rom"};
    for (const GameEntry *g : games()) {
        SCOPED_TRACE(g->short_name);
        bool known_set = !std::strcmp(g->short_name, "nam1975");
        uint32_t kind = 0;
        for (const RomEntry *e = g->rom_list; e->name || e->offset || e->length; e++) {
            // Remembers the kind of the region being walked, because the file entries that follow
            // do not carry it.
            if (!e->name && !e->length) kind = e->crc;
            if (!e->name) continue;
            bool known = known_set || bios_files.count(e->name);
            EXPECT_EQ(e->checksum_unknown, !known) << e->name;
            if (known) continue;
            if (kind == REGION_GFX1) {
                // The whole length word is compared, so this also demands that no flag bits are
                // set.
                EXPECT_EQ(e->length, 0x20000u) << e->name;
            } else if (kind == REGION_SOUND_CPU) {
                EXPECT_EQ(e->length, 0x40000u) << e->name;
            }
        }
    }
    // A file larger than its pair's part of the region goes on at its start.
    const RomEntry *s = find("samsho4")->rom_list;
    while (!s->name || std::strcmp(s->name, "sams4_c1.rom")) s++;
    // The first part fills the odd bytes from 0x400001 up to 0x800000. The nameless entry after it
    // carries on with the same file at offset 1, the odd lane at the region's start.
    EXPECT_EQ(s[0].offset, 0x400001u);
    EXPECT_EQ(s[0].length, 0x80200000u);
    EXPECT_EQ(s[1].name, nullptr);
    EXPECT_EQ(s[1].offset, 1u);
}

TEST(NeogeoSetups, TheTwoSetupsDifferOnlyInTheRasterFields) {
    for (const MachineSetup *s : {&neogeo_normal_setup, &neogeo_raster_setup}) {
        EXPECT_EQ(s->cpus[0].cpu_kind, uint32_t{CPU_M68000});
        EXPECT_EQ(s->cpus[0].clock_hz, 12000000);
        EXPECT_EQ(s->cpus[1].cpu_kind, 0xc001u);
        EXPECT_EQ(s->cpus[1].clock_hz, 6000000);
        // The second CPU gets no interrupt from the frame timing.
        EXPECT_EQ(s->cpus[1].frame_irq_source, generate_no_interrupt);
        EXPECT_EQ(s->cpus[1].frame_irqs_per_frame, 0);
        EXPECT_EQ(s->cpus[2].cpu_kind, 0u);
        EXPECT_EQ(s->frame_rate, 60.0f);
        EXPECT_EQ(s->vblank_time_us, 0);
        EXPECT_EQ(s->sync_points_per_frame, 1);
        EXPECT_EQ(s->bitmap_width, 320);
        EXPECT_EQ(s->bitmap_height, 256);
        // The bounds are inclusive: 8 to 311 is 304 pixels and 16 to 239 is 224 lines, inside the
        // 320 by 256 bitmap.
        EXPECT_EQ(s->visible_rect.min_x, 8);
        EXPECT_EQ(s->visible_rect.max_x, 311);
        EXPECT_EQ(s->visible_rect.min_y, 16);
        EXPECT_EQ(s->visible_rect.max_y, 239);
        EXPECT_EQ(s->colour_count, 4096);
        EXPECT_EQ(s->video_flags, uint32_t{VIDEO_DYNAMIC_PALETTE});
        EXPECT_EQ(s->sound_flags, 1);
        EXPECT_EQ(s->sound_chips[0].chip_type, 1);
        EXPECT_EQ(s->sound_chips[0].chip_config, &neogeo_ym2610_setup);
        EXPECT_EQ(s->sound_chips[1].chip_type, 0);
        EXPECT_EQ(s->tile_decode_list[1].start_offset, 0x20000u);
        EXPECT_EQ(s->tile_decode_list[3].region_kind, TILE_LIST_END);
    }
    EXPECT_EQ(neogeo_normal_setup.cpus[0].frame_irq_source, board_frame_interrupt);
    EXPECT_EQ(neogeo_normal_setup.cpus[0].frame_irqs_per_frame, 1);
    EXPECT_EQ(neogeo_raster_setup.cpus[0].frame_irq_source, board_line_interrupt);
    EXPECT_EQ(neogeo_raster_setup.cpus[0].frame_irqs_per_frame, 261);
    EXPECT_EQ(neogeo_raster_setup.draw_frame, board_raster_frame_finish);
    EXPECT_EQ(neogeo_normal_setup.draw_frame, board_draw_frame);
    EXPECT_EQ(neogeo_ym2610_setup.clock_hz, 8000000);
}

}  // namespace

namespace {

// Adds one for each IPT_PORT entry. The template must end with IPT_END, as nothing else stops the
// loop.
int port_count(const InputField *t) {
    int n = 0;
    for (; t->kind != IPT_END; t++) n += t->kind == IPT_PORT;
    return n;
}

// With nothing held, each port reads its idle bits: switches at their defaults,
// buttons 5 to 8 clear, coin bits 3-7 without a field.
TEST(NeogeoInputs, StandardTemplateIdlesAsTheBoardExpects) {
    EXPECT_EQ(port_count(neogeo_standard_inputs), 8);
    EXPECT_EQ(port_count(neogeo_trackball_inputs), 8);
    InputFieldBinding *b = build_input_bindings(neogeo_standard_inputs);
    ASSERT_NE(b, nullptr);
    // recompute_port_values() takes no argument, so the new bindings have to be installed in the
    // global state. The old pointer goes back before the free, or the global would point at
    // released memory.
    InputFieldBinding *saved = machine_state.input_fields;
    machine_state.input_fields = b;
    recompute_port_values();
    // A set bit is an input that rests high. Port 4's 0x07 has only bits 0 to 2 set, port 5's 0x06
    // bits 1 and 2, and port 6's 0x80 bit 7.
    const uint16_t idle[8] = {0xff, 0xff, 0xff, 0xff, 0x07, 0x06, 0x80, 0x00};
    for (int p = 0; p < 8; p++) EXPECT_EQ(input_port_state.value[p], idle[p]) << p;
    machine_state.input_fields = saved;
    std::free(b);
    // The trackball bindings are only built and freed, never installed, so their idle values are
    // not checked.
    InputFieldBinding *t = build_input_bindings(neogeo_trackball_inputs);
    ASSERT_NE(t, nullptr);
    std::free(t);
}

}  // namespace
