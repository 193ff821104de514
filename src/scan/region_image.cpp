#include "scan/region_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

// Leptonica does the cropping and the enlargement. The enhancements are written here:
// its blending only mixes with fractions from 0 to 1, while an enhancement factor above 1
// extrapolates, and its kernel convolution takes the absolute value of negative sums,
// overflows 8-bit results and mirrors the border instead of keeping it.
//
// The definitions follow the imaging library that OCR scripts commonly use: blends are
// clamped to 0..255 and cut to an integer, convolutions round to the nearest integer,
// and the 3x3 filters leave the one-pixel border as it was.

namespace scan {
namespace {

using Lut = std::array<std::uint8_t, 256>;

std::uint8_t clamp_to_byte(double value) {
    if (value <= 0.0) {
        return 0;
    }
    if (value >= 255.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(value);
}

// A blend of each value with `base`: base + factor * (value - base), as a table.
Lut blend_table(int base, double factor) {
    Lut lut{};
    for (int value = 0; value < 256; ++value) {
        lut[value] = clamp_to_byte(base + factor * (value - base));
    }
    return lut;
}

int channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xff);
}

constexpr std::array<int, 3> channel_shifts{L_RED_SHIFT, L_GREEN_SHIFT, L_BLUE_SHIFT};

std::uint32_t compose(const std::array<int, 3>& rgb) {
    return (static_cast<std::uint32_t>(rgb[0]) << L_RED_SHIFT) |
           (static_cast<std::uint32_t>(rgb[1]) << L_GREEN_SHIFT) |
           (static_cast<std::uint32_t>(rgb[2]) << L_BLUE_SHIFT) | 0xffu;
}

// Applies `filter(centre, neighbours_sum)` to every channel of every inner pixel; the
// one-pixel border stays as it was. `filter` gets the centre value and the sum of its
// eight neighbours.
template <typename Filter>
void filter_3x3(Pix* image, Filter filter) {
    const int width = static_cast<int>(pixGetWidth(image));
    const int height = static_cast<int>(pixGetHeight(image));
    if (width < 3 || height < 3) {
        return;
    }
    const int wpl = pixGetWpl(image);
    std::uint32_t* data = pixGetData(image);
    // The source rows are read from a copy of the previous, current and next row.
    std::vector<std::uint32_t> above(data, data + width);
    std::vector<std::uint32_t> here(width);
    for (int y = 1; y < height - 1; ++y) {
        std::uint32_t* row = data + static_cast<std::ptrdiff_t>(y) * wpl;
        const std::uint32_t* below = row + wpl;
        std::copy(row, row + width, here.begin());
        for (int x = 1; x < width - 1; ++x) {
            std::array<int, 3> out{};
            for (int c = 0; c < 3; ++c) {
                const int s = channel_shifts[c];
                const int neighbours = channel(above[x - 1], s) + channel(above[x], s) +
                                       channel(above[x + 1], s) + channel(here[x - 1], s) +
                                       channel(here[x + 1], s) + channel(below[x - 1], s) +
                                       channel(below[x], s) + channel(below[x + 1], s);
                out[c] = filter(channel(here[x], s), neighbours);
            }
            row[x] = compose(out);
        }
        above.swap(here);
    }
}

}  // namespace

Image crop_image(const Pix* screen, const Region& region) {
    Box* box = boxCreate(region.x, region.y, region.width, region.height);
    Image cropped{pixClipRectangle(const_cast<Pix*>(screen), box, nullptr)};
    boxDestroy(&box);
    if (!cropped) {
        throw std::runtime_error("cannot crop the screen image to the region");
    }
    return cropped;
}

Image enlarge_image(const Pix* image, int factor) {
    // Leptonica has no bicubic scaling; its linear interpolation is the next best.
    Image enlarged{pixScaleLI(const_cast<Pix*>(image), static_cast<float>(factor),
                              static_cast<float>(factor))};
    if (!enlarged) {
        throw std::runtime_error("cannot enlarge the region image");
    }
    return enlarged;
}

void enhance_contrast(Pix* image, double factor) {
    const int width = static_cast<int>(pixGetWidth(image));
    const int height = static_cast<int>(pixGetHeight(image));
    const int wpl = pixGetWpl(image);
    std::uint32_t* data = pixGetData(image);
    if (width == 0 || height == 0) {
        return;
    }
    // Mean grey, 0.299 R + 0.587 G + 0.114 B, summed exactly in thousandths.
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = data + static_cast<std::ptrdiff_t>(y) * wpl;
        for (int x = 0; x < width; ++x) {
            sum += 299u * channel(row[x], L_RED_SHIFT) + 587u * channel(row[x], L_GREEN_SHIFT) +
                   114u * channel(row[x], L_BLUE_SHIFT);
        }
    }
    const std::uint64_t scale = 1000ull * width * height;
    const int mean = static_cast<int>((sum + scale / 2) / scale);
    const Lut lut = blend_table(mean, factor);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = data + static_cast<std::ptrdiff_t>(y) * wpl;
        for (int x = 0; x < width; ++x) {
            row[x] =
                compose({lut[channel(row[x], L_RED_SHIFT)], lut[channel(row[x], L_GREEN_SHIFT)],
                         lut[channel(row[x], L_BLUE_SHIFT)]});
        }
    }
}

void enhance_sharpness(Pix* image, double factor) {
    filter_3x3(image, [factor](int centre, int neighbours) {
        const int smooth = (2 * (5 * centre + neighbours) + 13) / 26;  // rounded sum / 13
        return static_cast<int>(clamp_to_byte(smooth + factor * (centre - smooth)));
    });
}

void sharpen(Pix* image) {
    filter_3x3(image, [](int centre, int neighbours) {
        const int sum = 32 * centre - 2 * neighbours + 8;  // + 8: rounds the division by 16
        return sum <= 0 ? 0 : std::min(255, sum / 16);
    });
}

Image prepare_region_image(const Pix* screen, const Region& region) {
    const Image cropped = crop_image(screen, region);
    Image image = enlarge_image(cropped.get(), region_scale);
    enhance_contrast(image.get(), 1.5);
    enhance_sharpness(image.get(), 2.0);
    sharpen(image.get());
    return image;
}

}  // namespace scan
