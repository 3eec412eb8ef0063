/*
 * Starts a host program in place of a handheld one. CreateProcessW has host_program find the file,
 * builds arguments and environment, and spawns it without waiting for its end; only the process id
 * is reported back, and the handles stay null.
 */
#include "handheld/process.h"

#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "handheld/device.h"
#include "handheld/files.h"

extern char **environ;

static bool runnable(const std::string &path) {
    struct stat st;
    // Folders can pass the execute test as well, so only regular files count.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The host program a handheld program's path names, empty when none.
static std::string host_program(const WCHAR *application) {
    std::string path = host_path(narrow(application).c_str());
    if (runnable(path)) return path;
    // Tried only when the full name is not runnable, and in any letter case: "Game.EXE" leads to
    // "Game".
    if (path.size() > 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0) {
        std::string bare = host_path(narrow(application).substr(0, narrow(application).size() - 4).c_str());
        if (runnable(bare)) return bare;
    }
    return {};
}

BOOL CreateProcessW(const WCHAR *application, WCHAR *command_line, void *, void *, BOOL, DWORD, void *,
                    const WCHAR *, STARTUPINFOW *, PROCESS_INFORMATION *process) {
    if (process) *process = PROCESS_INFORMATION{};
    if (!application) return FALSE;
    std::string program = host_program(application);
    if (program.empty()) return FALSE;
    std::string line = narrow(command_line);
    // These are pointers into `program` and `line`, which must stay unchanged until the spawn.
    std::vector<char *> argv = {program.data()};
    if (!line.empty()) argv.push_back(line.data());
    argv.push_back(nullptr);
    std::vector<char *> env;
    // An inherited HANDHELD_PARENT is dropped too, so that the one added below is the only one.
    for (char **e = environ; e && *e; e++)
        if (std::strncmp(*e, "HANDHELD_SCRIPT=", 16) != 0 && std::strncmp(*e, "HANDHELD_PARENT=", 16) != 0)
            env.push_back(*e);
    // Headless, nobody could close the new program once this one has ended: its end does.
    std::string parent = "HANDHELD_PARENT=" + std::to_string(::getpid());
    if (handheld_headless()) env.push_back(parent.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, 0 for success.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return FALSE;
    if (process) process->dwProcessId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) { return handle ? TRUE : FALSE; }
