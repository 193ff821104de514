// Standard streams of a Windows program without a console of its own (a GUI program): it
// shows no console window when started from Explorer or a shortcut, and writes to the
// console of the program that started it (cmd, PowerShell) when there is one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <io.h>
#include <windows.h>

#include "platform/process_setup.h"

namespace platform {
namespace {

const char* exit_message = nullptr;

// Whether a standard handle leads somewhere: a console, a file or a pipe.
bool leads_somewhere(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void end_now() {
    if (exit_message != nullptr) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), exit_message,
                  static_cast<DWORD>(std::strlen(exit_message)), &written, nullptr);
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void ensure_standard_streams() {
    // A stream redirected to a file or a pipe (glimmertap.exe > clicks.txt) came with a
    // handle of its own; the others go to the console of the program that started this
    // one, where it has one.
    const bool output = leads_somewhere(STD_OUTPUT_HANDLE);
    const bool error = leads_somewhere(STD_ERROR_HANDLE);
    if ((output && error) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;
    }
    if (!output && std::freopen("CONOUT$", "w", stdout) != nullptr) {
        SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
    }
    if (!error && std::freopen("CONOUT$", "w", stderr) != nullptr) {
        SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
    }
}

void end_at_once_on_exit(const char* message) {
    exit_message = message;
    // Handlers run in the reverse order of registration: this one runs first.
    std::atexit(end_now);
}

}  // namespace platform
