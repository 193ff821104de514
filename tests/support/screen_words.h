#pragma once

// Words on a picture of the screen as a person reads them: the engine's command line on the
// picture enlarged three times (small toolkit text is read far better so), with boxes in the
// picture's own pixels.

#include <QImage>
#include <string>

#include "scan/word_table.h"

namespace testing_support {

// The words of `image`, read with `languages` ("rus", "rus+eng"). Throws std::runtime_error
// when the engine's command line fails.
scan::WordTable screen_words(const QImage& image, const std::string& languages = "rus");

// The words' texts joined by single spaces, lower case.
std::string joined_text(const scan::WordTable& words);

}  // namespace testing_support
