// Runs on a private Xvfb display (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <sstream>

#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "scan/read_screen.h"
#include "scan/recogniser.h"
#include "support/child_process.h"
#include "support/scene_process.h"
#include "support/scenes.h"
#include "support/tsv_words.h"

namespace scan {
namespace {

using testing_support::run_command;
using testing_support::SceneProcess;

// Checks recognition on real captures of drawn scenes, first as word rows and then as points on
// the screen. The parameterised test captures a scene once and compares the rows from Recogniser
// with those of the tesseract command line, with a second reading under a comma locale, and with a
// helper program run under other thread limits. The later tests go through read_screen, with and
// without a region, and check that a word found in the picture maps back to where the scene drew
// it.
struct SceneCase {
    const char* name;
    std::vector<std::string> arguments;
    bool has_words;
    friend void PrintTo(const SceneCase& scene, std::ostream* out) { *out << scene.name; }
};

// Rows as the helper program prints them: text, conf, left, top, width, height.
WordTable parse_rows(const std::string& output) {
    WordTable rows;
    std::istringstream in(output);
    std::string line;
    // The text is taken up to the tab, so spaces inside it survive; the five numbers after it are
    // split on whitespace.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        WordRow row;
        std::getline(fields, row.text, '\t');
        fields >> row.conf >> row.left >> row.top >> row.width >> row.height;
        rows.push_back(row);
    }
    return rows;
}

// Switches the C library's numeric locale for a scope.
class NumericLocale {
  public:
    // The query's result is copied into a string before the body runs, because a later setlocale
    // call may overwrite the buffer it points to. The locale belongs to the whole process, so the
    // destructor has to put the old one back. A constructor cannot use ASSERT macros, hence
    // ADD_FAILURE; a failed switch leaves the locale as it was.
    explicit NumericLocale(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        if (std::setlocale(LC_NUMERIC, name) == nullptr) {
            ADD_FAILURE() << "the locale " << name << " is not installed";
        }
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }

  private:
    std::string previous_;
};

class DesktopRecognition : public testing::TestWithParam<SceneCase> {};

TEST_P(DesktopRecognition, GivesTheCommandLinesWordRows) {
    SceneProcess scene(GetParam().arguments);
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    const Image screen = capture.capture_screen();
    Recogniser recogniser;
    // pixClone adds a reference to the same pixels, and the temporary Image gives that one up. The
    // screen itself stays usable for the PNG and for the second reading.
    const WordTable rows = recogniser.recognise_words(Image(pixClone(screen.get())));
    // Without this check, two empty tables would agree below and a scene with words could pass
    // unread.
    EXPECT_EQ(!rows.empty(), GetParam().has_words);

    const std::string file =
        (std::filesystem::path(testing::TempDir()) / (std::string(GetParam().name) + ".png"))
            .string();
    // PNG is lossless, so the command line and the helper program read the same pixels as the
    // recogniser did.
    ASSERT_EQ(pixWrite(file.c_str(), screen.get(), IFF_PNG), 0);
    const auto cli =
        run_command({"tesseract", file, "stdout", "-l", "rus", "tsv"}, {{"OMP_THREAD_LIMIT", "1"}});
    ASSERT_EQ(cli.exit_code, 0) << cli.error;
    EXPECT_EQ(rows, testing_support::parse_tsv_words(cli.output));

    // The same rows where the decimal sign is a comma.
    {
        const NumericLocale comma("de_DE.UTF-8");
        EXPECT_EQ(recogniser.recognise_words(Image(pixClone(screen.get()))), rows);
    }

    // The same rows whatever the engine's thread limit, the default one included.
    for (const std::optional<std::string>& limit : {std::optional<std::string>{}, {"2"}}) {
        const auto own =
            run_command({GLIMMERTAP_OCR_ROWS_PROGRAM, file}, {{"OMP_THREAD_LIMIT", limit}});
        ASSERT_EQ(own.exit_code, 0) << own.error;
        const WordTable threaded = parse_rows(own.output);
        // Sizes must agree before the loop, which indexes both tables by the rows of the first.
        ASSERT_EQ(threaded.size(), rows.size()) << "limit " << limit.value_or("unset");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(threaded[i].text, rows[i].text);
            // The confidence has been through printed text, so it gets a small tolerance; text and
            // boxes must match exactly.
            EXPECT_NEAR(threaded[i].conf, rows[i].conf, 1e-6);
            EXPECT_EQ(threaded[i].left, rows[i].left);
            EXPECT_EQ(threaded[i].top, rows[i].top);
            EXPECT_EQ(threaded[i].width, rows[i].width);
            EXPECT_EQ(threaded[i].height, rows[i].height);
        }
    }
    std::filesystem::remove(file);
}

// The scene's name becomes the test's suffix and also the PNG's file name, so it must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Screens, DesktopRecognition,
                         testing::Values(SceneCase{"dialog", testing_support::dialog_scene(), true},
                                         SceneCase{"document", testing_support::document_scene(),
                                                   true},
                                         SceneCase{"panel", testing_support::panel_scene(), true},
                                         SceneCase{"blank", {"--fill", "ffffff"}, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DesktopReadScreen, FindsTheWordInTheWholeScreenAndInARegion) {
    SceneProcess scene(testing_support::dialog_scene());
    const testing_support::Box word = scene.word("Пропустить");
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    Recogniser recogniser;

    // Takes the first row whose text is exactly the word and turns its box into a screen point
    // with the help of the reading it came from; gives nullopt if no row matches.
    auto centre_of = [](const ScreenReading& reading) -> std::optional<ScreenPoint> {
        for (const WordRow& row : reading.data) {
            if (row.text == "Пропустить") {
                return word_centre_on_screen(row, reading);
            }
        }
        return std::nullopt;
    };

    const ScreenReading whole = read_screen(capture, recogniser, std::nullopt);
    EXPECT_EQ(whole.scale, 1);
    const auto at = centre_of(whole);
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(at->x, word.centre_x(), 2);
    EXPECT_NEAR(at->y, word.centre_y(), 2);

    // Leaves 30 pixels on the left and right and 20 above and below, hence 60 more in width and 40
    // in height.
    const Region around{word.x - 30, word.y - 20, word.width + 60, word.height + 40};
    const ScreenReading region = read_screen(capture, recogniser, around);
    // A region is read at three times its size, yet the point must still land within 2 screen
    // pixels of the word's centre, so both the scale and the region's origin have to be undone.
    EXPECT_EQ(region.scale, 3);
    EXPECT_EQ(region.region_x, around.x);
    EXPECT_EQ(region.region_y, around.y);
    const auto in_region = centre_of(region);
    ASSERT_TRUE(in_region.has_value());
    EXPECT_NEAR(in_region->x, word.centre_x(), 2);
    EXPECT_NEAR(in_region->y, word.centre_y(), 2);
}

TEST(DesktopReadScreen, RegionBeyondTheScreenIsCutOrEmpty) {
    SceneProcess scene({"--text", "1800,1040,16,Пропустить"});
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    Recogniser recogniser;
    // This region would reach 2180 by 1320. On a 1920 by 1080 screen 140 by 60 pixels of it
    // remain, and the word starting at 1800,1040 lies in that part. The origin is on the screen,
    // so the cut leaves it unchanged.
    const ScreenReading partly = read_screen(capture, recogniser, Region{1780, 1020, 400, 300});
    EXPECT_EQ(partly.region_x, 1780);
    EXPECT_EQ(partly.region_y, 1020);
    bool seen = false;
    for (const WordRow& row : partly.data) {
        seen = seen || row.text == "Пропустить";
    }
    EXPECT_TRUE(seen);
    // Starts at x 2000, past the right edge, so nothing is left to read and the result is empty
    // rather than an error.
    EXPECT_TRUE(read_screen(capture, recogniser, Region{2000, 10, 300, 300}).data.empty());
}

}  // namespace
}  // namespace scan
