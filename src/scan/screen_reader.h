#pragma once

#include <optional>

#include "scan/region.h"
#include "scan/word_table.h"

namespace scan {

// What one reading of the screen gives: the words, and how the recognised image's pixels
// map back to the screen: screen = image / scale + region offset.
struct ScreenReading {
    WordTable data;
    int region_x = 0;
    int region_y = 0;
    int scale = 1;
};

// Where the centre of `word`'s box lies on the screen. Each division keeps the integer
// part only: the centre within the image, then the image pixel back to a screen pixel.
inline ScreenPoint word_centre_on_screen(const WordRow& word, const ScreenReading& reading) {
    const int image_x = word.left + word.width / 2;
    const int image_y = word.top + word.height / 2;
    return ScreenPoint{image_x / reading.scale + reading.region_x,
                       image_y / reading.scale + reading.region_y};
}

// Recognises the screen, or the region of it, as it is now.
class ScreenReader {
  public:
    virtual ~ScreenReader() = default;
    virtual ScreenReading read_screen(const std::optional<Region>& region) = 0;
};

}  // namespace scan
