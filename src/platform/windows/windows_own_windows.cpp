/*
 * Decides whether the window at a grid point is the program's own by finding the process behind it
 * and, if that is another process, comparing program file names. This program's path is read once,
 * at construction, while the window and its process are looked up at each call. A process that
 * cannot be asked yields an empty path, which never matches.
 */
#include "platform/windows/windows_own_windows.h"

#include <windows.h>

#include "platform/windows/virtual_screen.h"

namespace platform {
namespace {

std::wstring_view file_name(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// The program file of another process, or nothing when it cannot be asked.
std::wstring program_of(DWORD process_id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    // The buffer doubles from 260 characters while it is too small, up to 33280; after that, or on
    // another error, size becomes 0 and the result is empty. On success size holds the length
    // without the terminating zero.
    while (QueryFullProcessImageNameW(process, 0, path.data(), &size) == 0) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() > 32768) {
            size = 0;
            break;
        }
        path.resize(path.size() * 2);
        size = static_cast<DWORD>(path.size());
    }
    CloseHandle(process);
    path.resize(size);
    return path;
}

}  // namespace

std::wstring own_program_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // length is a whole path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool same_program_name(std::wstring_view image, std::wstring_view other) {
    const std::wstring_view a = file_name(image);
    const std::wstring_view b = file_name(other);
    return !a.empty() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

WindowsOwnWindows::WindowsOwnWindows() : own_image_(own_program_path()) {}

bool WindowsOwnWindows::shows_own_window_at(scan::ScreenPoint point) {
    const scan::ScreenPoint at = virtual_screen().to_windows(point);
    const HWND shown = WindowFromPoint(POINT{at.x, at.y});
    if (shown == nullptr) {
        return false;
    }
    DWORD process_id = 0;
    // WindowFromPoint may give a child window, such as a button; the process asked about is that
    // of the top-level window holding it.
    GetWindowThreadProcessId(GetAncestor(shown, GA_ROOT), &process_id);
    return process_id == GetCurrentProcessId() ||
           same_program_name(program_of(process_id), own_image_);
}

}  // namespace platform
