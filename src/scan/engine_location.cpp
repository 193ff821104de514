#include "scan/engine_location.h"

namespace scan {

std::string engine_data_path(std::string_view engine_path) {
    const std::size_t slash = engine_path.find_last_of("\\/");
    if (slash == std::string_view::npos) {
        return {};
    }
    return std::string(engine_path.substr(0, slash + 1)) + "tessdata";
}

}  // namespace scan
