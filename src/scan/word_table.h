#pragma once

#include <string>
#include <vector>

namespace scan {

// One word as the engine reports it in its TSV table (level 5 rows).
struct WordRow {
    std::string text;  // UTF-8, as recognised; may carry surrounding white space
    double conf = 0;   // percent, 0 to 100, the fraction as the engine prints it
    int left = 0;      // box in pixels of the recognised image
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WordRow&, const WordRow&) = default;
};

// The word rows of one recognised image, in the engine's reading order.
using WordTable = std::vector<WordRow>;

}  // namespace scan
