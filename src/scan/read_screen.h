#pragma once

#include <optional>

#include "scan/recogniser.h"
#include "scan/region.h"
#include "scan/screen_capture.h"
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

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Where the centre of `word`'s box lies on the screen. Each division keeps the integer
// part only: the centre within the image, then the image pixel back to a screen pixel.
ScreenPoint word_centre_on_screen(const WordRow& word, const ScreenReading& reading);

// Captures the whole screen; with a region, captures the part of it on the screen and
// prepares it (enlarged three times, enhanced); then recognises the words. A region with
// no part on the screen reads as no words.
ScreenReading read_screen(ScreenCapture& capture, Recogniser& recogniser,
                          const std::optional<Region>& region);

}  // namespace scan
