#pragma once

#include <memory>
#include <string>

#include "scan/failure.h"
#include "scan/image.h"
#include "scan/word_table.h"

namespace tesseract {
class TessBaseAPI;
}

namespace scan {

// Where the engine looks for its "rus" data, given the data folder `data_path` (empty for
// its own default), in words for messages.
struct DataPlace {
    std::string english;
    std::string russian;
};
DataPlace describe_data_path(const std::string& data_path);

// The error of "rus" data that cannot be loaded from `data_path`; `detail` says more, in the
// engine's words, when there is more to say.
Failure data_not_loaded(const std::string& data_path, const std::string& detail);

// One recognition engine with the Russian language data loaded. Loading takes a while,
// so a worker makes one and reuses it for every image; an engine is never shared
// between threads.
class Recogniser {
  public:
    // `data_path` is the language data folder; empty for the engine's own default.
    // Throws Failure, with the reason, when the "rus" data cannot be loaded.
    explicit Recogniser(const std::string& data_path = {});
    ~Recogniser();
    Recogniser(const Recogniser&) = delete;
    Recogniser& operator=(const Recogniser&) = delete;

    // The words of `image`, exactly as the engine's command line reports them for the
    // same image (`tesseract IMAGE stdout -l rus tsv`). Throws when recognition fails.
    // The engine works on a copy of its own, so the image is released as soon as it has
    // been handed over: a screen image is large, and the engine's own work at its peak.
    WordTable recognise_words(Image image);

  private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace scan
