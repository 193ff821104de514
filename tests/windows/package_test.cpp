// The Windows packages as a user gets them, each in a fresh wine prefix with no engine
// installed (tests/windows/with_wine --fresh-prefix): the portable folder unpacked from the
// zip (GLIMMERTAP_PORTABLE), the installer run silently (GLIMMERTAP_SETUP), and the
// engine data of an installed engine preferred to the program's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include "control_window.h"
#include "windows_program_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Runs the packaged programs end to end and compares what they leave on disk, in the registry and
// in the Start menu with what a user should find. Package paths come from environment variables;
// an unset one gives an empty path, which the portable and installer tests reject before going on.
// Each package is proved by a real click on a scene window. The installer test is one sequence of
// install, inspect, click and uninstall, whose later steps need the earlier ones. The last test
// plants engine data in the system folder and removes it again, because the portable click test
// requires that folder to be absent.
fs::path from_environment(const char* name) {
    const wchar_t* value = _wgetenv(std::wstring(name, name + std::strlen(name)).c_str());
    return value != nullptr ? fs::path(value) : fs::path();
}

// The files that both packages carry, relative to the program's folder.
const std::vector<fs::path> packaged_files{
    "glimmertap.exe",
    "tessdata/rus.traineddata",
    "README.txt",
    "licenses/Qt.txt",
    "licenses/Tesseract.txt",
    "licenses/Leptonica.txt",
    "licenses/rus.traineddata.txt",
    "licenses/mingw-w64 runtime and winpthreads.txt",
    "licenses/GCC runtime (libgcc, libstdc++).txt",
    "licenses/LGPL-3.txt",
    "licenses/GPL-3.txt",
    "licenses/BUILD-MANIFEST.txt",
};

void expect_packaged_files(const fs::path& folder) {
    // EXPECT rather than ASSERT, so one run reports every missing file.
    for (const fs::path& file : packaged_files) {
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << (folder / file).string();
    }
    // Opened in binary so that the leading bytes and line ends arrive untranslated. If the file
    // cannot be opened the text is empty and the checks below fail.
    std::ifstream readme(folder / "README.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(readme)),
                           std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.starts_with("\xef\xbb\xbf")) << "README.txt is not marked as UTF-8";
    EXPECT_THAT(text, testing::HasSubstr("Данные распознавания"));
    EXPECT_THAT(text, testing::HasSubstr("Recognition data"));
    EXPECT_THAT(text, testing::HasSubstr("LGPL"));
}

// The program of `folder` clicks the scene's word, reading the data it finds itself.
void expect_clicks_the_word(const fs::path& program) {
    // The scene is up before the program starts, so the word is already on the screen at the first
    // reading.
    SceneProcess scene = scene_of(word_scene);
    ProgramFromFile started(program);
    started.press("start_button");
    // The click is checked from both sides: the place the program reports must lie within 2 pixels
    // of the word's centre, and the scene must have received a press.
    const FoundLine found = next_click(started.process());
    const Box word = scene.word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);
    EXPECT_EQ(scene.presses(1, 5s).size(), 1u);
}

TEST(WindowsPortableZip, HoldsTheProgramItsDataReadmeAndLicences) {
    const fs::path folder = from_environment("GLIMMERTAP_PORTABLE");
    ASSERT_FALSE(folder.empty()) << "GLIMMERTAP_PORTABLE is not set";
    expect_packaged_files(folder);
}

TEST(WindowsPortableZip, ClicksWithTheDataBesideIt) {
    const fs::path folder = from_environment("GLIMMERTAP_PORTABLE");
    ASSERT_FALSE(folder.empty()) << "GLIMMERTAP_PORTABLE is not set";
    // Data of an installed engine is preferred to the program's own, so with an engine present a
    // click would not prove that the data in the portable folder works.
    ASSERT_FALSE(fs::exists(R"(C:\Program Files\Tesseract-OCR)")) << "an engine is installed";
    expect_clicks_the_word(folder / "glimmertap.exe");
}

// A value of the 64-bit registry of the machine, or nothing.
std::optional<std::wstring> machine_value(const std::wstring& key, const std::wstring& name) {
    std::wstring value(1024, L'\0');
    // The size is in bytes, not characters, both as passed in and as handed back.
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    // An empty name asks for the key's default value. The WOW6464KEY flag selects the 64-bit view
    // whatever the bitness of the test itself. A value that is absent, not a plain string or too
    // long for the buffer gives nothing.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.empty() ? nullptr : name.c_str(),
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value.data(),
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The returned size counts the terminator. "Glimmertap" comes back as 22 bytes, and 22 / 2 - 1
    // = 10 characters remain.
    value.resize(size / sizeof(wchar_t) - 1);
    return value;
}

bool machine_key_exists(const std::wstring& key) {
    HKEY opened = nullptr;
    // Any failure to open the key counts as the key not existing.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

// The target, arguments, icon and description of a shortcut.
struct Shortcut {
    std::wstring target;
    std::wstring icon;
    std::wstring description;
};

// Loads the .lnk file through the shell's own link object and reads the fields back from it. The
// result stays empty if the object cannot be created or the file cannot be loaded.
std::optional<Shortcut> read_shortcut(const fs::path& file) {
    // CoCreateInstance below fails on a thread where COM has not been initialised.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return std::nullopt;
    }
    std::optional<Shortcut> shortcut;
    IPersistFile* persisted = nullptr;
    // IPersistFile is a second interface of the same object: loading through it fills what the
    // IShellLinkW getters return.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted)))) {
        if (SUCCEEDED(persisted->Load(file.wstring().c_str(), STGM_READ))) {
            Shortcut read;
            // One buffer serves all three getters. Assigning from c_str() copies up to the
            // terminator, so the tail of a longer earlier string is not carried into the next
            // field.
            std::wstring text(MAX_PATH * 2, L'\0');
            int index = 0;
            link->GetPath(text.data(), static_cast<int>(text.size()), nullptr, 0);
            read.target = text.c_str();
            link->GetIconLocation(text.data(), static_cast<int>(text.size()), &index);
            read.icon = text.c_str();
            link->GetDescription(text.data(), static_cast<int>(text.size()));
            read.description = text.c_str();
            shortcut = read;
        }
        persisted->Release();
    }
    link->Release();
    return shortcut;
}

fs::path common_programs() {
    wchar_t* path = nullptr;
    SHGetKnownFolderPath(FOLDERID_CommonPrograms, 0, nullptr, &path);
    // The path is copied before the shell's buffer is freed. CoTaskMemFree accepts null, so the
    // failed case needs no branch of its own and returns an empty path.
    const fs::path folder = path != nullptr ? fs::path(path) : fs::path();
    CoTaskMemFree(path);
    return folder;
}

std::string files_in(const fs::path& folder) {
    std::string names;
    std::error_code error;
    // Passing an error_code makes a folder that cannot be opened give an empty list instead of an
    // exception, which matters as the folder may vanish while a failure message is being built.
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        names += entry.path().string() + " ";
    }
    return names;
}

// Returns the program's exit code, or -1 if it could not be started. After 120 seconds the wait
// gives up; the code is then STILL_ACTIVE, 259, so a caller expecting 0 fails.
int run_and_wait(const fs::path& program, const std::wstring& arguments) {
    // The quotes keep a path with spaces, such as one under "Program Files", together as the
    // program's name.
    std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own modifiable
    // buffer.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

const std::wstring uninstall_key =
    LR"(Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmertap)";

TEST(WindowsInstaller, SilentInstallRunsAndSilentUninstallLeavesNothing) {
    const fs::path setup = from_environment("GLIMMERTAP_SETUP");
    ASSERT_FALSE(setup.empty()) << "GLIMMERTAP_SETUP is not set";
    ASSERT_EQ(run_and_wait(setup, L"/S"), 0);

    // Where the installer says it put the program, and what it told Apps & features.
    const auto folder = machine_value(LR"(Software\Glimmertap developers\Glimmertap)", L"");
    ASSERT_TRUE(folder.has_value()) << "the installer recorded no folder";
    EXPECT_EQ(fs::path(*folder), fs::path(LR"(C:\Program Files\Glimmertap)"));
    expect_packaged_files(*folder);
    const fs::path program = fs::path(*folder) / "glimmertap.exe";
    // These compare optionals directly: a missing value is unequal to the expected text and fails
    // the check without being dereferenced.
    EXPECT_EQ(machine_value(uninstall_key, L"DisplayName"), L"Glimmertap");
    EXPECT_EQ(machine_value(uninstall_key, L"DisplayVersion"), L"" GLIMMERTAP_VERSION_W);
    EXPECT_EQ(machine_value(uninstall_key, L"Publisher"), L"Glimmertap developers");
    EXPECT_EQ(machine_value(uninstall_key, L"DisplayIcon"), program.wstring());
    const auto uninstaller = machine_value(uninstall_key, L"UninstallString");
    ASSERT_TRUE(uninstaller.has_value());
    // The recorded command has to carry its own quotes, as the folder's path contains a space.
    EXPECT_EQ(*uninstaller, L"\"" + (fs::path(*folder) / "Uninstall.exe").wstring() + L"\"");

    // The Start-menu entry: the program, with its icon, described in both languages.
    const fs::path menu = common_programs() / "Glimmertap";
    const auto shortcut = read_shortcut(menu / "Glimmertap.lnk");
    ASSERT_TRUE(shortcut.has_value()) << "no Start-menu entry in " << menu.string();
    // Compared as paths, so a difference between slash and backslash does not count.
    EXPECT_EQ(fs::path(shortcut->target), program);
    EXPECT_EQ(fs::path(shortcut->icon), program);
    EXPECT_THAT(shortcut->description, testing::HasSubstr(L"Находит слово на экране"));
    EXPECT_THAT(shortcut->description, testing::HasSubstr(L"Finds a word on the screen"));

    // Runs while the program is still installed. The helper's process object is gone when it
    // returns, before the uninstaller has to delete the executable.
    expect_clicks_the_word(program);

    // The uninstaller copies itself away and removes the program with its copy.
    ASSERT_EQ(run_and_wait(fs::path(*folder) / "Uninstall.exe", L"/S"), 0);
    // The process waited for can end while its copy is still deleting, so the removal is polled
    // for up to 60 seconds instead of being checked once.
    EXPECT_TRUE(wait_until([&] { return !fs::exists(*folder); }, 60s))
        << "left behind: " << files_in(*folder);
    EXPECT_TRUE(wait_until([&] { return !machine_key_exists(uninstall_key); }, 10s))
        << "the entry in Apps & features is still there";
    EXPECT_FALSE(machine_key_exists(LR"(Software\Glimmertap developers\Glimmertap)"));
    EXPECT_TRUE(wait_until([&] { return !fs::exists(menu); }, 10s))
        << "the Start-menu entry is still there: " << files_in(menu);
}

// The data of an installed engine comes before the program's own: with an unreadable data
// file beside the program, the program still clicks while the installed engine has its
// data, and fails once that is gone.
TEST(WindowsInstalledEngine, ItsDataComesBeforeTheProgramsOwn) {
    const fs::path installed = R"(C:\Program Files\Tesseract-OCR\tessdata)";
    fs::create_directories(installed);
    const fs::path data = from_environment("TESSDATA_PREFIX") / "rus.traineddata";
    // Overwriting lets the test run again where an earlier run left the file behind.
    fs::copy_file(data, installed / "rus.traineddata", fs::copy_options::overwrite_existing);
    const fs::path folder = fresh_folder(u8"program-with-broken-data");
    fs::create_directories(folder / "tessdata");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program is started.
    std::ofstream(folder / "tessdata" / "rus.traineddata") << "not the engine's data";
    const fs::path program = copy_of_the_program(folder);

    // The file beside the program is unreadable as data, so a click here means the installed
    // engine's data was used.
    expect_clicks_the_word(program);

    // Only the broken file beside the program is left of the two, so the same executable must now
    // end in the error status without a press.
    fs::remove_all(R"(C:\Program Files\Tesseract-OCR)");
    SceneProcess scene = scene_of(word_scene);
    ProgramFromFile started(program);
    started.press("start_button");
    EXPECT_TRUE(started.wait_for_label("status_label", "Статус: ошибка", red_colour, 30s));
    EXPECT_TRUE(scene.presses().empty());
}

}  // namespace
}  // namespace testing_support
