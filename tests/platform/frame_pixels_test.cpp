// The copy of a screen copy's shared memory buffer into the grid image: byte order, channel
// order, padded rows, bottom-up buffers, and placement with what falls outside left out.
#include "platform/wlroots/frame_pixels.h"

#include <gtest/gtest.h>
#include <wayland-client-protocol.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

// A buffer as the compositor writes it: each pixel's red, green and blue from its place,
// in the format's little-endian byte order, each row padded to `stride` bytes with 0xee.
struct FakeBuffer {
    std::uint32_t format;
    int width;
    int height;
    int stride;
    std::vector<std::uint8_t> bytes;

    FakeBuffer(std::uint32_t format_, int width_, int height_, int stride_, bool bottom_up)
        : format(format_),
          width(width_),
          height(height_),
          stride(stride_),
          bytes(static_cast<std::size_t>(stride_) * height_, 0xee) {
        const bool red_first = format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
        for (int y = 0; y < height; ++y) {
            const int row = bottom_up ? height - 1 - y : y;
            for (int x = 0; x < width; ++x) {
                std::uint8_t* pixel =
                    bytes.data() + static_cast<std::ptrdiff_t>(row) * stride + 4 * x;
                const auto [r, g, b] = colour(x, y);
                // Memory order of a little-endian 0xAARRGGBB (or 0xAABBGGRR) value.
                pixel[0] = red_first ? r : b;
                pixel[1] = g;
                pixel[2] = red_first ? b : r;
                pixel[3] = 0x7f;  // alpha, or padding: never part of the colour
            }
        }
    }

    struct Rgb {
        std::uint8_t r, g, b;
    };
    static Rgb colour(int x, int y) {
        return {static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(100 + y),
                static_cast<std::uint8_t>(200 + x + y)};
    }

    FramePixels frame(bool y_inverted) const {
        return FramePixels{bytes.data(), format, width, height, stride, y_inverted};
    }
};

struct FormatCase {
    const char* name;
    std::uint32_t format;
    int stride_padding;  // bytes past each row's pixels
    bool y_inverted;
};

class FramePixelsCopy : public testing::TestWithParam<FormatCase> {};

TEST_P(FramePixelsCopy, EveryPixelLandsAtItsPlaceWithItsColour) {
    const FormatCase& c = GetParam();
    ASSERT_TRUE(reads_frame_format(c.format));
    const FakeBuffer buffer(c.format, 7, 5, 7 * 4 + c.stride_padding, c.y_inverted);
    const scan::Image image = scan::make_image(12, 9);
    copy_frame_pixels(buffer.frame(c.y_inverted), image.get(), 3, 2);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            std::uint32_t pixel = 0;
            pixGetPixel(image.get(), x, y, &pixel);
            const bool inside = x >= 3 && x < 10 && y >= 2 && y < 7;
            const FakeBuffer::Rgb want =
                inside ? FakeBuffer::colour(x - 3, y - 2) : FakeBuffer::Rgb{0, 0, 0};
            ASSERT_EQ(scan::red_of(pixel), want.r) << x << "," << y;
            ASSERT_EQ(scan::green_of(pixel), want.g) << x << "," << y;
            ASSERT_EQ(scan::blue_of(pixel), want.b) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FramePixelsCopy,
    testing::Values(FormatCase{"xrgb", WL_SHM_FORMAT_XRGB8888, 0, false},
                    FormatCase{"argb_padded_rows", WL_SHM_FORMAT_ARGB8888, 12, false},
                    FormatCase{"xrgb_bottom_up", WL_SHM_FORMAT_XRGB8888, 0, true},
                    FormatCase{"xbgr_padded_bottom_up", WL_SHM_FORMAT_XBGR8888, 20, true},
                    FormatCase{"abgr", WL_SHM_FORMAT_ABGR8888, 4, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FramePixels, OtherFormatsAreNotRead) {
    for (const std::uint32_t format :
         {WL_SHM_FORMAT_RGB565, WL_SHM_FORMAT_XRGB2101010, WL_SHM_FORMAT_RGBX8888}) {
        EXPECT_FALSE(reads_frame_format(format)) << format;
    }
}

// A copy placed partly off the image, on each side: the part inside lands, nothing else
// is written (the image is exactly as large as the area asked for).
TEST(FramePixels, PartsOutsideTheImageAreLeftOut) {
    const FakeBuffer buffer(WL_SHM_FORMAT_XRGB8888, 6, 4, 6 * 4, false);
    for (const auto& [x, y] : {std::pair{-2, -1}, {2, 1}, {-5, 3}, {10, 0}, {0, -4}}) {
        SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
        const scan::Image image = scan::make_image(5, 4);
        copy_frame_pixels(buffer.frame(false), image.get(), x, y);
        for (int iy = 0; iy < 4; ++iy) {
            for (int ix = 0; ix < 5; ++ix) {
                const int bx = ix - x, by = iy - y;
                const bool covered = bx >= 0 && bx < 6 && by >= 0 && by < 4;
                std::uint32_t pixel = 0;
                pixGetPixel(image.get(), ix, iy, &pixel);
                EXPECT_EQ(scan::red_of(pixel), covered ? FakeBuffer::colour(bx, by).r : 0)
                    << ix << "," << iy;
            }
        }
    }
}

}  // namespace
}  // namespace platform
