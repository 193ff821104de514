#include "scan/read_screen.h"

#include "scan/region_image.h"

namespace scan {
namespace {

// How often a capture is tried again when the screen changed size during it.
constexpr int captures_on_a_changing_screen = 3;

// The part of the screen that is read, captured: with a region, only its own pixels.
struct Captured {
    Image image;
    std::optional<Region> on_screen;  // the region's part on the screen; empty: nothing to read
};

Captured capture(platform::ScreenCapture& capture, const std::optional<Region>& region) {
    for (int attempt = 1;; ++attempt) {
        try {
            const Region screen = capture.screen_area();
            if (!region) {
                return Captured{capture.capture_area(screen), screen};
            }
            const auto on_screen = clip_region(*region, screen.width, screen.height);
            if (!on_screen) {
                return Captured{nullptr, std::nullopt};
            }
            return Captured{capture.capture_area(*on_screen), on_screen};
        } catch (const platform::ScreenChanged&) {
            if (attempt == captures_on_a_changing_screen) {
                throw;
            }
        }
    }
}

}  // namespace

ScreenReading read_screen(platform::ScreenCapture& capture_from, Recogniser& recogniser,
                          const std::optional<Region>& region) {
    Captured captured = capture(capture_from, region);
    if (!region) {
        return ScreenReading{recogniser.recognise_words(std::move(captured.image)), 0, 0, 1};
    }
    if (!captured.on_screen) {
        return ScreenReading{{}, region->x, region->y, region_scale};
    }
    const Region& on_screen = *captured.on_screen;
    Image prepared =
        prepare_region_image(captured.image.get(), Region{0, 0, on_screen.width, on_screen.height});
    captured.image.reset();
    return ScreenReading{recogniser.recognise_words(std::move(prepared)), on_screen.x, on_screen.y,
                         region_scale};
}

}  // namespace scan
