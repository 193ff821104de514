#include "scan/recogniser.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "scan/utf8.h"

namespace scan {
namespace {

constexpr const char* language = "rus";

// The confidence as the engine's TSV table prints it, six digits after the point, read
// back: the same value its command line gives, whatever the locale.
double table_confidence(float confidence) {
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, static_cast<double>(confidence),
                                       std::chars_format::fixed, 6);
    double value = 0;
    std::from_chars(text, printed.ptr, value);
    return value;
}

// The word rows, in the order and with the values of the engine's TSV table. They are taken
// from the engine's results directly: its TSV text prints numbers in the user's locale,
// with a decimal comma under many of them.
WordTable read_words(tesseract::TessBaseAPI& api) {
    WordTable words;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) {
        return words;
    }
    while (!it->Empty(tesseract::RIL_BLOCK)) {
        if (it->Empty(tesseract::RIL_WORD)) {
            it->Next(tesseract::RIL_WORD);
            continue;
        }
        WordRow row;
        int right = 0, bottom = 0;
        it->BoundingBox(tesseract::RIL_WORD, &row.left, &row.top, &right, &bottom);
        row.width = right - row.left;
        row.height = bottom - row.top;
        row.conf = table_confidence(it->Confidence(tesseract::RIL_WORD));
        // The word is its symbols, up to the start of the next word.
        do {
            const std::unique_ptr<const char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            if (symbol) {
                row.text += symbol.get();
            }
            it->Next(tesseract::RIL_SYMBOL);
        } while (!it->Empty(tesseract::RIL_BLOCK) && !it->IsAtBeginningOf(tesseract::RIL_WORD));
        words.push_back(std::move(row));
    }
    return words;
}

// The engine's data files, read for it. Their names come in UTF-8, which the engine's own
// reading hands to the C library as they are: on Windows that reads them in the system's
// code page, and a folder with a Cyrillic name would not be found.
bool read_engine_file(const char* name, std::vector<char>* data) {
    const std::string_view utf8(name);
    std::ifstream file(utf8_path(utf8), std::ios::binary);
    if (!file) {
        return false;
    }
    data->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Engines are loaded and ended one at a time: loading reads and writes the engine's global
// parameters and its shared cache of language data, which are not guarded against other
// threads.
std::mutex loading;

}  // namespace

DataPlace describe_data_path(const std::string& data_path) {
    if (!data_path.empty()) {
        return {"'" + data_path + "'", "«" + data_path + "»"};
    }
    if (const char* prefix = std::getenv("TESSDATA_PREFIX")) {
        const std::string folder(prefix);
        return {"'" + folder + "' (TESSDATA_PREFIX)", "«" + folder + "» (TESSDATA_PREFIX)"};
    }
    return {"the engine's default data folder", "папки движка по умолчанию"};
}

Failure data_not_loaded(const std::string& data_path, const std::string& detail) {
    const DataPlace place = describe_data_path(data_path);
    return Failure(
        "the recognition engine cannot load its \"rus\" language data from " + place.english +
            (detail.empty() ? "" : " (" + detail + ")"),
        "движок распознавания не может загрузить языковые данные «rus» из " + place.russian);
}

Recogniser::Recogniser(const std::string& data_path) : api_(new tesseract::TessBaseAPI) {
    const std::lock_guard lock(loading);
    // With no data in memory (size 0), the first argument is the data folder.
    if (api_->Init(data_path.empty() ? nullptr : data_path.c_str(), 0, language,
                   tesseract::OEM_DEFAULT, nullptr, 0, nullptr, nullptr, false,
                   read_engine_file) != 0) {
        throw data_not_loaded(data_path, {});
    }
    // The library defaults to one uniform block of text; its command line, which users
    // compare with, segments the page automatically. This is all the command line sets.
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    // Every image makes the engine print notes such as "Estimating resolution as 96";
    // polling would flood the terminal with them. Loading errors above still show, and
    // failures of recognition are raised as errors.
    static std::once_flag quiet;
    std::call_once(quiet, [this] { api_->SetVariable("debug_file", "/dev/null"); });
}

Recogniser::~Recogniser() {
    // Ending an engine releases the language data that engines share, as loading takes it.
    const std::lock_guard lock(loading);
    api_->End();
}

WordTable Recogniser::recognise_words(Image image) {
    api_->SetImage(image.get());
    image.reset();
    if (api_->Recognize(nullptr) != 0) {
        api_->Clear();
        throw Failure("the recognition engine failed to read the image",
                      "движок распознавания не смог прочитать изображение");
    }
    WordTable words = read_words(*api_);
    api_->Clear();
    return words;
}

}  // namespace scan
