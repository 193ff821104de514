/*
 * These tests pin down how the folder with the recognition data is found: first derived from the
 * path of the engine program, then chosen from a list of candidate places. Each place is a path
 * with an English and a Russian description, and the list's order is its priority. The fixture
 * builds real folders on disk, so the search meets the file system itself. When no place will do,
 * the search throws a Failure, whose two texts are checked separately.
 */
#include "scan/engine_location.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scan/failure.h"

namespace scan {
namespace {

using testing::HasSubstr;

TEST(EngineDataPath, IsTheTessdataFolderBesideTheEngine) {
    // The separator of the given path is kept, so a Windows path yields backslashes on any
    // platform.
    EXPECT_EQ(engine_data_path(TESSERACT_PATH), R"(C:\Program Files\Tesseract-OCR\tessdata)");
    EXPECT_EQ(engine_data_path("/opt/engine/tesseract"), "/opt/engine/tessdata");
    // A bare program name says nothing about its folder, so the result is empty.
    EXPECT_EQ(engine_data_path("tesseract"), "");
}

// Folders of a test's own, some holding a (dummy) language data file.
class FindEngineData : public testing::Test {
  protected:
    std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "engine-places";

    void SetUp() override {
        // What an earlier test or run left behind could satisfy a search that should fail.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }

    // A folder, with the data file in it where asked; its path in UTF-8.
    std::string folder(const std::u8string& name, bool with_data) {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path);
        if (with_data) {
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before any search.
            std::ofstream(path / "rus.traineddata") << "data";
        }
        // On Windows path.string() would use the narrow code page, which may lack Cyrillic
        // letters; the UTF-8 bytes are copied unchanged instead.
        const std::u8string utf8 = path.u8string();
        return std::string(utf8.begin(), utf8.end());
    }
};

TEST_F(FindEngineData, TakesTheFirstPlaceThatHoldsTheData) {
    const std::string empty = folder(u8"empty", false);
    const std::string second = folder(u8"second", true);
    const std::string third = folder(u8"third", true);
    EXPECT_EQ(find_engine_data({{empty, "a", "а"}, {second, "b", "б"}, {third, "c", "в"}}), second);
    // An empty path counts as a place without data and the search goes on to the next.
    EXPECT_EQ(find_engine_data({{"", "not set", "не задана"}, {third, "c", "в"}}), third);
}

TEST_F(FindEngineData, FindsFoldersWithCyrillicNames) {
    const std::string cyrillic = folder(u8"Загрузки/glimmertap/tessdata", true);
    EXPECT_EQ(find_engine_data({{cyrillic, "beside the program", "рядом с программой"}}), cyrillic);
}

TEST_F(FindEngineData, NamesEveryPlaceTriedWhenNoneHoldsIt) {
    const std::string empty = folder(u8"empty", false);
    // This folder is never created, so an absent place is covered as well as an empty one.
    const std::string missing = (root / "missing").string();
    try {
        find_engine_data({{empty, "beside the engine", "рядом с движком"},
                          {missing, "beside glimmertap.exe", "рядом с glimmertap.exe"},
                          {"", "TESSDATA_PREFIX is not set", "TESSDATA_PREFIX не задана"}});
        FAIL() << "found data where there is none";
    } catch (const Failure& failure) {
        const std::string english = failure.what();
        EXPECT_THAT(english, HasSubstr("rus.traineddata"));
        EXPECT_THAT(english, HasSubstr(empty + " (beside the engine)"));
        EXPECT_THAT(english, HasSubstr(missing + " (beside glimmertap.exe)"));
        // A place without a path is still listed, by its description alone.
        EXPECT_THAT(english, HasSubstr("(TESSDATA_PREFIX is not set)"));
        const std::string& russian = failure.russian();
        EXPECT_THAT(russian, HasSubstr("«rus»"));
        EXPECT_THAT(russian, HasSubstr(empty + " (рядом с движком)"));
        EXPECT_THAT(russian, HasSubstr(missing + " (рядом с glimmertap.exe)"));
        EXPECT_THAT(russian, HasSubstr("(TESSDATA_PREFIX не задана)"));
    }
}

}  // namespace
}  // namespace scan
