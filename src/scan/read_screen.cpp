#include "scan/read_screen.h"

#include "scan/region_image.h"

namespace scan {

ScreenPoint word_centre_on_screen(const WordRow& word, const ScreenReading& reading) {
    const int image_x = word.left + word.width / 2;
    const int image_y = word.top + word.height / 2;
    return ScreenPoint{image_x / reading.scale + reading.region_x,
                       image_y / reading.scale + reading.region_y};
}

ScreenReading read_screen(ScreenCapture& capture, Recogniser& recogniser,
                          const std::optional<Region>& region) {
    Image screen = capture.capture_screen();
    if (!region) {
        return ScreenReading{recogniser.recognise_words(std::move(screen)), 0, 0, 1};
    }
    const auto on_screen = clip_region(*region, static_cast<int>(pixGetWidth(screen.get())),
                                       static_cast<int>(pixGetHeight(screen.get())));
    if (!on_screen) {
        return ScreenReading{{}, region->x, region->y, region_scale};
    }
    Image prepared = prepare_region_image(screen.get(), *on_screen);
    screen.reset();
    return ScreenReading{recogniser.recognise_words(std::move(prepared)), on_screen->x,
                         on_screen->y, region_scale};
}

}  // namespace scan
