#include "scan/region_image.h"

#include "scan/preparation_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The preparation works on three planes of bytes (red, green, blue), which keeps each
// step a plain loop that the compiler turns into vector code: a region is polled several
// times a second, and its preparation must cost little next to its recognition.
//
// The enlargement is Leptonica's linear interpolation (pixScaleLI), computed here in two
// passes (across, then down) with the same arithmetic, so its result is the same to the
// bit (the tests compare). Leptonica has no bicubic scaling. The enhancements are written
// here too: its blending only mixes with fractions from 0 to 1, while a factor above 1
// extrapolates, and its kernel convolution takes the absolute value of negative sums,
// overflows 8-bit results and mirrors the border instead of keeping it.
//
// The definitions follow the imaging library that OCR scripts commonly use: blends are
// clamped to 0..255 and cut to an integer, convolutions round to the nearest integer,
// and the 3x3 filters leave the one-pixel border as it was.

namespace scan {
namespace {

using Byte = std::uint8_t;

// The row loops below are built twice, for plain x86-64 and for AVX2, and the faster one
// that the processor has is chosen when the program loads.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define GLIMMERTAP_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define GLIMMERTAP_ROW_LOOP
#endif

struct Planes {
    int width = 0;
    int height = 0;
    std::array<std::vector<Byte>, 3> channel;  // red, green, blue; rows of `width` bytes

    Planes(int w, int h) : width(w), height(h) {
        for (auto& plane : channel) {
            plane.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        }
    }
};

constexpr std::array<int, 3> channel_shifts{L_RED_SHIFT, L_GREEN_SHIFT, L_BLUE_SHIFT};

Planes to_planes(const Pix* image, int x0, int y0, int width, int height) {
    Planes planes(width, height);
    const int wpl = pixGetWpl(const_cast<Pix*>(image));
    const std::uint32_t* data = pixGetData(const_cast<Pix*>(image));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = data + static_cast<std::ptrdiff_t>(y0 + y) * wpl + x0;
        for (int c = 0; c < 3; ++c) {
            Byte* out = planes.channel[c].data() + static_cast<std::ptrdiff_t>(y) * width;
            const int shift = channel_shifts[c];
            for (int x = 0; x < width; ++x) {
                out[x] = static_cast<Byte>(row[x] >> shift);
            }
        }
    }
    return planes;
}

GLIMMERTAP_ROW_LOOP void pack_row(const Byte* __restrict r, const Byte* __restrict g,
                                  const Byte* __restrict b, std::uint32_t* __restrict row,
                                  int count) {
    for (int x = 0; x < count; ++x) {
        row[x] = (std::uint32_t{r[x]} << L_RED_SHIFT) | (std::uint32_t{g[x]} << L_GREEN_SHIFT) |
                 (std::uint32_t{b[x]} << L_BLUE_SHIFT) | 0xffu;
    }
}

// A row interpolated down between two rows interpolated across: weights in 16ths.
GLIMMERTAP_ROW_LOOP void interpolate_down(const std::uint16_t* __restrict top,
                                          const std::uint16_t* __restrict bottom, int fraction,
                                          Byte* __restrict out, int count) {
    const int upper = 16 - fraction;
    for (int j = 0; j < count; ++j) {
        out[j] = static_cast<Byte>((upper * top[j] + fraction * bottom[j] + 128) >> 8);
    }
}

// The sum of 299 R + 587 G + 114 B over `count` pixels (at most 16,384: 32 bits hold it).
GLIMMERTAP_ROW_LOOP std::uint32_t grey_sum(const Byte* __restrict r, const Byte* __restrict g,
                                           const Byte* __restrict b, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += 299u * r[i] + 587u * g[i] + 114u * b[i];
    }
    return sum;
}

Image to_image(const Planes& planes) {
    Image image = make_image(planes.width, planes.height);
    const int wpl = pixGetWpl(image.get());
    std::uint32_t* data = pixGetData(image.get());
    for (int y = 0; y < planes.height; ++y) {
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * planes.width;
        const Byte* r = planes.channel[0].data() + offset;
        const Byte* g = planes.channel[1].data() + offset;
        const Byte* b = planes.channel[2].data() + offset;
        pack_row(r, g, b, data + static_cast<std::ptrdiff_t>(y) * wpl, planes.width);
    }
    return image;
}

// Leptonica's linear interpolation to `factor` times the size: each destination pixel
// takes the four nearest source pixels, weighted in sixteenths of a pixel, with the
// source positions computed in single precision exactly as Leptonica computes them. The
// weighting splits into a pass across (kept exact, in 16ths) and one down (rounded once).
Planes enlarge(const Planes& source, int factor) {
    const int ws = source.width, hs = source.height;
    const int wd = ws * factor, hd = hs * factor;
    Planes out(wd, hd);
    if (ws == 0 || hs == 0) {
        return out;
    }
    const float scx = 16.f * static_cast<float>(ws) / static_cast<float>(wd);
    const float scy = 16.f * static_cast<float>(hs) / static_cast<float>(hd);
    std::vector<int> left(wd), right(wd), fraction(wd);
    for (int j = 0; j < wd; ++j) {
        const int xpm = static_cast<int>(scx * static_cast<float>(j));
        left[j] = xpm >> 4;
        right[j] = left[j] > ws - 2 ? left[j] : left[j] + 1;
        fraction[j] = xpm & 0x0f;
    }
    // Every source row interpolated across, in 16ths.
    std::vector<std::uint16_t> across(static_cast<std::size_t>(wd) * hs);
    for (int c = 0; c < 3; ++c) {
        const Byte* plane = source.channel[c].data();
        for (int y = 0; y < hs; ++y) {
            const Byte* row = plane + static_cast<std::ptrdiff_t>(y) * ws;
            std::uint16_t* line = across.data() + static_cast<std::ptrdiff_t>(y) * wd;
            for (int j = 0; j < wd; ++j) {
                line[j] = static_cast<std::uint16_t>((16 - fraction[j]) * row[left[j]] +
                                                     fraction[j] * row[right[j]]);
            }
        }
        Byte* target = out.channel[c].data();
        for (int i = 0; i < hd; ++i) {
            const int ypm = static_cast<int>(scy * static_cast<float>(i));
            const int yp = ypm >> 4;
            const int yf = ypm & 0x0f;
            const std::uint16_t* top = across.data() + static_cast<std::ptrdiff_t>(yp) * wd;
            const std::uint16_t* bottom = yp > hs - 2 ? top : top + wd;
            interpolate_down(top, bottom, yf, target + static_cast<std::ptrdiff_t>(i) * wd, wd);
        }
    }
    return out;
}

// floor(base + k / 256 * (value - base)), clamped to 0..255, for whole k: exact integers.
GLIMMERTAP_ROW_LOOP void blend_fixed(Byte* __restrict values, const Byte* __restrict bases, int k,
                                     int count) {
    for (int i = 0; i < count; ++i) {
        const int base = bases[i];
        const int t = (base * 256 + k * (values[i] - base)) >> 8;  // >> floors
        values[i] = static_cast<Byte>(t < 0 ? 0 : t > 255 ? 255 : t);
    }
}

GLIMMERTAP_ROW_LOOP void blend_fixed_one_base(Byte* __restrict values, int base, int k, int count) {
    for (int i = 0; i < count; ++i) {
        const int t = (base * 256 + k * (values[i] - base)) >> 8;
        values[i] = static_cast<Byte>(t < 0 ? 0 : t > 255 ? 255 : t);
    }
}

// out = floor(base + factor * (value - base)), clamped to 0..255.
class Blend {
  public:
    explicit Blend(double factor)
        : factor_(factor),
          fixed_(std::abs(factor) < 1000.0 && std::round(factor * 256.0) == factor * 256.0),
          scaled_(fixed_ ? static_cast<int>(factor * 256.0) : 0) {}

    // The factor in 256ths, if it is a whole number of them.
    std::optional<int> fixed() const { return fixed_ ? std::optional(scaled_) : std::nullopt; }

    // Blends each of `values` with its base, in place.
    void apply(Byte* values, const Byte* bases, int count) const {
        if (fixed_) {
            // The factor is a whole number of 256ths (1.5, 2.0): exact integer arithmetic.
            blend_fixed(values, bases, scaled_, count);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const double t = bases[i] + factor_ * (values[i] - bases[i]);
            values[i] = t <= 0.0 ? 0 : t >= 255.0 ? 255 : static_cast<Byte>(t);
        }
    }

    // Blends each of `values` with one base, in place.
    void apply(Byte* values, int base, int count) const {
        if (fixed_) {
            blend_fixed_one_base(values, base, scaled_, count);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const double t = base + factor_ * (values[i] - base);
            values[i] = t <= 0.0 ? 0 : t >= 255.0 ? 255 : static_cast<Byte>(t);
        }
    }

  private:
    double factor_;
    bool fixed_;
    int scaled_;
};

void contrast(Planes& planes, double factor) {
    const std::size_t count = planes.channel[0].size();
    if (count == 0) {
        return;
    }
    // Mean grey, 0.299 R + 0.587 G + 0.114 B, summed exactly in thousandths.
    constexpr std::size_t run = 16384;
    std::uint64_t sum = 0;
    const Byte* r = planes.channel[0].data();
    const Byte* g = planes.channel[1].data();
    const Byte* b = planes.channel[2].data();
    for (std::size_t start = 0; start < count; start += run) {
        sum += grey_sum(r + start, g + start, b + start, std::min(run, count - start));
    }
    const std::uint64_t scale = 1000ull * count;
    const int mean = static_cast<int>((sum + scale / 2) / scale);
    const Blend blend(factor);
    for (auto& plane : planes.channel) {
        blend.apply(plane.data(), mean, static_cast<int>(plane.size()));
    }
}

// The sum of the eight neighbours of each of `count` pixels of the row `here`.
GLIMMERTAP_ROW_LOOP void neighbour_sums(const Byte* __restrict above, const Byte* __restrict here,
                                        const Byte* __restrict below,
                                        std::uint16_t* __restrict sums, int count) {
    for (int x = 1; x <= count; ++x) {
        sums[x] = static_cast<std::uint16_t>(above[x - 1] + above[x] + above[x + 1] + here[x - 1] +
                                             here[x + 1] + below[x - 1] + below[x] + below[x + 1]);
    }
}

// The 1 1 1 / 1 5 1 / 1 1 1 smoothing: (5 c + n) / 13 rounded, as (10 c + 2 n + 13) / 26
// with the division done as a multiplication (exact for every sum that occurs).
GLIMMERTAP_ROW_LOOP void smooth_row(const Byte* __restrict centre,
                                    const std::uint16_t* __restrict neighbours,
                                    Byte* __restrict smooth, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t x = 10u * centre[i] + 2u * neighbours[i] + 13u;
        smooth[i] = static_cast<Byte>((x * 10083u) >> 18);
    }
}

// The smoothing and the blend with it in one pass, for a factor of k / 256.
GLIMMERTAP_ROW_LOOP void sharpness_row_fixed(const Byte* __restrict centre,
                                             const std::uint16_t* __restrict neighbours,
                                             Byte* __restrict out, int k, int count) {
    for (int i = 0; i < count; ++i) {
        const int c = centre[i];
        const int s = static_cast<int>(((10u * c + 2u * neighbours[i] + 13u) * 10083u) >> 18);
        const int t = (s * 256 + k * (c - s)) >> 8;
        out[i] = static_cast<Byte>(t < 0 ? 0 : t > 255 ? 255 : t);
    }
}

// The -2 around 32, over 16, sharpening: (32 c - 2 n) / 16 rounded, clamped.
GLIMMERTAP_ROW_LOOP void sharpen_row(const Byte* __restrict centre,
                                     const std::uint16_t* __restrict neighbours,
                                     Byte* __restrict out, int count) {
    for (int i = 0; i < count; ++i) {
        const int t = (32 * centre[i] - 2 * neighbours[i] + 8) >> 4;  // >> floors, also below 0
        out[i] = static_cast<Byte>(t < 0 ? 0 : t > 255 ? 255 : t);
    }
}

// Applies a 3x3 filter to every inner pixel of every plane; the one-pixel border stays.
// `filter(centre, neighbours, out, count)` handles the inner pixels of one row, given the
// centre row and the sum of the eight neighbours of each pixel.
template <typename Filter>
void filter_3x3(Planes& planes, std::vector<Byte>& result, Filter filter) {
    const int width = planes.width, height = planes.height;
    if (width < 3 || height < 3) {
        return;
    }
    std::vector<std::uint16_t> neighbours(width);
    result.resize(static_cast<std::size_t>(width) * height);
    for (auto& plane : planes.channel) {
        const Byte* in = plane.data();
        Byte* out = result.data();
        std::copy(in, in + width, out);  // the first and last rows stay
        std::copy(in + (height - 1) * static_cast<std::ptrdiff_t>(width),
                  in + static_cast<std::ptrdiff_t>(height) * width,
                  out + (height - 1) * static_cast<std::ptrdiff_t>(width));
        for (int y = 1; y < height - 1; ++y) {
            const Byte* above = in + static_cast<std::ptrdiff_t>(y - 1) * width;
            const Byte* here = above + width;
            const Byte* below = here + width;
            Byte* line = out + static_cast<std::ptrdiff_t>(y) * width;
            neighbour_sums(above, here, below, neighbours.data(), width - 2);
            line[0] = here[0];  // the first and last columns stay
            line[width - 1] = here[width - 1];
            filter(here + 1, neighbours.data() + 1, line + 1, width - 2);
        }
        plane.swap(result);
    }
}

// The rounded division by 26 as a multiplication, exact for every sum that occurs.
constexpr int smooth_numerator_max = 10 * 255 + 2 * 8 * 255 + 13;
constexpr bool division_by_26_is_exact() {
    for (int x = 0; x <= smooth_numerator_max; ++x) {
        if ((x * 10083) >> 18 != x / 26) {
            return false;
        }
    }
    return true;
}
static_assert(division_by_26_is_exact());

void sharpness(Planes& planes, double factor) {
    const Blend blend(factor);
    std::vector<Byte> smooth(planes.width);
    std::vector<Byte> scratch;
    if (const auto k = blend.fixed()) {
        filter_3x3(planes, scratch,
                   [k = *k](const Byte* centre, const std::uint16_t* neighbours, Byte* out,
                            int count) { sharpness_row_fixed(centre, neighbours, out, k, count); });
        return;
    }
    filter_3x3(planes, scratch,
               [&](const Byte* centre, const std::uint16_t* neighbours, Byte* out, int count) {
                   smooth_row(centre, neighbours, smooth.data(), count);
                   std::copy(centre, centre + count, out);
                   blend.apply(out, smooth.data(), count);
               });
}

void sharpen(Planes& planes) {
    std::vector<Byte> scratch;
    filter_3x3(planes, scratch, sharpen_row);
}

Planes planes_of(const Pix* image) {
    return to_planes(image, 0, 0, static_cast<int>(pixGetWidth(const_cast<Pix*>(image))),
                     static_cast<int>(pixGetHeight(const_cast<Pix*>(image))));
}

// Writes planes back into an image of the same size.
void store(const Planes& planes, Pix* image) {
    const Image result = to_image(planes);
    pixCopy(image, result.get());
}

// The preparation with the program's own factors (contrast 1.5, sharpness 2.0) in two
// passes instead of seven. The first enlarges and sums each channel for the mean grey; the
// second raises the contrast, the sharpness and sharpens a few rows at a time, so that
// the rows in between stay in the cache, and writes the engine's image. All of it is
// exact integer arithmetic in 16-bit lanes, equal to the steps one by one (tested):
//   contrast 1.5:  floor(m + 1.5 (v - m)) = (3 v - m) >> 1
//   sharpness 2.0: floor(s + 2 (c - s))   = 2 c - s
using Lane = PreparationRows::Lane;

GLIMMERTAP_ROW_LOOP void enlarge_down_row(const Byte* __restrict top, const Byte* __restrict bottom,
                                          Lane upper, Lane fraction, std::uint16_t* __restrict out,
                                          int count) {
    for (int x = 0; x < count; ++x) {
        out[x] = static_cast<std::uint16_t>(upper * top[x] + fraction * bottom[x]);
    }
}

// Enlarging three times, enlarge() takes its source positions from 16 ws / wd = 16 / 3 in
// single precision, the same for every size, and for every position an X screen can have
// they fall on the 0, 5, 10 sixteenths pattern that the first pass below uses.
constexpr int largest_screen_size = 65535;  // X sizes are 16-bit
constexpr bool thirds_pattern_holds() {
    for (int size = 1; size <= largest_screen_size; ++size) {
        if (16.f * static_cast<float>(size) / static_cast<float>(3 * size) != 16.f / 3.f) {
            return false;
        }
    }
    const float scale = 16.f / 3.f;
    for (int j = 0; j < 3 * largest_screen_size; ++j) {
        if (static_cast<int>(scale * static_cast<float>(j)) != (j / 3) * 16 + (j % 3) * 5) {
            return false;
        }
    }
    return true;
}
static_assert(region_scale == 3 && thirds_pattern_holds());

// Three rows of each channel, kept while the next row is computed.
struct RollingRows {
    int width;
    std::vector<Lane> storage;
    explicit RollingRows(int w) : width(w), storage(static_cast<std::size_t>(w) * 9) {}
    Lane* row(int channel, int y) {
        return storage.data() + static_cast<std::ptrdiff_t>(channel * 3 + y % 3) * width;
    }
};

// `region` lies on the screen and is at least one pixel wide and high.
Image prepare_in_two_passes(const Pix* screen, const Region& region,
                            const PreparationRows& kernels) {
    const int ws = region.width, hs = region.height;
    const int wd = ws * 3, hd = hs * 3;
    const Planes source = to_planes(screen, region.x, region.y, ws, hs);
    const std::size_t plane = static_cast<std::size_t>(wd) * static_cast<std::size_t>(hd);
    const auto enlarged = std::make_unique_for_overwrite<Byte[]>(plane * 3);
    auto enlarged_row = [&](int c, int y) {
        return enlarged.get() + plane * c + static_cast<std::ptrdiff_t>(y) * wd;
    };
    std::vector<std::uint16_t> down(static_cast<std::size_t>(ws) + 1);
    constexpr std::array<Lane, 3> fractions{0, 5, 10};
    std::array<std::uint64_t, 3> sums{};  // of each channel: the grey sum is linear in them
    for (int i = 0; i < hs; ++i) {
        for (int part = 0; part < 3; ++part) {
            const int y = 3 * i + part;
            for (int c = 0; c < 3; ++c) {
                const Byte* top = source.channel[c].data() + static_cast<std::ptrdiff_t>(i) * ws;
                const Byte* bottom = i + 1 < hs ? top + ws : top;
                const Lane fraction = fractions[part];
                enlarge_down_row(top, bottom, static_cast<Lane>(16 - fraction), fraction,
                                 down.data(), ws);
                down[ws] = down[ws - 1];
                kernels.enlarge_across(down.data(), enlarged_row(c, y), ws);
            }
            for (int c = 0; c < 3; ++c) {
                sums[c] += kernels.byte_sum(enlarged_row(c, y), wd);
            }
        }
    }
    const std::uint64_t sum = 299 * sums[0] + 587 * sums[1] + 114 * sums[2];
    const std::uint64_t scale = 1000ull * static_cast<std::uint64_t>(wd) * hd;
    const auto mean = static_cast<Lane>((sum + scale / 2) / scale);

    Image image = make_image_for_overwrite(wd, hd);
    const int wpl = pixGetWpl(image.get());
    RollingRows contrasted(wd), sharpened(wd);
    std::vector<Lane> columns(static_cast<std::size_t>(wd) * 3);  // for each channel
    // The second pass goes down the image in strips of columns, so that the rows it keeps
    // stay in the first-level cache; each strip reads two columns either side of it.
    constexpr int strip_width = 400;
    for (int x0 = 0; x0 < wd; x0 += strip_width) {
        const int x1 = std::min(wd, x0 + strip_width);
        const int s0 = std::max(0, x0 - 1), s1 = std::min(wd, x1 + 1);
        const int c0 = std::max(0, x0 - 2), c1 = std::min(wd, x1 + 2);
        auto contrast_at = [&](int y) {
            for (int c = 0; c < 3; ++c) {
                kernels.contrast(enlarged_row(c, y) + c0, mean, contrasted.row(c, y) + c0, c1 - c0);
            }
        };
        // Contrasted rows y - 1 .. y + 1 give row y of the sharpened image; the first and
        // last rows and columns of the image stay as they were.
        auto sharpness_at = [&](int y) {
            for (int c = 0; c < 3; ++c) {
                const Lane* here = contrasted.row(c, y);
                Lane* out = sharpened.row(c, y);
                if (y == 0 || y == hd - 1) {
                    std::copy(here + s0, here + s1, out + s0);
                    continue;
                }
                if (s0 == 0) {
                    out[0] = here[0];
                }
                if (s1 == wd) {
                    out[wd - 1] = here[wd - 1];
                }
                const int inner_begin = std::max(s0, 1), inner_end = std::min(s1, wd - 1);
                if (inner_end > inner_begin) {
                    const int from = inner_begin - 1;
                    kernels.column_sums(contrasted.row(c, y - 1) + from, here + from,
                                        contrasted.row(c, y + 1) + from, columns.data() + from,
                                        inner_end - inner_begin + 2);
                    kernels.sharpness_2(here + from, columns.data() + from, out + from,
                                        inner_end - inner_begin);
                }
            }
        };
        // Sharpened rows y - 1 .. y + 1 give row y of the image.
        auto sharpen_and_store = [&](int y) {
            std::uint32_t* row = pixGetData(image.get()) + static_cast<std::ptrdiff_t>(y) * wpl;
            const std::array<const Lane*, 3> here{sharpened.row(0, y), sharpened.row(1, y),
                                                  sharpened.row(2, y)};
            auto keep = [&](int begin, int end) {
                kernels.pack(here[0] + begin, here[1] + begin, here[2] + begin, row + begin,
                             end - begin);
            };
            if (y == 0 || y == hd - 1) {
                keep(x0, x1);
                return;
            }
            if (x0 == 0) {
                keep(0, 1);
            }
            if (x1 == wd) {
                keep(wd - 1, wd);
            }
            const int inner_begin = std::max(x0, 1), inner_end = std::min(x1, wd - 1);
            if (inner_end <= inner_begin) {
                return;
            }
            const int from = inner_begin - 1;
            std::array<const Lane*, 3> from_here{}, from_columns{};
            for (int c = 0; c < 3; ++c) {
                Lane* channel_sums = columns.data() + static_cast<std::ptrdiff_t>(c) * wd;
                kernels.column_sums(sharpened.row(c, y - 1) + from, here[c] + from,
                                    sharpened.row(c, y + 1) + from, channel_sums + from,
                                    inner_end - inner_begin + 2);
                from_here[c] = here[c] + from;
                from_columns[c] = channel_sums + from;
            }
            kernels.sharpen_and_pack(from_here, from_columns, row + from, inner_end - inner_begin);
        };
        for (int t = 0; t <= hd + 1; ++t) {
            if (t < hd) {
                contrast_at(t);
            }
            if (t >= 1 && t <= hd) {
                sharpness_at(t - 1);
            }
            if (t >= 2) {
                sharpen_and_store(t - 2);
            }
        }
    }
    return image;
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
    return to_image(enlarge(planes_of(image), factor));
}

void enhance_contrast(Pix* image, double factor) {
    Planes planes = planes_of(image);
    contrast(planes, factor);
    store(planes, image);
}

void enhance_sharpness(Pix* image, double factor) {
    Planes planes = planes_of(image);
    sharpness(planes, factor);
    store(planes, image);
}

void sharpen(Pix* image) {
    Planes planes = planes_of(image);
    sharpen(planes);
    store(planes, image);
}

Image prepare_region_image(const Pix* screen, const Region& region) {
    return prepare_region_image(screen, region, preparation_rows());
}

Image prepare_region_image(const Pix* screen, const Region& region, const PreparationRows& rows) {
    const auto width = static_cast<int>(pixGetWidth(const_cast<Pix*>(screen)));
    const auto height = static_cast<int>(pixGetHeight(const_cast<Pix*>(screen)));
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 ||
        region.x + region.width > width || region.y + region.height > height) {
        throw std::runtime_error("the region does not lie on the screen image");
    }
    return prepare_in_two_passes(screen, region, rows);
}

}  // namespace scan
