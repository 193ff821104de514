#pragma once

#include <optional>

namespace scan {

// A rectangle of the screen, in screen pixels, origin at the screen's top-left corner.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Region&, const Region&) = default;
};

// A point of the screen, in screen pixels.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The part of `region` that lies on a screen of the given size; empty when no part does.
// The screen can shrink after a region was selected, so a stored region may reach beyond it.
std::optional<Region> clip_region(const Region& region, int screen_width, int screen_height);

}  // namespace scan
