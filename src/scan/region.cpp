#include "scan/region.h"

#include <algorithm>

namespace scan {

std::optional<Region> clip_region(const Region& region, int screen_width, int screen_height) {
    // 64-bit sums: a region near INT_MAX must not wrap around onto the screen.
    const long long left = std::max<long long>(region.x, 0);
    const long long top = std::max<long long>(region.y, 0);
    const long long right =
        std::min<long long>(static_cast<long long>(region.x) + region.width, screen_width);
    const long long bottom =
        std::min<long long>(static_cast<long long>(region.y) + region.height, screen_height);
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return Region{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

}  // namespace scan
