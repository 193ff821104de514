#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A line the program writes for each click: "Найдено: TEXT (NN.N%) X=… Y=…".
struct FoundLine {
    std::string text;
    std::string confidence;
    int x = 0;
    int y = 0;
};

// The line's parts, or nothing when it is not such a line exactly.
std::optional<FoundLine> parse_found(const std::string& line);

// How many of the lines tell of a click.
std::size_t count_found(const std::vector<std::string>& lines);

}  // namespace testing_support
