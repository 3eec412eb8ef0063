// Starting another program of the handheld: a program "name.exe" in a folder of the
// handheld is the host program "name" in that folder (or one named "name.exe"). The
// new process runs on its own; the command line is its whole argument. The headless
// script (HANDHELD_SCRIPT) belongs to the program it was given to and is not passed on.
// Headless, the new process is told who started it (HANDHELD_PARENT): once this process
// has ended, the shell closes that one (device.h).
#pragma once
#include "handheld/wintypes.h"

struct STARTUPINFOW {
    DWORD cb;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// FALSE when the program is not there or cannot start.
BOOL CreateProcessW(const WCHAR *application, WCHAR *command_line, void *process_attributes,
                    void *thread_attributes, BOOL inherit_handles, DWORD creation_flags, void *environment,
                    const WCHAR *current_directory, STARTUPINFOW *startup, PROCESS_INFORMATION *process);
BOOL CloseHandle(HANDLE handle);
