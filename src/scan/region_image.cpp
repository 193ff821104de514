#include "scan/region_image.h"
#include "scan/failure.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

// The enhancements are written here rather than taken from Leptonica: its blending only
// mixes with fractions from 0 to 1, while a factor above 1 extrapolates, and its kernel
// convolution takes the absolute value of negative sums, overflows 8-bit results and
// mirrors the border instead of keeping it. They follow the imaging library that OCR
// scripts commonly use, so that a region reads as it does there.

namespace scan {
namespace {

using Byte = std::uint8_t;

// An image as three planes of bytes (red, green, blue), rows of `width` bytes: each step
// is then a plain loop over bytes, which the compiler turns into vector code.
struct Planes {
    int width = 0;
    int height = 0;
    std::array<std::vector<Byte>, 3> channel;
};

Planes split(const Pix* image) {
    Pix* pix = const_cast<Pix*>(image);  // Leptonica's getters take no const
    Planes planes{static_cast<int>(pixGetWidth(pix)), static_cast<int>(pixGetHeight(pix)), {}};
    const auto size = static_cast<std::size_t>(planes.width) * planes.height;
    for (auto& plane : planes.channel) {
        plane.resize(size);
    }
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < planes.height; ++y) {
        const std::uint32_t* row = pixGetData(pix) + static_cast<std::ptrdiff_t>(y) * wpl;
        const std::size_t start = static_cast<std::size_t>(y) * planes.width;
        for (int x = 0; x < planes.width; ++x) {
            planes.channel[0][start + x] = red_of(row[x]);
            planes.channel[1][start + x] = green_of(row[x]);
            planes.channel[2][start + x] = blue_of(row[x]);
        }
    }
    return planes;
}

// Writes the planes into an image of their size.
void join(const Planes& planes, Pix* image) {
    const int wpl = pixGetWpl(image);
    for (int y = 0; y < planes.height; ++y) {
        std::uint32_t* row = pixGetData(image) + static_cast<std::ptrdiff_t>(y) * wpl;
        const std::size_t start = static_cast<std::size_t>(y) * planes.width;
        for (int x = 0; x < planes.width; ++x) {
            row[x] = rgb_pixel(planes.channel[0][start + x], planes.channel[1][start + x],
                               planes.channel[2][start + x]);
        }
    }
}

Byte clamped(int value) {
    return static_cast<Byte>(std::clamp(value, 0, 255));
}

// out = floor(m + 1.5 (in - m)) = floor((3 in - m) / 2), m being the rounded mean grey.
void raise_contrast(Planes& planes) {
    std::array<std::uint64_t, 3> sums{};  // the mean grey is linear in each channel's sum
    for (int c = 0; c < 3; ++c) {
        const auto& plane = planes.channel[c];
        sums[c] = std::accumulate(plane.begin(), plane.end(), std::uint64_t{0});
    }
    // In thousandths, so that the mean is exact and rounds half up.
    const std::uint64_t grey = 299 * sums[0] + 587 * sums[1] + 114 * sums[2];
    const std::uint64_t scale = 1000 * planes.channel[0].size();
    const auto mean = static_cast<int>((grey + scale / 2) / scale);
    for (auto& plane : planes.channel) {
        for (Byte& value : plane) {
            value = clamped((3 * value - mean) >> 1);  // >> floors, also below 0
        }
    }
}

// Replaces every pixel but the one-pixel border with `filter(centre, neighbours)`, clamped,
// `neighbours` being the sum of its eight neighbours as they were before the filter.
template <typename Filter>
void filter_inner_pixels(Planes& planes, std::vector<Byte>& scratch, Filter filter) {
    const int width = planes.width, height = planes.height;
    if (width < 3 || height < 3) {
        return;
    }
    for (auto& plane : planes.channel) {
        scratch = plane;  // for the border
        for (int y = 1; y < height - 1; ++y) {
            const Byte* above = plane.data() + static_cast<std::ptrdiff_t>(y - 1) * width;
            const Byte* here = above + width;
            const Byte* below = here + width;
            Byte* out = scratch.data() + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 1; x < width - 1; ++x) {
                const int neighbours = above[x - 1] + above[x] + above[x + 1] + here[x - 1] +
                                       here[x + 1] + below[x - 1] + below[x] + below[x + 1];
                out[x] = clamped(filter(int{here[x]}, neighbours));
            }
        }
        plane.swap(scratch);
    }
}

// out = floor(s + 2.0 (c - s)) = 2 c - s, s = (5 c + n) / 13 rounded = (10 c + 2 n + 13) / 26.
int raise_sharpness(int centre, int neighbours) {
    return 2 * centre - (10 * centre + 2 * neighbours + 13) / 26;
}

// (32 c - 2 n) / 16, rounded half up; >> floors, also below 0.
int sharpen(int centre, int neighbours) {
    return (32 * centre - 2 * neighbours + 8) >> 4;
}

}  // namespace

Image prepare_region_image(const Pix* screen, const Region& region) {
    Pix* pix = const_cast<Pix*>(screen);
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 ||
        region.x + region.width > static_cast<int>(pixGetWidth(pix)) ||
        region.y + region.height > static_cast<int>(pixGetHeight(pix))) {
        throw Failure("the region does not lie on the screen image",
                      "область не лежит на снимке экрана");
    }
    Box* box = boxCreate(region.x, region.y, region.width, region.height);
    const Image cropped{pixClipRectangle(pix, box, nullptr)};
    boxDestroy(&box);
    Image enlarged{cropped ? pixScaleLI(cropped.get(), region_scale, region_scale) : nullptr};
    if (!enlarged) {
        throw Failure("cannot crop and enlarge the region",
                      "не удалось вырезать и увеличить область");
    }
    Planes planes = split(enlarged.get());
    raise_contrast(planes);
    std::vector<Byte> scratch;
    filter_inner_pixels(planes, scratch, raise_sharpness);
    filter_inner_pixels(planes, scratch, sharpen);
    join(planes, enlarged.get());
    pixSetSpp(enlarged.get(), 3);
    return enlarged;
}

}  // namespace scan
