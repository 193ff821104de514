/*
 * Reads the fields out of "Найдено:" lines and counts such lines.
 */
#include "support/found_line.h"

#include <algorithm>
#include <regex>

namespace testing_support {

std::optional<FoundLine> parse_found(const std::string& line) {
    static const std::regex pattern(R"(^Найдено: (\S+) \((\d+\.\d)%\) X=(\d+) Y=(\d+)$)");
    std::smatch match;
    // The whole line must match: "Найдено: abc (97.5%) X=10 Y=20" gives "abc", "97.5", 10 and 20.
    if (!std::regex_match(line, match, pattern)) {
        return std::nullopt;
    }
    return FoundLine{match[1], match[2], std::stoi(match[3]), std::stoi(match[4])};
}

std::size_t count_found(const std::vector<std::string>& lines) {
    // Only the prefix counts here, even where parse_found() would return nothing.
    return static_cast<std::size_t>(std::ranges::count_if(
        lines, [](const std::string& line) { return line.starts_with("Найдено:"); }));
}

}  // namespace testing_support
