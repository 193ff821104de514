#pragma once

#include <string>
#include <string_view>

namespace scan {

// Where the recognition engine lives. On Windows the engine is its installed program
// and its language data sits in the "tessdata" folder beside it. Elsewhere the engine is
// the library this program is linked with, which finds its data where it always looks,
// so there is no location to give.
#ifdef _WIN32
inline constexpr std::string_view TESSERACT_PATH =
    R"(C:\Program Files\Tesseract-OCR\tesseract.exe)";
#else
inline constexpr std::string_view TESSERACT_PATH = "";
#endif

// The language data folder for an engine at `engine_path`; empty for the engine's own default.
std::string engine_data_path(std::string_view engine_path);

}  // namespace scan
