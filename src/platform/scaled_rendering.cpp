/*
 * Decides whether a patch of screen pixels could come from a window's buffer after a compositor
 * stretched it. The constructor counts the buffer's greens and, for each box size the scale
 * allows, works out which buffer pixels the screen columns and rows sample, and the reverse spans.
 * `shows` then picks the patch's rarest pixel as anchor, lists the buffer spots that could produce
 * it, and has `appears` try just the places those spots allow, first with exact nearest-pixel
 * colours and, if no box matches, with bilinear blends.
 */
#include "platform/scaled_rendering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

int green_of(std::uint32_t pixel) {
    return static_cast<int>((pixel >> 8) & 0xff);
}

// Whether the patch appears somewhere in the box, each screen pixel compared by `matches`
// with what the box shows there. Only the places that put the anchor pixel on the spans
// of the buffer pixels `anchor_at` (indices in the buffer) are tried.
template <typename Box, typename Span, typename Matches>
bool appears(const Box& box, const std::vector<int>& anchor_at,
             const std::vector<Span>& column_spans, const std::vector<Span>& row_spans,
             const std::uint32_t* patch, int width, int height, int anchor,
             const Matches& matches) {
    const int anchor_x = anchor % width;
    const int anchor_y = anchor / width;
    const auto same_at = [&](int left, int top) {
        if (!matches(patch[anchor], box.columns[left + anchor_x], box.rows[top + anchor_y])) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            const auto& row = box.rows[top + y];
            for (int x = 0; x < width; ++x) {
                if (!matches(patch[y * width + x], box.columns[left + x], row)) {
                    return false;
                }
            }
        }
        return true;
    };
    const int pixels_wide = static_cast<int>(column_spans.size());
    const int last_left = static_cast<int>(box.columns.size()) - width;
    const int last_top = static_cast<int>(box.rows.size()) - height;
    for (const int at : anchor_at) {
        const Span& columns = column_spans[at % pixels_wide];
        const Span& rows = row_spans[at / pixels_wide];
        // The corner is the span moved back by the anchor's offset, cut to the box: rows 10 to 11
        // with the anchor in patch row 3 give tops 7 and 8. An empty span (0 to -1) gives none,
        // nor does a patch larger than the box.
        for (int top = std::max(rows.first - anchor_y, 0);
             top <= std::min(rows.last - anchor_y, last_top); ++top) {
            for (int left = std::max(columns.first - anchor_x, 0);
                 left <= std::min(columns.last - anchor_x, last_left); ++left) {
                if (same_at(left, top)) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

// `bits_` points into `rendering_`, so the image has to be declared, and thus initialised, before
// it. RGB32 makes a pixel one 32-bit word, which lets the line length be counted in words.
ScaledRendering::ScaledRendering(QImage rendering, double density)
    : rendering_(rendering.convertToFormat(QImage::Format_RGB32)),
      bits_(reinterpret_cast<const std::uint32_t*>(rendering_.constBits())),
      words_per_line_(static_cast<int>(rendering_.bytesPerLine() / 4)) {
    // How many buffer pixels have each green or less, to find the rarest pixel of a patch.
    const int wide = rendering_.width();
    const int high = rendering_.height();
    for (int y = 0; y < high; ++y) {
        for (int x = 0; x < wide; ++x) {
            ++greens_up_to_[green_of(pixel(x, y))];
        }
    }
    for (std::size_t green = 1; green < greens_up_to_.size(); ++green) {
        greens_up_to_[green] += greens_up_to_[green - 1];
    }
    const double ratio = rendering_.devicePixelRatio();
    const double scale = scale_of(density);
    // Width and height round independently, so there are one to four boxes: 101 by 100 units at
    // 1.25 give widths 126 and 127 with height 125.
    for (const int width : box_lengths(wide / ratio, scale)) {
        for (const int height : box_lengths(high / ratio, scale)) {
            Box box{samples(width, wide), samples(height, high), {}, {}, {}, {}};
            box.column_spans = nearest_spans(box.columns, wide);
            box.row_spans = nearest_spans(box.rows, high);
            box.column_blends = blend_spans(box.columns, wide);
            box.row_blends = blend_spans(box.rows, high);
            boxes_.push_back(std::move(box));
        }
    }
}

double ScaledRendering::scale_of(double density) {
    const double in_120ths = std::round(density * 120) / 120;
    return std::abs(density - in_120ths) < 0.002 ? in_120ths : density;
}

std::vector<int> ScaledRendering::box_lengths(double logical, double scale) {
    const double length = logical * scale;
    const double whole = std::round(length);
    // Floating-point error must not add a length: 100 * 1.1 comes out a hair above 110, and its
    // ceiling would be 111.
    if (std::abs(length - whole) < 1e-6) {
        return {static_cast<int>(whole)};
    }
    return {static_cast<int>(std::floor(length)), static_cast<int>(std::ceil(length))};
}

// Each axis is sampled on its own; a screen pixel is a column sample joined with a row sample.
// With 5 screen pixels over 8 buffer pixels the step is 1.6, and the middle one has its point at
// 4.0: nearest 3, beyond 4, low 3, high 4, weight 128.
std::vector<ScaledRendering::Sample> ScaledRendering::samples(int length, int pixels) {
    std::vector<Sample> all;
    all.reserve(static_cast<std::size_t>(std::max(length, 0)));
    const double step = static_cast<double>(pixels) / length;
    const auto clamped = [pixels](double pixel) {
        return std::clamp(static_cast<int>(pixel), 0, pixels - 1);
    };
    for (int i = 0; i < length; ++i) {
        const double point = (i + 0.5) * step;
        Sample sample;
        // A point on an edge takes the pixel before it, as pixman's nearest filter does.
        sample.nearest = clamped(std::ceil(point) - 1);
        sample.beyond = sample.nearest;
        const double edge = std::round(point);
        if (std::abs(point - edge) < edge_margin) {
            // The neighbour is on whichever side of the edge `nearest` is not: 4.01 takes 4 and
            // has 3 beyond, 3.99 the reverse. At the buffer's ends clamping leaves `beyond` equal
            // to `nearest`.
            sample.beyond = clamped(sample.nearest == clamped(edge) ? edge - 1 : edge);
        }
        // Bilinear filters blend the pixels whose centres lie either side of the point.
        const double centred = point - 0.5;
        const double before = std::floor(centred);
        auto weight = static_cast<std::uint32_t>(std::lround((centred - before) * 256));
        sample.low = clamped(before);
        // A share that rounds up to 256 is all of the next pixel, so it is written as that pixel
        // with weight 0, and blend_spans then files the sample under the pixel it really shows.
        if (weight == 256) {
            sample.low = clamped(before + 1);
            weight = 0;
        }
        // Before the first pixel's centre there is nothing to blend with, so the first pixel
        // stands alone; past the last centre, `high` is clamped to the same pixel as `low`.
        sample.high = centred < 0 ? sample.low : clamped(sample.low + 1);
        sample.weight = centred < 0 ? 0 : weight;
        all.push_back(sample);
    }
    return all;
}

namespace {

// Grows a span to take in a sample. An empty span, its `last` below its `first`, starts at the
// sample; otherwise the default 0 would stay as its lower end.
template <typename Span>
void widen(Span& span, int sample) {
    span.first = span.last < span.first ? sample : std::min(span.first, sample);
    span.last = std::max(span.last, sample);
}

}  // namespace

std::vector<ScaledRendering::Span> ScaledRendering::nearest_spans(
    const std::vector<Sample>& samples, int pixels) {
    // Pixels that no sample takes keep an empty span: of 8 buffer columns shown on 5, columns 1
    // and 6 have none.
    std::vector<Span> all(static_cast<std::size_t>(pixels));
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        widen(all[samples[i].nearest], i);
        widen(all[samples[i].beyond], i);
    }
    return all;
}

std::vector<ScaledRendering::Span> ScaledRendering::blend_spans(const std::vector<Sample>& samples,
                                                                int pixels) {
    std::vector<Span> all(static_cast<std::size_t>(pixels));
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        // Only the first pixel is recorded, as `shows` lists its blocks of four by their upper
        // left pixel.
        widen(all[samples[i].low], i);
    }
    return all;
}

int ScaledRendering::anchor_of(const std::uint32_t* patch, int count) const {
    // The pixel whose green the fewest buffer pixels come near: it rules out most places.
    const auto near = [this](int green) {
        const int reach = blend_tolerance + 1;
        const int high = std::min(green + reach, 255);
        const int low = green - reach - 1;
        // The counts are running totals, so a difference gives a range: for green 100, entry 105
        // less entry 94 counts greens 95 to 105.
        return greens_up_to_[high] - (low >= 0 ? greens_up_to_[low] : 0);
    };
    int anchor = 0;
    long fewest = -1;
    for (int i = 0; i < count; ++i) {
        const long found = near(green_of(patch[i]));
        if (fewest < 0 || found < fewest) {
            fewest = found;
            anchor = i;
        }
    }
    return anchor;
}

// `patch` has to hold `width` * `height` pixels. The exact search covers all boxes before the
// looser blended one begins.
bool ScaledRendering::shows(const std::vector<std::uint32_t>& patch, int width, int height) const {
    if (width <= 0 || height <= 0) {
        return false;
    }
    const int anchor = anchor_of(patch.data(), width * height);
    // A nearest sample shows a buffer pixel as it is: the anchor's places are those of the
    // buffer pixels of its very colour.
    const int wide = rendering_.width();
    const int high = rendering_.height();
    std::vector<int> anchor_pixels;
    for (int y = 0; y < high; ++y) {
        const std::uint32_t* line = bits_ + static_cast<std::ptrdiff_t>(y) * words_per_line_;
        for (int x = 0; x < wide; ++x) {
            // The whole word is compared, top byte included, so the patch needs the same alpha as
            // the RGB32 buffer to match here.
            if (line[x] == patch[anchor]) {
                anchor_pixels.push_back(y * wide + x);
            }
        }
    }
    if (std::any_of(boxes_.begin(), boxes_.end(), [&](const Box& box) {
            return nearest_shows(box, anchor_pixels, patch.data(), width, height, anchor);
        })) {
        return true;
    }
    // A blend lies between the darkest and the lightest of its four pixels: the anchor's
    // places are those of the blocks of four whose green spans its green.
    const int green = green_of(patch[anchor]);
    // One more than blend_shows tolerates, so this filter drops no place that would pass there. A
    // block with greens 40 to 60 admits an anchor from 35 to 65.
    const int reach = blend_tolerance + 1;
    std::vector<int> anchor_blocks;
    for (int y = 0; y < high; ++y) {
        const std::uint32_t* line = bits_ + static_cast<std::ptrdiff_t>(y) * words_per_line_;
        const std::uint32_t* next = y + 1 < high ? line + words_per_line_ : line;
        for (int x = 0; x < wide; ++x) {
            const int right = std::min(x + 1, wide - 1);
            const int a = green_of(line[x]);
            const int b = green_of(line[right]);
            const int c = green_of(next[x]);
            const int d = green_of(next[right]);
            if (green >= std::min({a, b, c, d}) - reach &&
                green <= std::max({a, b, c, d}) + reach) {
                anchor_blocks.push_back(y * wide + x);
            }
        }
    }
    return std::any_of(boxes_.begin(), boxes_.end(), [&](const Box& box) {
        return blend_shows(box, anchor_blocks, patch.data(), width, height, anchor);
    });
}

bool ScaledRendering::nearest_shows(const Box& box, const std::vector<int>& anchor_pixels,
                                    const std::uint32_t* patch, int width, int height,
                                    int anchor) const {
    const auto matches = [this](std::uint32_t screen, const Sample& column, const Sample& row) {
        if (screen == pixel(column.nearest, row.nearest)) {
            return true;
        }
        // Column and row may each slip over their edge independently, so up to four buffer pixels
        // are accepted, each screen pixel judged by itself.
        const bool across_column = column.beyond != column.nearest;
        const bool across_row = row.beyond != row.nearest;
        return (across_column && screen == pixel(column.beyond, row.nearest)) ||
               (across_row && screen == pixel(column.nearest, row.beyond)) ||
               (across_column && across_row && screen == pixel(column.beyond, row.beyond));
    };
    return appears(box, anchor_pixels, box.column_spans, box.row_spans, patch, width, height,
                   anchor, matches);
}

bool ScaledRendering::blend_shows(const Box& box, const std::vector<int>& anchor_blocks,
                                  const std::uint32_t* patch, int width, int height,
                                  int anchor) const {
    const auto matches = [this](std::uint32_t screen, const Sample& column, const Sample& row) {
        const std::uint32_t corners[4] = {pixel(column.low, row.low), pixel(column.high, row.low),
                                          pixel(column.low, row.high),
                                          pixel(column.high, row.high)};
        const std::uint32_t right = column.weight;
        const std::uint32_t down = row.weight;
        for (const int shift : {8, 16, 0}) {
            const auto part = [&](int corner) { return (corners[corner] >> shift) & 0xff; };
            // Weights add up to 256 per axis, so the sum is scaled by 65536 and 32768 rounds it.
            // Left 0 and right 100 with `right` 128 and `down` 0 give 50, which matches screen
            // values 46 to 54.
            const std::uint32_t upper = part(0) * (256 - right) + part(1) * right;
            const std::uint32_t lower = part(2) * (256 - right) + part(3) * right;
            const auto blend =
                static_cast<int>((upper * (256 - down) + lower * down + 32768) >> 16);
            if (std::abs(blend - static_cast<int>((screen >> shift) & 0xff)) > blend_tolerance) {
                return false;
            }
        }
        return true;
    };
    return appears(box, anchor_blocks, box.column_blends, box.row_blends, patch, width, height,
                   anchor, matches);
}

}  // namespace platform
