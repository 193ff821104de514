#include "scan/region_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "scan/failure.h"

// The enhancements are written here rather than taken from Leptonica: its blending only
// mixes with fractions from 0 to 1, while a factor above 1 extrapolates, and its kernel
// convolution takes the absolute value of negative sums, overflows 8-bit results and
// mirrors the border instead of keeping it. They follow the imaging library that OCR
// scripts commonly use, so that a region reads as it does there.
//
// A region is prepared on every scan cycle, so the preparation must cost little next to
// the engine. It takes two passes: the first enlarges the region and sums its channels for
// the mean grey that the contrast needs; the second raises the contrast and the sharpness
// and sharpens, row by row while the rows around are in the cache, and writes the engine's
// image. Each step is a plain loop over one channel of a row, whose values all fit in 16
// bits, which the compiler turns into vector code.

namespace scan {
namespace {

using Byte = std::uint8_t;
using Channels = std::array<std::vector<Byte>, 3>;  // red, green, blue

// Enlarged three times, column 3k + p (and row 3k + p) lies p thirds of the way from
// source column k to column k + 1. Leptonica's linear interpolation (pixScaleLI) finds
// that position in sixteenths of a pixel, 16 / 3 * (3k + p) in single precision cut to an
// integer, which is 16 k + 5 p for every size a screen can have (the tests compare with
// it), so the weights of the two source pixels are fixed for each phase p. Past the last
// source column (and row) it takes the last one again.
struct Weights {
    std::uint16_t near;
    std::uint16_t far;
};
constexpr std::array<Weights, region_scale> phase_weights{{{16, 0}, {11, 5}, {6, 10}}};
static_assert(region_scale == 3, "the phase weights are those of thirds");

// The enlarged region as three planes of bytes. Each row keeps the columns of a phase
// together: the `source_width` columns 3k first, then those of 3k + 1, then 3k + 2, so
// that each step reads neighbours at fixed offsets; the columns take their places again
// when the rows are written into the engine's image.
struct PhasePlanes {
    int source_width = 0;
    int width = 0;  // 3 * source_width
    int height = 0;
    std::array<std::unique_ptr<Byte[]>, 3> channel;

    PhasePlanes(int source_width_, int source_height)
        : source_width(source_width_),
          width(region_scale * source_width_),
          height(region_scale * source_height) {
        for (auto& plane : channel) {  // every byte is written
            plane =
                std::make_unique_for_overwrite<Byte[]>(static_cast<std::size_t>(width) * height);
        }
    }

    const Byte* row(int c, int y) const {
        return channel[c].get() + static_cast<std::ptrdiff_t>(y) * width;
    }
    Byte* row(int c, int y) { return channel[c].get() + static_cast<std::ptrdiff_t>(y) * width; }
};

// The region's pixels, one plane per channel, each row followed by its last pixel again.
Channels split_region(const Pix* screen, const Region& region) {
    Pix* pix = const_cast<Pix*>(screen);  // Leptonica's getters take no const
    const int stride = region.width + 1;
    Channels planes;
    for (auto& plane : planes) {
        plane.resize(static_cast<std::size_t>(stride) * region.height);
    }
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < region.height; ++y) {
        const std::uint32_t* in =
            pixGetData(pix) + static_cast<std::ptrdiff_t>(region.y + y) * wpl + region.x;
        const std::size_t start = static_cast<std::size_t>(y) * stride;
        Byte* r = planes[0].data() + start;
        Byte* g = planes[1].data() + start;
        Byte* b = planes[2].data() + start;
        for (int x = 0; x < region.width; ++x) {
            r[x] = red_of(in[x]);
            g[x] = green_of(in[x]);
            b[x] = blue_of(in[x]);
        }
        r[region.width] = r[region.width - 1];
        g[region.width] = g[region.width - 1];
        b[region.width] = b[region.width - 1];
    }
    return planes;
}

// A source row weighed across: each phase from the pixels k and k + 1, exact, plus 8. The
// weights down add up to 16, so the 8 becomes the 128 that rounds the result.
void interpolate_across(const Byte* source, std::uint16_t* out, int source_width) {
    for (int p = 0; p < region_scale; ++p) {
        const Weights w = phase_weights[p];
        std::uint16_t* phase = out + static_cast<std::ptrdiff_t>(p) * source_width;
        for (int k = 0; k < source_width; ++k) {
            phase[k] = static_cast<std::uint16_t>(w.near * source[k] + w.far * source[k + 1] + 8);
        }
    }
}

// An enlarged row from the two source rows around it weighed across, rounded, and the sum
// of its bytes. The sum is taken in parts of 256 bytes, which fit in 16 bits as everything
// else.
std::uint64_t interpolate_down(const std::uint16_t* upper, const std::uint16_t* lower, Weights w,
                               Byte* out, int count) {
    std::uint64_t sum = 0;
    for (int start = 0; start < count; start += 256) {
        const int end = std::min(count, start + 256);
        std::uint16_t part = 0;
        for (int i = start; i < end; ++i) {
            const auto weighed = static_cast<std::uint16_t>(w.near * upper[i] + w.far * lower[i]);
            out[i] = static_cast<Byte>(weighed >> 8);
            part = static_cast<std::uint16_t>(part + out[i]);
        }
        sum += part;
    }
    return sum;
}

// The region enlarged three times, and the sum of each channel over it. Leptonica rounds
// once, after weighing four source pixels with the products of the two axes' weights; that
// splits into a step across, exact (at most 16 * 255 + 8), and one down, rounded (at most
// 16 * 16 * 255 + 128), both in 16 bits. Across comes first, once for each source row,
// which serves up to six enlarged rows.
PhasePlanes enlarge(const Pix* screen, const Region& region, std::array<std::uint64_t, 3>& sums) {
    const int n = region.width;
    PhasePlanes out(n, region.height);
    const Channels source = split_region(screen, region);
    std::array<std::vector<std::uint16_t>, 2> across;  // two source rows, by parity
    for (auto& row : across) {
        row.resize(out.width);
    }
    for (int c = 0; c < 3; ++c) {
        const auto source_row = [&](int t) {
            return source[c].data() + static_cast<std::ptrdiff_t>(t) * (n + 1);
        };
        for (int y = 0; y < out.height; ++y) {
            const int top = y / region_scale;
            const int bottom = std::min(top + 1, region.height - 1);
            if (y == 0) {
                interpolate_across(source_row(top), across[top % 2].data(), n);
            }
            if (y % region_scale == 0 && bottom != top) {
                interpolate_across(source_row(bottom), across[bottom % 2].data(), n);
            }
            sums[c] += interpolate_down(across[top % 2].data(), across[bottom % 2].data(),
                                        phase_weights[y % region_scale], out.row(c, y), out.width);
        }
    }
    return out;
}

// The rounded mean grey, 0.299 R + 0.587 G + 0.114 B, from the channels' sums: in
// thousandths, so that it is exact and rounds half up.
Byte mean_grey(const std::array<std::uint64_t, 3>& sums, std::size_t count) {
    const std::uint64_t grey = 299 * sums[0] + 587 * sums[1] + 114 * sums[2];
    const std::uint64_t scale = 1000 * static_cast<std::uint64_t>(count);
    return static_cast<Byte>((grey + scale / 2) / scale);
}

int clamped(int value) {
    return std::clamp(value, 0, 255);
}

// Between the filters a row's values (0 to 255) are kept in 16 bits, as they are
// computed: the next step then reads them without widening each one again.
using Value = std::uint16_t;

// Contrast 1.5: floor(m + 1.5 (in - m)) = floor((3 in - m) / 2). With it, each column's
// sum over the new row and the two above it, for the sharpness of the row above.
void raise_contrast(const Byte* in, Byte mean, const Value* above2, const Value* above, Value* out,
                    std::uint16_t* columns, int count) {
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<Value>(clamped(static_cast<std::int16_t>(3 * in[i] - mean) >> 1));
        columns[i] = static_cast<std::uint16_t>(above2[i] + above[i] + out[i]);
    }
}

// Sharpness 2.0: floor(s + 2 (c - s)) = 2 c - s, s being the smoothing (5 c + n) / 13
// rounded, n the eight neighbours' sum. With the 3x3 sum b = c + n that is
// (4 c + b + 6.5) / 13 cut, = (4 c + b + 6) / 13 cut, since 4 c + b is a whole number.
struct RaiseSharpness {
    static int apply(int centre, int box_sum) {
        const auto smoothed = static_cast<std::uint16_t>(4 * centre + box_sum + 6) / 13;
        return clamped(static_cast<std::int16_t>(2 * centre - smoothed));
    }
};

// The -2 around 32, over 16, filter, rounded: (32 c - 2 n + 8) / 16 = (17 c - b + 4) / 8,
// floored, with b = c + n the 3x3 sum.
struct Sharpen {
    static int apply(int centre, int box_sum) {
        return clamped(static_cast<std::int16_t>(17 * centre - box_sum + 4) >> 3);
    }
};

// A run of pixels through a 3x3 filter, given the sums over the three rows of the
// columns on their left, their own and on their right.
template <typename Filter, typename Out>
void filter_run(const Value* centre, const std::uint16_t* left, const std::uint16_t* middle,
                const std::uint16_t* right, Out* out, int count) {
    for (int i = 0; i < count; ++i) {
        const auto box_sum = static_cast<std::uint16_t>(left[i] + middle[i] + right[i]);
        out[i] = static_cast<Out>(Filter::apply(centre[i], box_sum));
    }
}

// Each column's sum over three rows.
void sum_columns(const Value* above, const Value* here, const Value* below, std::uint16_t* columns,
                 int count) {
    for (int i = 0; i < count; ++i) {
        columns[i] = static_cast<std::uint16_t>(above[i] + here[i] + below[i]);
    }
}

// One row of phase planes through a 3x3 filter, given each column's sum over the row and
// the rows above and below it; the first and last columns stay as they were.
template <typename Filter, typename Out>
void filter_row(const Value* here, const std::uint16_t* columns, Out* out, int source_width) {
    const int n = source_width;
    // Column 3k + p has 3k + p - 1 on its left and 3k + p + 1 on its right: the previous
    // and the next phase, which for the phases 0 and 2 is that of source column k - 1 or
    // k + 1. The first and last columns read a neighbour from the wrong phase instead of
    // none, and are put back afterwards.
    const std::uint16_t* phase0 = columns;
    const std::uint16_t* phase1 = phase0 + n;
    const std::uint16_t* phase2 = phase1 + n;
    filter_run<Filter>(here, phase2 - 1, phase0, phase1, out, n);
    filter_run<Filter>(here + n, phase0, phase1, phase2, out + n, n);
    filter_run<Filter>(here + 2 * n, phase1, phase2, phase0 + 1, out + 2 * n, n);
    out[0] = static_cast<Out>(here[0]);
    out[3 * n - 1] = static_cast<Out>(here[3 * n - 1]);
}

// Leptonica keeps a pixel in a 32-bit word, red in the top byte and alpha in the lowest:
// on a little-endian machine its bytes in memory are alpha, blue, green, red. Written a
// byte at a time, the packing is a vector interleave.
static_assert(std::endian::native == std::endian::little && L_RED_SHIFT == 24 &&
                  L_GREEN_SHIFT == 16 && L_BLUE_SHIFT == 8,
              "the pixel bytes are written in Leptonica's order on a little-endian machine");

// Writes a row of phase planes into a row of the image, each column in its place.
void write_row(const Channels& row, int source_width, std::vector<std::uint32_t>& words,
               std::uint32_t* out) {
    const int width = 3 * source_width;
    auto* bytes = reinterpret_cast<Byte*>(words.data());
    for (int i = 0; i < width; ++i) {
        bytes[4 * i] = 0xff;  // alpha, as rgb_pixel leaves it
        bytes[4 * i + 1] = row[2][i];
        bytes[4 * i + 2] = row[1][i];
        bytes[4 * i + 3] = row[0][i];
    }
    const std::uint32_t* phase0 = words.data();
    const std::uint32_t* phase1 = phase0 + source_width;
    const std::uint32_t* phase2 = phase1 + source_width;
    for (int k = 0; k < source_width; ++k) {
        out[3 * k] = phase0[k];
        out[3 * k + 1] = phase1[k];
        out[3 * k + 2] = phase2[k];
    }
}

// Contrast, sharpness and sharpening, each row as soon as the rows it needs are done, and
// the result written into `image`. The 3x3 filters leave the first and last rows as they
// were.
void enhance(const PhasePlanes& planes, Byte mean, Pix* image) {
    const int width = planes.width, height = planes.height, n = planes.source_width;
    std::vector<std::uint16_t> columns(width);
    std::vector<std::uint32_t> words(width);
    std::array<std::vector<Value>, 3> contrast, sharpness;  // the last three rows of each
    Channels result;                                        // one row
    for (int c = 0; c < 3; ++c) {
        contrast[c].resize(3 * static_cast<std::size_t>(width));
        sharpness[c].resize(3 * static_cast<std::size_t>(width));
        result[c].resize(static_cast<std::size_t>(width));
    }
    const auto row_of = [width](std::vector<Value>& rows, int y) {  // y >= -3
        return rows.data() + static_cast<std::ptrdiff_t>((y + 3) % 3) * width;
    };
    const int wpl = pixGetWpl(image);
    for (int y = 0; y < height + 2; ++y) {
        const int smooth_row = y - 1, sharp_row = y - 2;  // rows done in this step
        for (int c = 0; c < 3; ++c) {
            if (y < height) {
                raise_contrast(planes.row(c, y), mean, row_of(contrast[c], y - 2),
                               row_of(contrast[c], y - 1), row_of(contrast[c], y), columns.data(),
                               width);
            }
            if (smooth_row == 0 || smooth_row == height - 1) {
                std::copy_n(row_of(contrast[c], smooth_row), width,
                            row_of(sharpness[c], smooth_row));
            } else if (smooth_row > 0 && smooth_row < height - 1) {
                filter_row<RaiseSharpness>(row_of(contrast[c], smooth_row), columns.data(),
                                           row_of(sharpness[c], smooth_row), n);
            }
            if (sharp_row == 0 || sharp_row == height - 1) {
                const Value* values = row_of(sharpness[c], sharp_row);
                std::transform(values, values + width, result[c].begin(),
                               [](Value value) { return static_cast<Byte>(value); });
            } else if (sharp_row > 0 && sharp_row < height - 1) {
                sum_columns(row_of(sharpness[c], sharp_row - 1), row_of(sharpness[c], sharp_row),
                            row_of(sharpness[c], sharp_row + 1), columns.data(), width);
                filter_row<Sharpen>(row_of(sharpness[c], sharp_row), columns.data(),
                                    result[c].data(), n);
            }
        }
        if (sharp_row >= 0) {
            write_row(result, n, words,
                      pixGetData(image) + static_cast<std::ptrdiff_t>(sharp_row) * wpl);
        }
    }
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
    std::array<std::uint64_t, 3> sums{};
    const PhasePlanes planes = enlarge(screen, region, sums);
    const Byte mean = mean_grey(sums, static_cast<std::size_t>(planes.width) * planes.height);
    Image image = make_image_for_overwrite(planes.width, planes.height);
    enhance(planes, mean, image.get());
    // As pixScaleLI would leave it.
    pixCopyResolution(image.get(), pix);
    pixScaleResolution(image.get(), region_scale, region_scale);
    return image;
}

}  // namespace scan
