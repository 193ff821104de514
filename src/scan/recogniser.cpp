#include "scan/recogniser.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include <tesseract/baseapi.h>

namespace scan {
namespace {

constexpr const char* language = "rus";

std::string describe_data_path(const std::string& data_path) {
    if (!data_path.empty()) {
        return "'" + data_path + "'";
    }
    if (const char* prefix = std::getenv("TESSDATA_PREFIX")) {
        return "'" + std::string(prefix) + "' (TESSDATA_PREFIX)";
    }
    return "the engine's default data folder";
}

// Engines are loaded one at a time: loading reads and writes the engine's global
// parameters, which are not guarded against other threads.
std::mutex loading;

}  // namespace

Recogniser::Recogniser(const std::string& data_path) : api_(new tesseract::TessBaseAPI) {
    const std::lock_guard lock(loading);
    if (api_->Init(data_path.empty() ? nullptr : data_path.c_str(), language) != 0) {
        throw std::runtime_error(
            "the recognition engine cannot load its \"rus\" language data from " +
            describe_data_path(data_path));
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
    api_->End();
}

WordTable Recogniser::recognise_words(Image image) {
    api_->SetImage(image.get());
    image.reset();
    if (api_->Recognize(nullptr) != 0) {
        api_->Clear();
        throw std::runtime_error("the recognition engine failed to read the image");
    }
    const std::unique_ptr<char[]> tsv(api_->GetTSVText(0));
    api_->Clear();
    if (!tsv) {
        throw std::runtime_error("the recognition engine gave no result table");
    }
    return parse_tsv_words(tsv.get());
}

}  // namespace scan
