// Runs the real `dravenlok` on the synthetic Neo-Geo ROM set, headless, as a user's
// run: a temporary program folder holds a copy of the program (the program folder is
// the folder the binary really sits in), its "roms" folder with the BIOS set "neogeo"
// and the game set "joyjoy" (as folders or as zip archives), the empty folders the
// program writes to ("nvram", "memcard", "config", "hi", "screenshots") and whatever
// files the test puts there first. A run hands back the exit code, stderr, "log.txt"
// and every file the run made or changed (the program and "roms" are not followed).
//
// The set is built from tests/fixtures/neogeo (target neogeo_synthetic_set, under
// build/synthetic/); link `synthetic_run` and the test depends on the set and the
// program. Use:
//
//     SyntheticFolder folder;                        // or SyntheticFolder(SetForm::Zip)
//     folder.put("nvram/joyjoy.nv", bytes);          // optional files before a run
//     SyntheticRunOptions options;
//     options.script = "500 keydown 0xc3\n600 keyup 0xc3\n";
//     options.env = {{"HANDHELD_CLOCK", "2028-02-29 23:59:07"}};
//     SyntheticRun run = folder.run(options);
//     std::string nv = run.written["nvram/joyjoy.nv"];
//     EXPECT_EQ(synthetic_result_long(nv, SR_FRAMES), ...);
//     SyntheticRun again = folder.run(options);      // a second run in the same folder
//
// The cartridge copies its results record (tests/fixtures/neogeo/board.inc) to backup
// RAM every frame, so the run's NVRAM file holds it: the SR_* offsets below, read
// with synthetic_result_*. A key press scripted for the device's button C (vk 0xc3)
// is player 1's button A, which the cartridge's key table (cart_keys.s) acts on; its
// Start (vk 0x0d) is start 1.
//
// SYNTHETIC_KEEP=1 in the test's environment keeps the temporary folders.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class SetForm { Folder, Zip };

constexpr int NOTICE_MS = 200;

struct SyntheticRunOptions {
    std::string game = "joyjoy";  // the command line
    std::string script;           // HANDHELD_SCRIPT's lines, "<ms> <event> ..."
    // The screens before the game answered as a user answers them, with the d-pad of the
    // turned screen: down and up (UI Left, UI Right) accept the legal notice, left leaves the
    // game information screen. The script's own events then come NOTICE_MS later than
    // written, about when the game starts.
    bool answer_notices = true;
    std::vector<std::pair<std::string, std::string>> env;  // more of the environment
    int seconds = 60;  // then the run is sent SIGTERM, and SIGKILL 5 seconds later
    std::string program;  // another program to run in the folder (its copy is made there); "" is dravenlok
    bool read_only = false;  // the program folder itself (not its folders) read-only during the run
};

struct SyntheticRun {
    int exit_code = -1;      // the program's, or 128 + the signal that ended it
    bool timed_out = false;  // ended by the time limit
    std::string stderr_text;
    std::string log;         // "log.txt"
    std::map<std::string, std::string> written;  // files made or changed, by relative path with '/'
};

class SyntheticFolder {
public:
    explicit SyntheticFolder(SetForm form = SetForm::Folder);
    ~SyntheticFolder();
    SyntheticFolder(const SyntheticFolder &) = delete;
    SyntheticFolder &operator=(const SyntheticFolder &) = delete;

    const std::string &path() const { return root; }
    // Relative paths use '/'; folders are made as needed.
    void put(const std::string &relative, const std::string &bytes);
    bool exists(const std::string &relative) const;
    std::string read(const std::string &relative) const;  // "" when missing
    void remove(const std::string &relative);
    SyntheticRun run(const SyntheticRunOptions &options = {});

private:
    std::string root;
};

// The cartridge's results record, at offset 0x100 of the NVRAM file.
constexpr uint32_t SYNTHETIC_RESULTS = 0x100;
enum SyntheticResult : uint32_t {
    SR_MAGIC = 0x00,            // long 'SYNT' once the game runs
    SR_FRAMES = 0x04,           // long: frame interrupts taken
    SR_BOOTS = 0x08,            // word: starts with this NVRAM, 1 on the first
    SR_SETTINGS = 0x0a,         // word: the BIOS settings word as the BIOS saw it
    SR_BIOS_STATUS = 0x0c,      // word: 1 normal start, 2 card manager, 0xbad0 a check left in, 0xdead start jump not patched
    SR_REPLY_PORT = 0x0e,       // word: 0x320000 as last read
    SR_SENT = 0x10,             // word: sound commands whose wait is over
    SR_ANSWERED = 0x12,         // word: ... with the expected reply
    SR_UNANSWERED = 0x14,       // word: ... without it
    SR_LAST_COMMAND = 0x16,     // byte command, byte its reply
    SR_CALENDAR_FIRST = 0x18,   // 6 bytes: seconds, minutes, hours, day (BCD), weekday | month << 4, year (BCD)
    SR_CALENDAR = 0x1e,         // 6 bytes: the latest read
    SR_PREVIOUS_FRAMES = 0x24,  // long: the previous run's SR_FRAMES
    SR_LOCK = 0x28,             // word: 1 when the backup RAM lock held and released
    SR_CARD = 0x2a,             // word: 0 no card, 1 a card signed, 2 a signed card found
    SR_CARD_COUNT = 0x2c,       // word: the card's own count
    SR_KEYS = 0x2e,             // word: key presses seen
    SR_FAILED_AT = 0x30,        // long: where a check left in the BIOS was called from
    SR_EXCEPTION = 0x34,        // word: vector of an unexpected exception
    SR_SOUND = 0x40,            // 0x40-0x7f for sound tests
    SR_VIDEO = 0x80,            // 0x80-0xbf for video tests
};
// Big-endian fields of the record in an NVRAM file's bytes; 0 past its end.
int synthetic_result_byte(const std::string &nvram, uint32_t offset);
int synthetic_result_word(const std::string &nvram, uint32_t offset);
uint32_t synthetic_result_long(const std::string &nvram, uint32_t offset);
