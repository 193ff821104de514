#pragma once

#include "scan/image.h"
#include "scan/region.h"

namespace scan {

// How much a region is enlarged before recognition.
inline constexpr int region_scale = 3;

// The region of the captured screen made ready for the engine: cropped, enlarged three
// times, its contrast raised by 1.5, its sharpness by 2.0, then sharpened once.
// `region` must lie on the screen (see clip_region).
Image prepare_region_image(const Pix* screen, const Region& region);
// The same with the given row loops (the tests compare the plain and the vector ones).
struct PreparationRows;
Image prepare_region_image(const Pix* screen, const Region& region, const PreparationRows& rows);

// The steps, in the order prepare_region_image takes them.
Image crop_image(const Pix* screen, const Region& region);
Image enlarge_image(const Pix* image, int factor);
// out = m + factor * (in - m) per channel, m being the rounded mean grey of the image.
void enhance_contrast(Pix* image, double factor);
// out = smooth + factor * (in - smooth), smooth being the 1 1 1 / 1 5 1 / 1 1 1 blur.
void enhance_sharpness(Pix* image, double factor);
// The -2 around 32, over 16, sharpening filter.
void sharpen(Pix* image);

}  // namespace scan
