// The zip reader: finding members, stored and deflated data, the end-record search,
// the archive cache, and archives whose records point where they must not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "framework/rom/fixtures.h"
#include "rom/unzip.h"

namespace {

// The seed is fixed by the caller, so the bytes are the same on each run. Random bytes hardly
// compress, so a member deflated from them stays about as long as its source.
Bytes noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t &x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// put writes an archive and returns its path, and load reads one member of it. The cache belongs
// to the whole program and goes by path, so it must be emptied before a path gets new contents,
// unless the test wants the old directory.
class ZipReader : public ::testing::Test {
protected:
    TempFolder folder;
    // This runs before folder is destroyed, so the archives are let go first, and the next test
    // starts with an empty cache.
    void TearDown() override { close_zip_cache(); }
    std::string put(const std::string &name, const Bytes &bytes) {
        write_file(folder.path() + name, bytes);
        return folder.path() + name;
    }
    // The member's contents, or nullopt-like "-1" marker through the result.
    int load(const std::string &path, const char *name, Bytes *out = nullptr) {
        void *buffer = nullptr;
        uint32_t size = 0;
        int result = load_zipped_file(path.c_str(), name, &buffer, &size);
        // out is written only on success; after a failure it keeps what the caller had in it.
        if (result == 0 && out) out->assign(static_cast<uint8_t *>(buffer), static_cast<uint8_t *>(buffer) + size);
        // The loader hands over ownership of the buffer, so it is freed here, also when the
        // contents were not asked for. It starts as null, which free accepts.
        std::free(buffer);
        return result;
    }
};

// Names match without their folder and in either case, so abc.rom finds dir/ABC.ROM, while asking
// with the folder fails. The CRC-32 of abc is 352441c2; as text it matches in lower case only.
TEST_F(ZipReader, FindsMembersByNameOrCrcText) {
    Bytes big = noise(70000, 1);  // deflated into several input chunks
    Bytes text(50000, 'x');       // compresses far below its size
    std::string zip = put("set.zip", make_zip({{"dir/ABC.ROM", bytes_of("abc")},
                                               {"b.bin", bytes_of("bee bee bee"), true},
                                               {"sub/dir/big.bin", big, true},
                                               {"text.bin", text, true},
                                               {"empty.bin", {}},
                                               {"empty.z", {}, true},
                                               {"dir/", {}}})
                                          .bytes);
    struct Row {
        const char *ask;
        int result;
        Bytes data;
    } rows[] = {
        {"abc.rom", 0, bytes_of("abc")}, {"ABC.ROM", 0, bytes_of("abc")}, {"352441c2", 0, bytes_of("abc")},
        {"352441C2", -1, {}},            {"dir", -1, {}},                 {"dir/ABC.ROM", -1, {}},
        {"missing", -1, {}},             {"abc.ro", -1, {}},              {"b.bin", 0, bytes_of("bee bee bee")},
        {"BIG.BIN", 0, big},             {"text.bin", 0, text},           {"empty.bin", 0, {}},
        {"empty.z", 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ask);
        Bytes got;
        ASSERT_EQ(load(zip, r.ask, &got), r.result);
        if (r.result == 0) {
            EXPECT_EQ(got, r.data);
        }
    }
}

// The end record takes 22 bytes and the comment follows it, so the record starts 22 + comment
// bytes before the end of the file. 65535 is the most its 16-bit length field can state, which
// puts the record 65557 bytes back.
TEST_F(ZipReader, FindsTheEndRecordBehindALongComment) {
    for (size_t comment : {0, 1001, 2000, 5000, 65535}) {
        SCOPED_TRACE(comment);
        std::string zip = put("c" + std::to_string(comment) + ".zip",
                              make_zip({{"a.rom", bytes_of("data")}}, std::string(comment, 'c')).bytes);
        Bytes got;
        ASSERT_EQ(load(zip, "a.rom", &got), 0);
        EXPECT_EQ(got, bytes_of("data"));
        close_zip_cache();
    }
}

TEST_F(ZipReader, KeepsTheTwoArchivesUsedLast) {
    std::string a = put("a.zip", make_zip({{"a.rom", bytes_of("A")}}).bytes);
    std::string b = put("b.zip", make_zip({{"b.rom", bytes_of("B")}}).bytes);
    std::string c = put("c.zip", make_zip({{"c.rom", bytes_of("C")}}).bytes);
    // Lists the cached paths from the slot used last to the older one, with - for an empty slot.
    auto cached = [] {
        std::vector<std::string> paths;
        for (ZipArchive *z : zip_cache.slot) paths.push_back(z ? z->path : "-");
        return paths;
    };
    ASSERT_EQ(load(a, "a.rom"), 0);
    ZipArchive *first = zip_cache.slot[0];
    EXPECT_EQ(first->file, nullptr);  // closed between member reads
    ASSERT_EQ(load(b, "b.rom"), 0);
    EXPECT_EQ(cached(), (std::vector<std::string>{b, a}));
    ASSERT_EQ(load(a, "a.rom"), 0);
    EXPECT_EQ(cached(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(zip_cache.slot[0], first);  // not opened again
    // The order was a, b, so b is the one used longest ago and makes room for c.
    ASSERT_EQ(load(c, "c.rom"), 0);
    EXPECT_EQ(cached(), (std::vector<std::string>{c, a}));
    // A member that is not there leaves the archive cached; one that cannot be read does not.
    EXPECT_EQ(load(a, "none.rom"), -1);
    // The failed search still counts as a use: a moves back to the front.
    EXPECT_EQ(cached(), (std::vector<std::string>{a, c}));
    put("a.zip", Bytes(4, 0));  // the cached directory now points past the file
    EXPECT_EQ(load(a, "a.rom"), -1);
    // a is dropped from slot 0 and c stays in slot 1: the slots do not close up.
    EXPECT_EQ(cached(), (std::vector<std::string>{"-", c}));
}

// Each row damages one field of a good archive; none may read past a buffer. Some rows
// ("name beyond the directory", "comment longer than the file", "directory shorter than an
// entry" ...) give the same result whether or not the reader checks the field, so only an
// out-of-bounds read gives their fault away: the ASan build of `make test` catches that,
// the plain build does not.
TEST_F(ZipReader, RefusesDamagedArchives) {
    Bytes deflated_source = noise(3000, 2);
    // s.rom comes first, so its local header starts at offset 0 and the row that patches offset 26
    // hits its name length. Its directory entry also comes before that of d.rom, so an oversized
    // extra field there hides d.rom.
    std::vector<ZipMember> members = {{"s.rom", bytes_of("stored data")}, {"d.rom", deflated_source, true}};
    const ZipImage good = make_zip(members, "comment");
    // The rows patch fields relative to these offsets. An entry's fixed part is 46 bytes, so a
    // directory of 45 cannot hold one, and a file of 21 bytes is one short of an end record. The
    // tail row keeps 18 + 7 = 25 bytes, long enough but without the signature.
    const uint32_t s_entry = good.directory_entry_offsets[0], d_entry = good.directory_entry_offsets[1];
    const uint32_t end = good.end_offset;
    struct Row {
        const char *name;
        const char *member;
        int result;
        std::function<void(Bytes &)> damage;
    } rows[] = {
        {"intact stored", "s.rom", 0, [](Bytes &) {}},
        {"intact deflated", "d.rom", 0, [](Bytes &) {}},
        {"stored sizes differ", "s.rom", -1, [&](Bytes &b) { put32(b, s_entry + 24, 5); }},
        {"unknown method", "s.rom", -1, [&](Bytes &b) { put16(b, s_entry + 10, 12); }},
        {"deflate needs a later version", "d.rom", -1, [&](Bytes &b) { b[d_entry + 6] = 45; }},
        {"deflate from another host", "d.rom", -1, [&](Bytes &b) { b[d_entry + 7] = 3; }},
        {"deflate on another disk", "d.rom", -1, [&](Bytes &b) { put16(b, d_entry + 34, 1); }},
        {"deflated stream cut short", "d.rom", -1,
         [&](Bytes &b) { put32(b, d_entry + 20, 100); }},
        {"deflated output shorter than claimed", "d.rom", -1, [&](Bytes &b) { put32(b, d_entry + 24, 3001); }},
        {"deflated output longer than claimed", "d.rom", -1, [&](Bytes &b) { put32(b, d_entry + 24, 2999); }},
        {"deflated size beyond any stream", "d.rom", -1, [&](Bytes &b) { put32(b, d_entry + 24, 0xffffffff); }},
        {"compressed size beyond the file", "s.rom", -1,
         [&](Bytes &b) { put32(b, s_entry + 20, 0x7fffffff), put32(b, s_entry + 24, 0x7fffffff); }},
        {"local header beyond the file", "s.rom", -1, [&](Bytes &b) { put32(b, s_entry + 42, 0xfffffff0); }},
        {"local name pushes data out", "s.rom", -1, [&](Bytes &b) { put16(b, 26, 0xffff); }},
        {"name beyond the directory", "d.rom", -1, [&](Bytes &b) { put16(b, d_entry + 28, 0xffff); }},
        {"extra field skips the rest", "d.rom", -1, [&](Bytes &b) { put16(b, s_entry + 30, 0xffff); }},
        {"directory beyond the file", "s.rom", -1, [&](Bytes &b) { put32(b, end + 16, 0xfffffff0); }},
        {"directory size beyond the file", "s.rom", -1, [&](Bytes &b) { put32(b, end + 12, 0xffffff00); }},
        {"directory shorter than an entry", "s.rom", -1, [&](Bytes &b) { put32(b, end + 12, 45); }},
        {"entry counts differ", "s.rom", -1, [&](Bytes &b) { put16(b, end + 8, 1); }},
        {"no entries", "s.rom", -1, [&](Bytes &b) { put16(b, end + 8, 0), put16(b, end + 10, 0); }},
        {"directory on another disk", "s.rom", -1, [&](Bytes &b) { put16(b, end + 6, 1); }},
        {"comment longer than the file", "s.rom", 0, [&](Bytes &b) { put16(b, end + 20, 0xffff); }},
        {"no end record", "s.rom", -1, [&](Bytes &b) { b[end] = 0; }},
        {"shorter than an end record", "s.rom", -1, [](Bytes &b) { b.resize(21); }},
        {"only an end record's tail", "s.rom", -1, [&](Bytes &b) { b.erase(b.begin(), b.begin() + end + 4); }},
        {"empty file", "s.rom", -1, [](Bytes &b) { b.clear(); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Bytes bytes = good.bytes;
        r.damage(bytes);
        std::string zip = put("damaged.zip", bytes);
        EXPECT_EQ(load(zip, r.member), r.result);
        // The rows reuse one path; a directory left in the cache would answer for the next row's
        // file.
        close_zip_cache();
    }
    EXPECT_EQ(load(folder.path() + "absent.zip", "s.rom"), -1);
}

TEST_F(ZipReader, RefusesADeflatedMemberWithInputLeftOver) {
    // A whole stream followed by more input than one read takes.
    Bytes data = bytes_of("short stream");
    Bytes stream = raw_deflate(data);
    Bytes padded = stream;
    padded.resize(stream.size() + 20000, 0x55);
    for (const Bytes *s : {&stream, &padded}) {
        // make_zip stores the ready-made stream as it is; the two patches then declare method 8,
        // deflate, and the unpacked size, 12 bytes here. The compressed size still covers the
        // padding.
        ZipImage z = make_zip({{"d.rom", *s}});
        put16(z.bytes, z.directory_entry_offsets[0] + 10, 8);
        put32(z.bytes, z.directory_entry_offsets[0] + 24, static_cast<uint32_t>(data.size()));
        std::string zip = put("left.zip", z.bytes);
        // The unpadded stream must load, which shows that the patched records are good and that
        // only the 20000 extra bytes cause the refusal.
        EXPECT_EQ(load(zip, "d.rom"), s == &stream ? 0 : -1);
        close_zip_cache();
    }
}

}  // namespace
