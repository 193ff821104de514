#pragma once

#include <memory>

#include <leptonica/allheaders.h>

namespace scan {

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};

// A screen image: 32 bits per pixel, red, green and blue (Leptonica's RGB layout),
// one image pixel per screen pixel.
using Image = std::unique_ptr<Pix, PixDeleter>;

// A new image of the given size, every pixel black. Throws when out of memory.
Image make_image(int width, int height);
// The same with the pixels left as they come, for an image that is then written in full.
Image make_image_for_overwrite(int width, int height);

}  // namespace scan
