// Where the program's lines go on Windows, started as users start it. A GUI program has no
// console of its own: started from a console (cmd, PowerShell) it writes to that one, in
// text the console shows whatever its code page; redirected to a file, the file gets UTF-8
// lines ending in CR LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "program_process.h"
#include "support/found_line.h"
#include "support/scene_process.h"
#include "windows_program_support.h"

namespace testing_support {
namespace {

std::wstring wide(const std::string& utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// glimmertap.exe started as a shell starts it: standard output and error on `output` (a
// file), or, with none, whatever the program finds for itself. Its window is driven as in
// the other tests.
class StartedProgram : public ProgramWindow {
  public:
    explicit StartedProgram(HANDLE output) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (output != nullptr) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = output;
            startup.hStdError = output;
        }
        std::wstring command = L"\"" + wide(GLIMMERTAP_PROGRAM) + L"\"";
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                           nullptr, &startup, &process_) == 0) {
            throw std::runtime_error("cannot start the program: error " +
                                     std::to_string(GetLastError()));
        }
        attach(20s, {}, static_cast<long>(process_.dwProcessId));
        move_to(corner);
    }
    ~StartedProgram() override {
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 5000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

  private:
    PROCESS_INFORMATION process_{};
};

// What the console shows, all of its rows.
std::wstring console_text(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), {0, 0},
                                &read);
    text.resize(read);
    return text;
}

TEST(WindowsProgramOutput, LinesReachTheConsoleOfTheProgramThatStartedIt) {
    SceneProcess scene = scene_of(word_scene);
    // A console of this test's own, in the code page of Russian Windows: text written to it
    // as bytes in another encoding would show as other letters.
    FreeConsole();
    ASSERT_NE(AllocConsole(), 0) << GetLastError();
    SetConsoleOutputCP(866);
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    {
        StartedProgram program(nullptr);
        program.press("start_button");
        EXPECT_TRUE(wait_until(
            [&] {
                return console_text(console).find(L"Найдено: пропустить (") != std::wstring::npos;
            },
            30s))
            << "the console shows no click line";
    }
    CloseHandle(console);
    FreeConsole();
}

TEST(WindowsProgramOutput, RedirectedLinesAreUtf8EndingInCrLf) {
    SceneProcess scene = scene_of(word_scene);
    const auto file = std::filesystem::path(testing::TempDir()) / "clicks.txt";
    std::filesystem::remove(file);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE output =
        CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    std::string text;
    {
        StartedProgram program(output);
        CloseHandle(output);
        program.press("start_button");
        wait_until(
            [&] {
                std::ifstream in(file, std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                return text.find("\r\n") != std::string::npos;
            },
            30s);
    }
    const std::size_t end = text.find("\r\n");
    ASSERT_NE(end, std::string::npos) << "no whole line in the file: " << text;
    const auto found = parse_found(text.substr(0, end));
    ASSERT_TRUE(found.has_value()) << text;
    EXPECT_EQ(found->text, "пропустить");
}

}  // namespace
}  // namespace testing_support
