// A program folder a user makes has none of the folders the program saves to: the real
// emulator on the synthetic set makes each save's folder, and says in its log when one
// cannot be made, so no save is lost without a word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/synthetic_run.h"

namespace {

const char *const save_folders[] = {"nvram", "memcard", "config", "hi", "screenshots"};

// A folder that has the program and its ROM sets only.
void remove_save_folders(SyntheticFolder &folder) {
    for (const char *name : save_folders) folder.remove(name);
}

// A line "Cannot write <program folder>\<file>" in the log.
bool logged_cannot_write(const std::string &log, const std::string &file) {
    const std::string head = "Cannot write ", tail = "\\" + file + "\n";
    for (size_t at = 0; (at = log.find(head, at)) != std::string::npos; at += head.size()) {
        const size_t end = log.find('\n', at);
        if (end != std::string::npos && end + 1 >= tail.size() &&
            log.compare(end + 1 - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

SyntheticRunOptions closing_at(int ms, const std::string &before = "") {
    SyntheticRunOptions o;
    o.script = before + std::to_string(ms) + " close\n";
    return o;
}

TEST(SaveFolders, ARunInABareFolderKeepsItsNvramCardAndInputSettings) {
    SyntheticFolder folder;
    remove_save_folders(folder);
    SyntheticRun first = folder.run(closing_at(500));
    ASSERT_FALSE(first.timed_out) << first.stderr_text;
    EXPECT_EQ(first.exit_code, 1);
    EXPECT_EQ(first.log.find("Cannot write"), std::string::npos) << first.log;
    for (const char *file : {"nvram/joyjoy.nv", "memcard/MEMCARD.000", "config/joyjoy.cfg", "config/default.cfg"})
        EXPECT_EQ(first.written.count(file), 1u) << file;
    EXPECT_EQ(first.written["config/joyjoy.cfg"].substr(0, 7), "ZOLTCFG");
    EXPECT_EQ(synthetic_result_word(first.written["nvram/joyjoy.nv"], SR_BOOTS), 1);
    EXPECT_EQ(first.written["memcard/MEMCARD.000"], std::string(2048, '\0'));

    // The second run starts from the backup RAM the first left.
    SyntheticRun second = folder.run(closing_at(500));
    ASSERT_FALSE(second.timed_out) << second.stderr_text;
    EXPECT_EQ(synthetic_result_word(second.written["nvram/joyjoy.nv"], SR_BOOTS), 2);
}

// The snapshot key needs settings of its own, so config/ is there; screenshots/ is not.
TEST(SaveFolders, ASnapshotMakesTheScreenshotsFolder) {
    SyntheticFolder folder;
    remove_save_folders(folder);
    folder.put("config/joyjoy.torvelcfg", "[Input]\nKeyFunctionCode25=123\n");
    const SyntheticRunOptions snapshot = closing_at(800, "400 keydown 123\n450 keyup 123\n");
    SyntheticRun first = folder.run(snapshot);
    ASSERT_FALSE(first.timed_out) << first.stderr_text;
    ASSERT_EQ(first.written.count("screenshots/joyjoy.png"), 1u) << first.log;
    EXPECT_EQ(first.written["screenshots/joyjoy.png"].substr(1, 3), "PNG");

    // The next run sees the first picture and names its own anew.
    SyntheticRun second = folder.run(snapshot);
    ASSERT_FALSE(second.timed_out) << second.stderr_text;
    EXPECT_EQ(second.written.count("screenshots/joyjoy.png"), 0u);
    EXPECT_EQ(second.written.count("screenshots/joyj0000.png"), 1u);
}

// A file where a save's folder belongs: the folder cannot be made, the run goes on, and
// the log names each save that was not written.
TEST(SaveFolders, ASaveWhoseFolderCannotBeMadeIsLogged) {
    const struct Row {
        const char *folder;
        std::vector<const char *> lost;
    } rows[] = {
        {"nvram", {"nvram\\joyjoy.nv"}},
        {"memcard", {"memcard\\MEMCARD.000"}},
        {"config", {"config\\default.cfg", "config\\joyjoy.cfg"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.folder);
        SyntheticFolder folder;
        remove_save_folders(folder);
        folder.put(r.folder, "a file, not a folder");
        SyntheticRun run = folder.run(closing_at(500));
        ASSERT_FALSE(run.timed_out) << run.stderr_text;
        EXPECT_EQ(run.exit_code, 1);
        for (const char *file : r.lost) EXPECT_TRUE(logged_cannot_write(run.log, file)) << file << "\n" << run.log;
        EXPECT_EQ(folder.read(r.folder), "a file, not a folder");
    }
}

size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) n++;
    return n;
}

// A file that cannot be written, a folder in its place or a read-only program folder, loses
// only itself: every other save is made, each lost file has its line in the log, and a log
// that cannot be written goes to stderr line for line.
TEST(SaveFolders, AFileThatCannotBeWrittenLosesOnlyItself) {
    const struct Row {
        const char *name;
        std::vector<const char *> folders;  // made where a file belongs
        bool read_only;
        std::vector<const char *> lost;  // "Cannot write" lines
        bool log_on_stderr, nvram_saved, card_saved;
    } rows[] = {
        {"nvram file a folder", {"nvram/joyjoy.nv"}, false, {"nvram\\joyjoy.nv"}, false, false, true},
        {"nvram and card files folders",
         {"nvram/joyjoy.nv", "memcard/MEMCARD.000"},
         false,
         {"nvram\\joyjoy.nv", "memcard\\MEMCARD.000"},
         false,
         false,
         false},
        {"log a folder", {"log.txt"}, false, {}, true, true, true},
        {"log and nvram file folders", {"log.txt", "nvram/joyjoy.nv"}, false, {"nvram\\joyjoy.nv"}, true, false, true},
        {"read-only program folder", {}, true, {}, true, true, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.read_only && ::geteuid() == 0) {
            std::printf("skipped \"%s\": a read-only folder does not stop root from writing\n", r.name);
            continue;
        }
        SyntheticFolder folder;
        for (const char *f : r.folders) std::filesystem::create_directories(folder.path() + "/" + f);
        SyntheticRunOptions o = closing_at(500);
        o.read_only = r.read_only;
        SyntheticRun run = folder.run(o);
        ASSERT_FALSE(run.timed_out) << run.stderr_text;
        EXPECT_EQ(run.exit_code, 1);
        const std::string &log = r.log_on_stderr ? run.stderr_text : run.log;
        EXPECT_EQ(count_of(log, " * Puzzled / Joy Joy Kid *\r\n"), 1u) << log;
        EXPECT_EQ(count_of(log, "WARNING: the game might not run correctly.\n"), 1u) << log;
        if (!r.log_on_stderr) {
            EXPECT_EQ(run.stderr_text.find("Joy Joy"), std::string::npos) << run.stderr_text;
        }
        EXPECT_EQ(count_of(log, "Cannot write "), r.lost.size()) << log;
        for (const char *file : r.lost) EXPECT_TRUE(logged_cannot_write(log, file)) << file << "\n" << log;
        EXPECT_EQ(run.written.count("nvram/joyjoy.nv"), r.nvram_saved ? 1u : 0u);
        EXPECT_EQ(run.written.count("config/joyjoy.cfg"), 1u);
        EXPECT_EQ(run.written.count("memcard/MEMCARD.000"), r.card_saved ? 1u : 0u);
        if (r.card_saved) {
            EXPECT_EQ(run.written["memcard/MEMCARD.000"], std::string(2048, '\0'));
        }
    }
}

}  // namespace
