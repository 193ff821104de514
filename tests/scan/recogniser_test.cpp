/*
 * Checks the recogniser at its two plain limits: language data that is missing and a page without
 * text.
 */
#include "scan/recogniser.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace scan {
namespace {

TEST(Recogniser, MissingLanguageDataIsAClearError) {
    const auto empty = std::filesystem::path(testing::TempDir()) / "no-tessdata";
    std::filesystem::create_directories(empty);
    try {
        Recogniser recogniser(empty.string());
        FAIL() << "an engine without its language data was made";
    } catch (const std::runtime_error& error) {
        const std::string reason = error.what();
        // The message must name both the language and the folder searched, so a user can tell what
        // to put where.
        EXPECT_NE(reason.find("\"rus\" language data"), std::string::npos) << reason;
        EXPECT_NE(reason.find(empty.string()), std::string::npos) << reason;
    }
}

TEST(Recogniser, BlankImageHasNoWords) {
    Image image = make_image(200, 100);
    // Setting every bit makes the page white.
    pixSetAll(image.get());
    Recogniser recogniser;
    EXPECT_TRUE(recogniser.recognise_words(std::move(image)).empty());
}

}  // namespace
}  // namespace scan
