// glimmertap.exe as a user runs it on Windows (under wine in CI): the real program, engine,
// GDI capture and SendInput clicks, next to the scene window, which reports the presses it
// gets. The program's window is put in the top-left corner of the desktop and the words lie
// right of it, clear of it at a scale of 200 % too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <vector>

#include <windows.h>

#include "control_window.h"
#include "platform/windows/virtual_screen.h"
#include "platform/windows/windows_pointer.h"
#include "program_process.h"
#include "support/found_line.h"
#include "support/scene_process.h"

namespace testing_support {
namespace {

using testing::HasSubstr;

// The scene in the screen's physical pixels, whatever the scale: the toolkit's own scaling
// off, so that its places and presses are the program's grid.
SceneProcess scene_of(const std::vector<std::string>& arguments) {
    return SceneProcess(arguments, {{"QT_ENABLE_HIGHDPI_SCALING", "0"}});
}

const std::vector<std::string> word_scene{"--text", "1100,640,24,Пропустить", "--text",
                                          "1500,300,24,Отмена"};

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

// A drag with the primary button, at machine speed: the pointer placed on each pixel as the
// program places it before its clicks, the button pressed and released with SendInput.
void drag(QPoint from, QPoint to) {
    const auto buttons =
        platform::click_inputs({from.x(), from.y()}, platform::virtual_screen(), false);
    platform::move_pointer({from.x(), from.y()});
    INPUT press = buttons[1];
    ASSERT_EQ(SendInput(1, &press, sizeof(INPUT)), 1u);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        platform::move_pointer({at.x(), at.y()});
    }
    INPUT release = buttons[2];
    ASSERT_EQ(SendInput(1, &release, sizeof(INPUT)), 1u);
}

class WindowsProgram : public testing::Test {
  protected:
    SceneProcess scene = scene_of(word_scene);
    ProgramProcess program;

    void SetUp() override { program.move_to({0, 0}); }
};

TEST_F(WindowsProgram, StartClicksTheWordsCentreAndShowsIt) {
    EXPECT_TRUE(program.label_shows("status_label", "Статус: остановлена", red_colour));
    program.press("start_button");
    // The program's own search entry shows the word too, before the scene's in reading
    // order: it is passed over.
    const FoundLine found = next_click(program.process());
    EXPECT_EQ(found.text, "пропустить");
    const auto presses = scene.presses(1, 5s);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].x, found.x);
    EXPECT_EQ(presses[0].y, found.y);
    const Box word = scene.word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);

    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: работает", green_colour));
    EXPECT_TRUE(program.wait_for_label("text_label", "Текст: пропустить"));
    EXPECT_TRUE(program.wait_for_label(
        "confidence_label", QString::fromStdString("Распознавание: " + found.confidence + "%")));
    EXPECT_TRUE(program.wait_for_label(
        "position_label", QString("Координаты: X=%1, Y=%2").arg(found.x).arg(found.y)));
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 1"));

    // The window now shows the word in its labels too; the next click still goes to the scene.
    const FoundLine second = next_click(program.process());
    EXPECT_EQ(second.x, found.x);
    EXPECT_EQ(second.y, found.y);
    EXPECT_EQ(scene.presses(2, 5s).size(), 2u);
}

TEST_F(WindowsProgram, CloseWhileScanningEndsAtOnce) {
    program.press("start_button");
    next_click(program.process());  // the worker is in its 2-second pause
    const auto asked = std::chrono::steady_clock::now();
    program.request_close();
    const auto code = program.process().wait(5s);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(*code, 0) << program.process().error_output();
}

// What shows at a point decides: a window lying over the program's is clicked.
TEST(WindowsOwnWindows, WordOfAWindowLyingOverTheProgramsWindowIsClicked) {
    ProgramProcess program;
    program.move_to({0, 0});
    program.press("start_button");
    const QPoint at = program.origin() + QPoint(100, 300);
    SceneProcess scene =
        scene_of({"--on-top", "yes", "--text",
                  std::to_string(at.x()) + "," + std::to_string(at.y()) + ",24,Пропустить"});
    const Box word = scene.word("Пропустить");
    // A reading made while the scene was appearing may have seen the program's window there.
    bool clicked = false;
    for (std::size_t count = 1; count <= 3 && !clicked; ++count) {
        const auto presses = scene.presses(count, 30s);
        ASSERT_EQ(presses.size(), count) << program.process().error_output();
        clicked = std::abs(presses.back().x - word.centre_x()) <= 2 &&
                  std::abs(presses.back().y - word.centre_y()) <= 2;
    }
    EXPECT_TRUE(clicked) << "the word over the program's window was never clicked";
}

// Every copy of the program passes over the windows of the others.
TEST(WindowsOwnWindows, TwoCopiesOfTheProgramClickOnlyTheTarget) {
    SceneProcess scene = scene_of({"--text", "1100,640,24,Пропустить"});
    const Box word = scene.word("Пропустить");
    ProgramProcess first;
    first.move_to({0, 0});
    ProgramProcess second;
    second.move_to({500, 0});
    first.press("start_button");
    second.press("start_button");
    scene.presses(6, 40s);
    for (ProgramProcess* program : {&first, &second}) {
        program->process().drain();
        int found = 0;
        for (const std::string& line : program->process().lines()) {
            if (const auto click = parse_found(line)) {
                ++found;
                EXPECT_NEAR(click->x, word.centre_x(), 2) << line;
                EXPECT_NEAR(click->y, word.centre_y(), 2) << line;
            }
        }
        EXPECT_GE(found, 2);
    }
}

TEST(WindowsRegion, ClicksOnlyTheWordInsideTheRegionDraggedOnTheOverlay) {
    // The copy outside the region comes first in reading order: without the region, it
    // would be the one clicked.
    SceneProcess scene =
        scene_of({"--text", "1300,200,24,Пропустить", "--text", "1100,640,24,Пропустить"});
    Box inside;
    Box outside;
    for (const auto& [text, box] : scene.words()) {
        (box.y > 500 ? inside : outside) = box;
    }
    ProgramProcess program;
    program.move_to({0, 0});
    program.press("select_region_button");
    ASSERT_TRUE(program.wait_for_overlay());
    const QPoint from(inside.x - 40, inside.y - 30);
    const QPoint to(inside.x + inside.width + 40, inside.y + inside.height + 30);
    drag(from, to);
    const QString label = QString("Область: X=%1 Y=%2 W=%3 H=%4")
                              .arg(from.x())
                              .arg(from.y())
                              .arg(to.x() - from.x())
                              .arg(to.y() - from.y());
    ASSERT_TRUE(program.wait_for_label("region_label", label, green_colour, 10s))
        << "expected " << label.toStdString();

    program.press("start_button");
    for (int i = 0; i < 2; ++i) {
        next_click(program.process());
    }
    const auto presses = scene.presses(2, 5s);
    ASSERT_GE(presses.size(), 2u);
    for (const Click& click : presses) {
        // Mapped back from the threefold image: within a pixel or two of the centre.
        EXPECT_NEAR(click.x, inside.centre_x(), 2);
        EXPECT_NEAR(click.y, inside.centre_y(), 2);
        EXPECT_GT(std::abs(click.y - outside.centre_y()), 100);
    }
}

// A copy of the program in a folder of its own (the portable set-up), started as a user
// starts it: the test's TESSDATA_PREFIX gone.
class CopiedProgram : public ProgramWindow {
  public:
    explicit CopiedProgram(const std::filesystem::path& program)
        : process_(std::vector<std::string>{utf8(program)}, {{"TESSDATA_PREFIX", std::nullopt}}) {
        attach(
            20s, [this] { return process_.error_output(); }, process_.pid());
        move_to({0, 0});
    }
    ChildProcess& process() { return process_; }

    static std::string utf8(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

  private:
    ChildProcess process_;
};

std::filesystem::path fresh_folder(const std::u8string& name) {
    const auto folder = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path copy_of_the_program(const std::filesystem::path& folder) {
    std::filesystem::copy_file(GLIMMERTAP_PROGRAM, folder / "glimmertap.exe");
    return folder / "glimmertap.exe";
}

TEST(WindowsEngineData, NoLanguageDataNamesEveryPlaceTried) {
    SceneProcess scene = scene_of(word_scene);
    const auto folder = fresh_folder(u8"without-data");
    CopiedProgram program(copy_of_the_program(folder));
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour, 30s));
    const std::string errors = program.process().error_output();
    EXPECT_THAT(errors, HasSubstr(R"(C:\Program Files\Tesseract-OCR\tessdata (beside the )"
                                  R"(engine at TESSERACT_PATH))"));
    EXPECT_THAT(errors,
                HasSubstr(CopiedProgram::utf8(folder / "tessdata") + " (beside glimmertap.exe)"));
    EXPECT_THAT(errors, HasSubstr("(TESSDATA_PREFIX is not set)"));
    EXPECT_TRUE(scene.presses().empty());
}

TEST(WindowsEngineData, DataBesideTheProgramInAFolderWithACyrillicName) {
    SceneProcess scene = scene_of(word_scene);
    const auto folder = fresh_folder(u8"Программы/Глиммертап");
    std::filesystem::create_directories(folder / "tessdata");
    const char* data = std::getenv("TESSDATA_PREFIX");
    ASSERT_NE(data, nullptr) << "the tests' language data (TESSDATA_PREFIX) is not set";
    std::filesystem::copy_file(std::filesystem::path(data) / "rus.traineddata",
                               folder / "tessdata" / "rus.traineddata");
    CopiedProgram program(copy_of_the_program(folder));
    program.press("start_button");
    const FoundLine found = next_click(program.process());
    const Box word = scene.word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);
}

}  // namespace
}  // namespace testing_support
