// The program folder and the headless run of tests/support/synthetic_run.h.
#include "support/synthetic_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

static std::string slurp(const fs::path &p) {
    std::error_code ignored;
    if (!fs::is_regular_file(p, ignored)) return {};  // e.g. a folder in a file's place
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

SyntheticFolder::SyntheticFolder(SetForm form) {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string; it then holds
    // the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "synthetic-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
    fs::path program = DRAVENLOK_PROGRAM;
    fs::copy_file(program, fs::path(root) / program.filename());
    fs::path sets = fs::path(NEOGEO_SYNTHETIC_DIR) / (form == SetForm::Zip ? "zip" : "folder") / "roms";
    fs::copy(sets, fs::path(root) / "roms", fs::copy_options::recursive);
    for (const char *folder : {"nvram", "memcard", "config", "hi", "screenshots"})
        fs::create_directory(fs::path(root) / folder);
}

SyntheticFolder::~SyntheticFolder() {
    const char *keep = std::getenv("SYNTHETIC_KEEP");
    std::error_code ignored;
    // An unset, empty or "0" SYNTHETIC_KEEP removes the folder. Errors go to ignored because a
    // destructor must not throw.
    if (!(keep && *keep && std::string(keep) != "0")) fs::remove_all(root, ignored);
}

void SyntheticFolder::put(const std::string &relative, const std::string &bytes) {
    fs::path p = fs::path(root) / relative;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a run can start.
    std::ofstream(p, std::ios::binary) << bytes;
}

bool SyntheticFolder::exists(const std::string &relative) const { return fs::exists(fs::path(root) / relative); }

std::string SyntheticFolder::read(const std::string &relative) const { return slurp(fs::path(root) / relative); }

void SyntheticFolder::remove(const std::string &relative) {
    std::error_code ignored;
    fs::remove(fs::path(root) / relative, ignored);
}

// What each file of the folder held, and when it was last written (the files are small).
struct FileState {
    // The write time is compared as well as the bytes, so a file rewritten with the same contents
    // can still count as written.
    std::string bytes;
    fs::file_time_type written;
    bool operator==(const FileState &) const = default;
};
// The program and the ROM sets are not followed: the program does not write them.
static std::map<std::string, FileState> contents_of(const std::string &root) {
    std::map<std::string, FileState> files;
    const std::string program = fs::path(DRAVENLOK_PROGRAM).filename().string();
    for (auto e = fs::recursive_directory_iterator(root); e != fs::recursive_directory_iterator(); ++e) {
        std::string name = fs::relative(e->path(), root).generic_string();
        // The "roms" folder is still visited as an entry, but the iterator does not go down into
        // it.
        if (e->is_directory() && name == "roms") e.disable_recursion_pending();
        if (e->is_regular_file() && name != program) files[name] = {slurp(e->path()), e->last_write_time()};
    }
    return files;
}

// The keys that take a run past the notices, then the test's events moved after them.
static std::string script_text(const SyntheticRunOptions &options) {
    if (!options.answer_notices) return options.script;
    // The last of these events is at 140 ms, before NOTICE_MS, so the test's events, moved by 200,
    // follow them.
    std::string out = "20 keydown 0x28\n40 keyup 0x28\n60 keydown 0x26\n80 keyup 0x26\n"
                      "120 keydown 0x25\n140 keyup 0x25\n";
    std::istringstream lines(options.script);
    for (std::string line; std::getline(lines, line);) {
        size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) digits++;
        // "500 keydown 0xc3" becomes "700 keydown 0xc3"; a line that does not start with a digit
        // passes unchanged.
        if (digits > 0) line = std::to_string(std::stol(line.substr(0, digits)) + NOTICE_MS) + line.substr(digits);
        out += line + "\n";
    }
    return out;
}

SyntheticRun SyntheticFolder::run(const SyntheticRunOptions &options) {
    fs::path script = fs::path(root) / "script.txt";
    std::ofstream(script) << script_text(options);
    fs::path errors = fs::path(root) / "stderr.txt";
    fs::path source = options.program.empty() ? fs::path(DRAVENLOK_PROGRAM) : fs::path(options.program);
    fs::path program = fs::path(root) / source.filename();
    if (!fs::exists(program)) fs::copy_file(source, program);
    // Taken after the script and any other program are in place, so that program's copy does not
    // show up as written by the run.
    std::map<std::string, FileState> before = contents_of(root);
    if (options.read_only) {
        std::ofstream{errors};  // made while it still can be
        // Without write permission on the folder no entry can be added or removed in it, but files
        // already there can still be opened for writing. That is why stderr.txt is made first.
        fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
        }
        // _exit ends the child without running the exit handlers or flushing the stream buffers it
        // inherited from the test.
        if (chdir(root.c_str()) != 0) _exit(126);
        setenv("HANDHELD_HEADLESS", "1", 1);
        setenv("HANDHELD_SCRIPT", script.c_str(), 1);
        // each run sees only its own windows, so parallel runs do not find each other
        setenv("HANDHELD_WINDOWS", root.c_str(), 1);
        // Set last and overwriting, so a test's own values win over the three above.
        for (const auto &[name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
        execl(program.c_str(), program.c_str(), options.game.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails; the run then reports exit code 127.
        _exit(127);
    }
    SyntheticRun result;
    // The folder is writable again for the checks and the clean-up.
    struct Writable {
        const std::string &root;
        bool on;
        // Being a destructor, this runs on every way out, the failed fork included. mkdtemp gives
        // the folder to its owner alone, so the owner's bit is the only write permission to
        // restore.
        ~Writable() {
            if (on) fs::permissions(root, fs::perms::owner_write, fs::perm_options::add);
        }
    } writable{root, options.read_only};
    // With no child to wait for, the result keeps its defaults, exit code -1 among them.
    if (pid < 0) return result;
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    bool terminated = false;
    for (;;) {
        // WNOHANG returns 0 while the program still runs, which lets the loop check the time limit
        // between polls.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // terminated keeps SIGTERM to a single sending and opens the way to SIGKILL.
        if (!terminated && elapsed > options.seconds) {
            result.timed_out = terminated = true;
            kill(pid, SIGTERM);
        } else if (terminated && elapsed > options.seconds + 5) {
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A run ended by SIGTERM (15) gives 143, and one ended by SIGKILL (9) gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.stderr_text = slurp(errors);
    result.log = slurp(fs::path(root) / "log.txt");
    for (const auto &[name, state] : contents_of(root)) {
        // These two are made by the run's own set-up, not by the program.
        if (name == "script.txt" || name == "stderr.txt") continue;
        auto was = before.find(name);
        // Only files present after the run are looked at, so one the program deleted is not
        // reported.
        if (was == before.end() || !(was->second == state)) result.written[name] = state.bytes;
    }
    return result;
}

int synthetic_result_byte(const std::string &nvram, uint32_t offset) {
    // SR_FRAMES, offset 4, is read from byte 0x104. A missing NVRAM file read as "" gives 0 for
    // every field.
    size_t at = SYNTHETIC_RESULTS + offset;
    return at < nvram.size() ? static_cast<uint8_t>(nvram[at]) : 0;
}

int synthetic_result_word(const std::string &nvram, uint32_t offset) {
    // Bytes 0x12 and 0x34 give 0x1234.
    return synthetic_result_byte(nvram, offset) << 8 | synthetic_result_byte(nvram, offset + 1);
}

uint32_t synthetic_result_long(const std::string &nvram, uint32_t offset) {
    // The high word is made unsigned before the shift, as 0x8000 or more shifted by 16 would not
    // fit an int.
    return static_cast<uint32_t>(synthetic_result_word(nvram, offset)) << 16 | synthetic_result_word(nvram, offset + 2);
}
