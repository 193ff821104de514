/*
 * Sets up the scene and the program for the Windows tests, moves the pointer and reads back the
 * program's click lines. Failures to get a line are recorded without stopping the test, so callers
 * receive an empty FoundLine and run on.
 */
#include "windows_program_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <thread>

#include <windows.h>

#include "platform/windows/virtual_screen.h"

#include "support/windows_desktop_driver.h"

namespace testing_support {

SceneProcess scene_of(const std::vector<std::string>& arguments) {
    return SceneProcess(arguments, {{"QT_ENABLE_HIGHDPI_SCALING", "0"}});
}

void place_pointer(QPoint at) {
    // Windows counts from the primary monitor: with another 1920 pixels to its left, grid x 0 is
    // -1920.
    const scan::ScreenPoint windows = platform::virtual_screen().to_windows({at.x(), at.y()});
    SetCursorPos(windows.x, windows.y);
}

int click_tolerance() {
    return QGuiApplication::primaryScreen()->devicePixelRatio() > 1 ? 1 : 0;
}

FoundLine next_click(ChildProcess& program) {
    const auto line = program.wait_for_prefix("Найдено:", 30s);
    if (!line) {
        ADD_FAILURE() << "no click; standard error: " << program.error_output();
        return {};
    }
    const auto found = parse_found(*line);
    EXPECT_TRUE(found.has_value()) << *line;
    return found.value_or(FoundLine{});
}

ProgramFromFile::ProgramFromFile(const std::filesystem::path& program)
    : process_(std::vector<std::string>{utf8(program)}, {{"TESSDATA_PREFIX", std::nullopt}}) {
    attach(
        20s, [this] { return process_.error_output(); }, process_.pid());
    move_to(corner);
}

std::string utf8(const std::filesystem::path& path) {
    // string() would convert to the ANSI code page and could lose Cyrillic letters; u8string()
    // keeps them, and its char8_t units are copied one by one.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path fresh_folder(const std::u8string& name) {
    const auto folder = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path copy_of_the_program(const std::filesystem::path& folder) {
    // Throws if the folder is missing or already holds a glimmertap.exe, so pass one from
    // fresh_folder.
    std::filesystem::copy_file(GLIMMERTAP_PROGRAM, folder / "glimmertap.exe");
    return folder / "glimmertap.exe";
}

}  // namespace testing_support
