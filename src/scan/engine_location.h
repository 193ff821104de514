#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scan {

// Where the recognition engine is installed: on Windows the engine is a program of its own,
// with its language data in the "tessdata" folder beside it. Elsewhere the engine is the
// library this program is linked with, which finds its data where it always looks (see
// platform::engine_data_places).
inline constexpr std::string_view TESSERACT_PATH =
    R"(C:\Program Files\Tesseract-OCR\tesseract.exe)";

// The language data folder beside an engine at `engine_path` (its "tessdata" folder);
// empty when the path names no folder.
std::string engine_data_path(std::string_view engine_path);

// A folder where the engine's language data may be, and how it came to be on the list, in
// both languages of the program's messages (for when no place has the data).
struct EngineDataPlace {
    std::string folder;  // UTF-8; empty where the place is not set
    std::string english;
    std::string russian;
};

// The first folder of `places` that holds the "rus" language data. Throws scan::Failure,
// naming every place tried, when none does.
std::string find_engine_data(const std::vector<EngineDataPlace>& places);

}  // namespace scan
