#pragma once

#include <optional>

#include "platform/screen_capture.h"
#include "scan/recogniser.h"
#include "scan/region.h"
#include "scan/screen_reader.h"
#include "scan/word_table.h"

namespace scan {

// Captures the whole screen; with a region, captures the part of it on the screen and
// prepares it (enlarged three times, enhanced); then recognises the words. A region with
// no part on the screen reads as no words.
ScreenReading read_screen(platform::ScreenCapture& capture, Recogniser& recogniser,
                          const std::optional<Region>& region);

}  // namespace scan
