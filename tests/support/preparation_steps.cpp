/*
 * Computes the image preparation in plain integer and double arithmetic, as a reference for tests.
 * prepare_step_by_step() crops and enlarges into a new image, then changes that image in place
 * through contrast, sharpness and sharpening. Each step reads all pixels into an RgbImage,
 * computes, and writes them back, so every step starts from values already rounded and clamped by
 * the one before; changing their order changes the result.
 */
#include "support/preparation_steps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "scan/region_image.h"

// Blends are cut to an integer and clamped to 0..255; the 3x3 filters round to the
// nearest integer and leave the one-pixel border as it was.

namespace testing_support {
namespace {

using Rgb = std::array<int, 3>;

// An image's pixels as red, green and blue values, read once.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    const Rgb& at(int x, int y) const {
        // Rows lie one after another; nothing checks the range, so callers keep x and y inside the
        // image.
        return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
    Rgb& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
};

RgbImage read(const Pix* image) {
    // The cast only satisfies Leptonica's parameter types; the pixels are just read.
    Pix* pix = const_cast<Pix*>(image);
    RgbImage out{static_cast<int>(pixGetWidth(pix)), static_cast<int>(pixGetHeight(pix)), {}};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            Rgb& c = out.at(x, y);
            pixGetRGBPixel(pix, x, y, &c[0], &c[1], &c[2]);
        }
    }
    return out;
}

void write(const RgbImage& image, Pix* out) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& c = image.at(x, y);
            pixSetRGBPixel(out, x, y, c[0], c[1], c[2]);
        }
    }
}

// floor(base + factor * (value - base)), clamped to 0..255.
int blend(int base, int value, double factor) {
    // With base 100 and factor 1.5, value 51 gives 26.5 and so 26, while value 20 gives -20 and so
    // 0.
    return static_cast<int>(std::clamp(std::floor(base + factor * (value - base)), 0.0, 255.0));
}

// Replaces each inner pixel's channels with filter(centre, sum of the eight neighbours).
template <typename Filter>
void filter_3x3(Pix* image, Filter filter) {
    const RgbImage in = read(image);
    // Results go to a copy, so pixels already filtered do not feed into their neighbours. The copy
    // also supplies the untouched border; an image under three pixels wide or high has no inner
    // pixel and stays as it is.
    RgbImage out = in;
    for (int y = 1; y + 1 < in.height; ++y) {
        for (int x = 1; x + 1 < in.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Starts at minus the centre because the loops below add all nine pixels.
                int neighbours = -in.at(x, y)[c];
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        neighbours += in.at(x + dx, y + dy)[c];
                    }
                }
                out.at(x, y)[c] = filter(in.at(x, y)[c], neighbours);
            }
        }
    }
    write(out, image);
}

}  // namespace

scan::Image crop_image(const Pix* screen, const scan::Region& region) {
    ::Box* box = boxCreate(region.x, region.y, region.width, region.height);
    scan::Image cropped{pixClipRectangle(const_cast<Pix*>(screen), box, nullptr)};
    // Freed before the check, so that the throw does not leak it.
    boxDestroy(&box);
    if (!cropped) {
        throw std::runtime_error("cannot crop the screen image to the region");
    }
    return cropped;
}

// Each destination pixel takes the four nearest source pixels, weighted by sixteenths of
// a pixel; Leptonica finds the source position in single precision, and so does this.
scan::Image enlarge_image(const Pix* image, int factor) {
    const RgbImage in = read(image);
    RgbImage out{in.width * factor, in.height * factor, {}};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    const float scale_x = 16.f * static_cast<float>(in.width) / static_cast<float>(out.width);
    const float scale_y = 16.f * static_cast<float>(in.height) / static_cast<float>(out.height);
    for (int i = 0; i < out.height; ++i) {
        const int y_sixteenths = static_cast<int>(scale_y * static_cast<float>(i));
        const int top = y_sixteenths / 16, down = y_sixteenths % 16;
        const int bottom = std::min(top + 1, in.height - 1);
        for (int j = 0; j < out.width; ++j) {
            // Enlarging width 10 three times gives a step of 5.33 sixteenths: j = 4 becomes 21,
            // which is left = 1 and across = 5.
            const int x_sixteenths = static_cast<int>(scale_x * static_cast<float>(j));
            const int left = x_sixteenths / 16, across = x_sixteenths % 16;
            // At the last column there is no right neighbour, so the column is used twice;
            // `bottom` does the same for the last row.
            const int right = std::min(left + 1, in.width - 1);
            for (int c = 0; c < 3; ++c) {
                const int sum = (16 - across) * (16 - down) * in.at(left, top)[c] +
                                across * (16 - down) * in.at(right, top)[c] +
                                (16 - across) * down * in.at(left, bottom)[c] +
                                across * down * in.at(right, bottom)[c];
                // The four weights add up to 16 * 16 = 256, and adding 128 rounds to the nearest
                // integer.
                out.at(j, i)[c] = (sum + 128) / 256;
            }
        }
    }
    scan::Image enlarged = scan::make_image(out.width, out.height);
    write(out, enlarged.get());
    return enlarged;
}

void enhance_contrast(Pix* image, double factor) {
    RgbImage pixels = read(image);
    // The mean grey, 0.299 R + 0.587 G + 0.114 B, summed in thousandths to be exact.
    std::uint64_t sum = 0;
    for (const Rgb& c : pixels.pixels) {
        sum += static_cast<std::uint64_t>(299 * c[0] + 587 * c[1] + 114 * c[2]);
    }
    const std::uint64_t count = 1000 * pixels.pixels.size();
    // Two grey pixels of 10 and 11 give sum 21000 and count 2000, so (21000 + 1000) / 2000 = 11.
    const auto mean = static_cast<int>((sum + count / 2) / count);  // half rounds up
    for (Rgb& c : pixels.pixels) {
        for (int& value : c) {
            value = blend(mean, value, factor);
        }
    }
    write(pixels, image);
}

void enhance_sharpness(Pix* image, double factor) {
    filter_3x3(image, [factor](int centre, int neighbours) {
        // (5 c + n) / 13 never falls halfway between two integers.
        const auto smooth = static_cast<int>(std::lround((5.0 * centre + neighbours) / 13.0));
        // Centre 100 with neighbours adding up to 488 smooths to 988 / 13 = 76; factor 2 then
        // gives 76 + 2 * 24 = 124.
        return blend(smooth, centre, factor);
    });
}

void sharpen(Pix* image) {
    filter_3x3(image, [](int centre, int neighbours) {
        // The weights add up to 32 - 8 * 2 = 16, so flat areas keep their value. Centre 100 among
        // eight neighbours of 90 gives (3200 - 1440) / 16 = 110.
        const double value = std::floor((32.0 * centre - 2.0 * neighbours) / 16.0 + 0.5);
        return static_cast<int>(std::clamp(value, 0.0, 255.0));
    });
}

scan::Image prepare_step_by_step(const Pix* screen, const scan::Region& region) {
    scan::Image image = enlarge_image(crop_image(screen, region).get(), scan::region_scale);
    enhance_contrast(image.get(), 1.5);
    enhance_sharpness(image.get(), 2.0);
    sharpen(image.get());
    return image;
}

}  // namespace testing_support
