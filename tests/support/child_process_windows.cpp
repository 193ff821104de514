// ChildProcess on Windows (child_process.h): CreateProcessW with its standard output and
// error on pipes, read without blocking by asking the pipe what it holds. Lines lose the
// CR of a Windows program's CR LF.
#include <algorithm>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "child_process.h"

namespace testing_support {
namespace {

std::wstring wide(const std::string& utf8) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text never reaches it.
    if (utf8.empty()) {
        return {};
    }
    // Given no buffer, the call only returns the length needed in UTF-16 units. As the byte count
    // is passed rather than -1, no terminator is counted: the two bytes of "é" give 1.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// One argument as the C runtime of the started program splits its command line again.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument still gets its quotes, without which it would vanish from the command
    // line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known, because they are special
        // only before a quote. There each is doubled and one more escapes the quote itself: a\"b
        // holds one, so three are written and the result is "a\\\"b".
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// The environment block: this process's, with the changes.
std::wstring environment_block(const std::map<std::string, std::optional<std::string>>& changes) {
    std::map<std::wstring, std::wstring, std::less<>> variables;
    wchar_t* inherited = GetEnvironmentStringsW();
    // The block is a run of NUL-terminated entries closed by an empty one; the + 1 steps over each
    // terminator.
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        const std::size_t equals = text.find(L'=', 1);  // names like "=C:" begin with '='
        if (equals != std::wstring::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    FreeEnvironmentStringsW(inherited);
    // The old entry goes first in either case, so a change to "PATH" replaces an inherited "Path"
    // instead of standing beside it. A change without a value stops there, which unsets the
    // variable.
    for (const auto& [name, value] : changes) {
        // Windows compares the names without case.
        std::erase_if(variables, [&](const auto& variable) {
            return CompareStringOrdinal(variable.first.c_str(), -1, wide(name).c_str(), -1, TRUE) ==
                   CSTR_EQUAL;
        });
        if (value) {
            variables[wide(name)] = wide(*value);
        }
    }
    std::wstring block;
    for (const auto& [name, value] : variables) {
        block += name + L"=" + value;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::optional<std::string>>& environment) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    if (CreatePipe(&out_read, &out_write, &inheritable, 0) == 0 ||
        CreatePipe(&err_read, &err_write, &inheritable, 0) == 0) {
        throw std::runtime_error("CreatePipe failed");
    }
    // Both ends were created inheritable, and CreateProcessW is told to pass on such handles. The
    // read ends belong to this process alone, so they are taken out before the start.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    std::wstring command;
    for (const std::string& argument : argv) {
        command += (command.empty() ? L"" : L" ") + quoted(wide(argument));
    }
    std::wstring block = environment_block(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION info{};
    // With no application name, the program is taken from the first item of the command line.
    // CreateProcessW may write into that buffer, hence the mutable string.
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       block.data(), nullptr, &startup, &info);
    // The child holds its own copies by now. Were these left open, the pipes would never break and
    // fill() could not notice that the writer has gone.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (started == 0) {
        CloseHandle(out_read);
        CloseHandle(err_read);
        throw std::runtime_error("cannot start " + (argv.empty() ? std::string() : argv[0]) +
                                 ": error " + std::to_string(GetLastError()));
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = static_cast<pid_t>(info.dwProcessId);
    // The descriptor takes over the pipe handle, so the destructor's _close() releases both.
    out_ = _open_osfhandle(reinterpret_cast<intptr_t>(out_read), _O_RDONLY | _O_BINARY);
    err_ = _open_osfhandle(reinterpret_cast<intptr_t>(err_read), _O_RDONLY | _O_BINARY);
}

// A child whose end wait() has not yet recorded is killed first, so none outlives its object.
ChildProcess::~ChildProcess() {
    if (!status_) {
        kill_now();
    }
    _close(out_);
    _close(err_);
    CloseHandle(static_cast<HANDLE>(process_));
}

// Returns true once it has appended something, and false both at the deadline and when the pipe is
// finished. The pipe is looked at before the clock, so a timeout of 0 still takes what is there.
// One call reads at most 65536 bytes and leaves the rest for the next.
bool ChildProcess::fill(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
    const HANDLE pipe = handle_of(fd);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        DWORD available = 0;
        if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0) {
            return false;  // the writer has gone and everything was read
        }
        if (available > 0) {
            std::string chunk(std::min<DWORD>(available, 65536), '\0');
            DWORD got = 0;
            if (ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) ==
                    0 ||
                got == 0) {
                return false;
            }
            buffer.append(chunk.data(), got);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);  // a pipe offers nothing to wait on
    }
}

// The first exit code seen is kept and returned from then on. Each round gives the process up to 5
// ms before the clock is checked, so even a timeout of 0 looks once.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (status_) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (WaitForSingleObject(static_cast<HANDLE>(process_), 5) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(static_cast<HANDLE>(process_), &code);
            status_ = static_cast<int>(code);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // Keep the pipes from filling up while we wait.
        fill(out_, out_buffer_, 0ms);
        fill(err_, err_buffer_, 0ms);
    }
}

void ChildProcess::kill_now() {
    if (process_ != nullptr && !status_) {
        TerminateProcess(static_cast<HANDLE>(process_), 137);
        // TerminateProcess only starts the ending; this waits for it and records the status.
        wait(5s);
    }
}

}  // namespace testing_support
