/*
 * Settles which folder the language data is loaded from. One function derives a folder from the
 * engine's path by text alone, without touching the disk. The other tests a list of folders on
 * disk in order and, when none fits, throws a single failure in two languages.
 */
#include "scan/engine_location.h"

#include <filesystem>
#include <system_error>

#include "scan/failure.h"
#include "scan/utf8.h"

namespace scan {
namespace {

constexpr std::string_view data_file = "rus.traineddata";

bool holds_data(const std::string& folder) {
    std::error_code error;
    // An empty folder would leave a bare file name, looked up in the current directory. With the
    // error code, a folder that cannot be examined counts as lacking the data.
    return !folder.empty() &&
           std::filesystem::is_regular_file(utf8_path(folder) / data_file, error);
}

std::string describe(const EngineDataPlace& place, std::string EngineDataPlace::*words) {
    return (place.folder.empty() ? std::string() : place.folder + " ") + "(" + place.*words + ")";
}

}  // namespace

std::string engine_data_path(std::string_view engine_path) {
    const std::size_t slash = engine_path.find_last_of("\\/");
    if (slash == std::string_view::npos) {
        return {};
    }
    // The separator is kept as written: "C:\T\tesseract.exe" gives "C:\T\tessdata".
    return std::string(engine_path.substr(0, slash + 1)) + "tessdata";
}

std::string find_engine_data(const std::vector<EngineDataPlace>& places) {
    std::string english;
    std::string russian;
    for (const EngineDataPlace& place : places) {
        if (holds_data(place.folder)) {
            return place.folder;
        }
        english += (english.empty() ? "" : "; ") + describe(place, &EngineDataPlace::english);
        russian += (russian.empty() ? "" : "; ") + describe(place, &EngineDataPlace::russian);
    }
    throw Failure("the recognition engine's \"rus\" language data (" + std::string(data_file) +
                      ") is in none of the places looked in: " + english,
                  "нет языковых данных распознавания «rus» (" + std::string(data_file) +
                      ") ни в одном из мест, где их искали: " + russian);
}

}  // namespace scan
