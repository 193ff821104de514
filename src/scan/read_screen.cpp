#include "scan/read_screen.h"

#include "scan/region_image.h"

namespace scan {

ScreenReading read_screen(platform::ScreenCapture& capture, Recogniser& recogniser,
                          const std::optional<Region>& region) {
    const Region screen = capture.screen_area();
    if (!region) {
        return ScreenReading{recogniser.recognise_words(capture.capture_area(screen)), 0, 0, 1};
    }
    const auto on_screen = clip_region(*region, screen.width, screen.height);
    if (!on_screen) {
        return ScreenReading{{}, region->x, region->y, region_scale};
    }
    // Only the region's own pixels are fetched from the screen.
    Image area = capture.capture_area(*on_screen);
    Image prepared =
        prepare_region_image(area.get(), Region{0, 0, on_screen->width, on_screen->height});
    area.reset();
    return ScreenReading{recogniser.recognise_words(std::move(prepared)), on_screen->x,
                         on_screen->y, region_scale};
}

}  // namespace scan
