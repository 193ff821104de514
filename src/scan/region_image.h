#pragma once

#include "scan/image.h"
#include "scan/region.h"

namespace scan {

// How much a region is enlarged before recognition.
inline constexpr int region_scale = 3;

// The region of the captured screen made ready for the engine:
//  1. cropped and enlarged three times with Leptonica's linear interpolation (pixScaleLI);
//  2. contrast raised by 1.5: out = m + 1.5 (in - m) per channel, m being the rounded mean
//     grey (0.299 R + 0.587 G + 0.114 B) of the enlarged region;
//  3. sharpness raised by 2.0: out = s + 2.0 (in - s), s being the 1 1 1 / 1 5 1 / 1 1 1
//     smoothing, rounded;
//  4. sharpened once with the -2 around 32, over 16, filter, rounded.
// Blends are cut to an integer, every value is clamped to 0..255, and the 3x3 filters leave
// the one-pixel border as it was. `region` must lie on the screen (see clip_region).
Image prepare_region_image(const Pix* screen, const Region& region);

}  // namespace scan
