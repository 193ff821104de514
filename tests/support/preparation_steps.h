#pragma once

#include "scan/image.h"
#include "scan/region.h"

// The steps of scan::prepare_region_image one at a time, each written as its definition
// reads, pixel by pixel through Leptonica's own pixel access: what the tests compare the
// program's preparation with. Slow, and meant to be obviously right.
namespace testing_support {

scan::Image crop_image(const Pix* screen, const scan::Region& region);
// Leptonica's linear interpolation to `factor` times the size.
scan::Image enlarge_image(const Pix* image, int factor);
// out = m + factor * (in - m) per channel, m being the rounded mean grey of the image.
void enhance_contrast(Pix* image, double factor);
// out = s + factor * (in - s), s being the rounded 1 1 1 / 1 5 1 / 1 1 1 smoothing.
void enhance_sharpness(Pix* image, double factor);
// The -2 around 32, over 16, sharpening filter, rounded.
void sharpen(Pix* image);

// All of them in order, with the program's scale and factors.
scan::Image prepare_step_by_step(const Pix* screen, const scan::Region& region);

}  // namespace testing_support
