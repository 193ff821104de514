/*
 * Sends each line by where its stream leads: a console gets UTF-16 straight from WriteConsoleW,
 * anything else gets UTF-8 bytes through the C stream. Both public calls go through write(), whose
 * mutex keeps the lines of threads sharing one object from mixing.
 */
#include "platform/windows/windows_console.h"

#include <string>

#include <io.h>
#include <windows.h>

#include "platform/process_setup.h"

namespace platform {
namespace {

std::wstring to_utf16(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    // This first call only measures. The length is passed explicitly, so the size counts no
    // terminating zero.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

}  // namespace

void WindowsConsole::write(std::FILE* stream, std::string_view line) {
    const std::lock_guard lock(mutex_);
    const int fd = _fileno(stream);
    const auto handle = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;  // started without a console and without redirection: nowhere to write
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds for a console's handle only, which makes it the test for one.
    if (GetConsoleMode(handle, &mode) != 0) {
        const std::wstring text = to_utf16(line) + L"\n";
        DWORD written = 0;
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    if (std::ferror(stream) != 0) {
        return;  // a reader that stopped reading: nothing more goes there
    }
    std::string whole(line);
    whole.push_back('\n');  // CR LF in the stream's text mode
    std::fwrite(whole.data(), 1, whole.size(), stream);
    // Flushing lets a pipe's reader see the line now, and a failed write sets the error flag
    // tested above at the next line.
    std::fflush(stream);
}

void WindowsConsole::write_line(std::string_view line) {
    write(stdout, line);
}

void WindowsConsole::write_error(std::string_view line) {
    write(stderr, line);
}

std::shared_ptr<scan::Console> standard_console() {
    return std::make_shared<WindowsConsole>();
}

}  // namespace platform
