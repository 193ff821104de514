// The recognition engine's set-up on Windows: its threads, its image library's messages,
// and where its language data is looked for.
#include <cstdlib>
#include <string>

#include <leptonica/allheaders.h>
#include <windows.h>

#include "platform/process_setup.h"
#include "platform/windows/windows_own_windows.h"

namespace platform {
namespace {

std::string to_utf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

}  // namespace

void ensure_engine_thread_limit(char**) {
    // This build's engine runs on the calling thread alone (no OpenMP): nothing to limit.
    // Its image library reads no image files here (the program hands it pixels); the
    // engine still asks it for the formats it lacks and would print a line per word.
    setMsgSeverity(L_SEVERITY_NONE);
}

std::vector<scan::EngineDataPlace> engine_data_places(std::string_view engine_path) {
    const std::wstring program = own_program_path();
    const std::wstring folder = program.substr(0, program.find_last_of(L"\\/") + 1);
    const std::wstring name = program.substr(folder.size());
    const wchar_t* prefix = _wgetenv(L"TESSDATA_PREFIX");
    const std::string beside_program = to_utf8(name);
    return {
        {scan::engine_data_path(engine_path), "beside the engine at TESSERACT_PATH",
         "рядом с движком из TESSERACT_PATH"},
        {to_utf8(folder) + "tessdata", "beside " + beside_program, "рядом с " + beside_program},
        prefix != nullptr && *prefix != L'\0'
            ? scan::EngineDataPlace{to_utf8(prefix), "TESSDATA_PREFIX", "TESSDATA_PREFIX"}
            : scan::EngineDataPlace{"", "TESSDATA_PREFIX is not set", "TESSDATA_PREFIX не задана"},
    };
}

}  // namespace platform
