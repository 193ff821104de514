#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// A window's rendering as a compositor shows it on an output whose scale differs from the
// rendering's. A toolkit that knows only whole scales draws at the next one up (2 on an
// output at 1.25, 1.5 or 1.75) and the compositor resamples the buffer onto the window's
// box on the output: `density` screen pixels per logical unit.
//
// The box is the window's logical place times the scale, each edge rounded to a whole
// pixel, so that its length is the logical length times the scale, rounded down or up
// by the place; the buffer is stretched over it, each screen pixel's centre mapped into
// the buffer. wlroots' pixman renderer (sway, headless) then takes the buffer pixel under
// that point; with rounding in its transform, a point within a hair of a pixel edge may
// take the pixel beyond it. Its GLES2 renderer, and GNOME's, filter bilinearly between
// the four buffer pixels around it.
class ScaledRendering {
  public:
    // `rendering` in device pixels (its devicePixelRatio), opaque.
    ScaledRendering(QImage rendering, double density);

    // Whether the screen pixels `patch` (ARGB, `width` x `height`, rows packed) appear
    // in the window as one of those renderers shows it, wherever its box begins.
    bool shows(const std::vector<std::uint32_t>& patch, int width, int height) const;

    // How far, in buffer pixels, a sample point may lie from a pixel edge and still take
    // the pixel beyond it; the pixman renderer was seen to do so 0.007 pixels away.
    static constexpr double edge_margin = 1.0 / 32;
    // How far, per channel, the bilinear renderers may stray from an exact blend: GPUs
    // weigh the four pixels in steps of 1/64 to 1/256.
    static constexpr int blend_tolerance = 4;

    // The scale an output of `density` screen pixels per logical unit has: the logical
    // size the compositor tells is rounded to whole units, so a scale in 120ths (as
    // compositors offer them) is taken where it lies that near.
    static double scale_of(double density);

    // Where one screen pixel of the box samples the buffer along one axis.
    struct Sample {
        int nearest = 0;         // the buffer pixel under the point
        int beyond = 0;          // the one across an edge within edge_margin (else nearest)
        int low = 0;             // bilinear: the pixel before the point...
        int high = 0;            // ...the one after it
        std::uint32_t weight{};  // ...and the share of `high`, in 256ths
    };
    // The samples of a box `length` screen pixels long over `pixels` buffer pixels.
    static std::vector<Sample> samples(int length, int pixels);
    // The box lengths a window `logical` units long may have at `scale`.
    static std::vector<int> box_lengths(double logical, double scale);

  private:
    // The screen pixels, along one axis, whose nearest sample may be a buffer pixel.
    struct Span {
        int first = 0;
        int last = -1;
    };
    struct Box {
        std::vector<Sample> columns;
        std::vector<Sample> rows;
        std::vector<Span> column_spans;   // per buffer column, of its nearest samples
        std::vector<Span> row_spans;      // per buffer row
        std::vector<Span> column_blends;  // per buffer column, of the samples it begins
        std::vector<Span> row_blends;
    };
    static std::vector<Span> nearest_spans(const std::vector<Sample>& samples, int pixels);
    static std::vector<Span> blend_spans(const std::vector<Sample>& samples, int pixels);

    bool nearest_shows(const Box& box, const std::vector<int>& anchor_pixels,
                       const std::uint32_t* patch, int width, int height, int anchor) const;
    bool blend_shows(const Box& box, const std::vector<int>& anchor_blocks,
                     const std::uint32_t* patch, int width, int height, int anchor) const;
    int anchor_of(const std::uint32_t* patch, int count) const;
    std::uint32_t pixel(int x, int y) const { return bits_[y * words_per_line_ + x]; }

    QImage rendering_;
    const std::uint32_t* bits_ = nullptr;
    int words_per_line_ = 0;
    std::vector<Box> boxes_;
    std::array<long, 256> greens_up_to_{};
};

}  // namespace platform
