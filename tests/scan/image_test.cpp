/*
 * Checks that pixels packed and unpacked by the program's own helpers mean the same colours to
 * Leptonica, in both directions. It also checks the conversion from 24-bit screen values and the
 * export to rows of ARGB words, where the caller chooses the row length.
 */
#include "scan/image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

// The pixel packing is checked against Leptonica's own pixel access.
namespace scan {
namespace {

struct Colour {
    int red, green, blue;
};

// Unequal channels reveal swapped ones, and values from 0x80 up reveal sign errors.
const std::vector<Colour> colours{
    {0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {0xfe, 0x80, 0x01}, {0x12, 0x34, 0x56}};

TEST(Image, PackedPixelsAreLeptonicasRgb) {
    const Image image = make_image(1, 1);
    for (const Colour& c : colours) {
        *pixGetData(image.get()) = rgb_pixel(c.red, c.green, c.blue);
        // No channel can be -1, so a read that fails cannot pass for black.
        int r = -1, g = -1, b = -1;
        pixGetRGBPixel(image.get(), 0, 0, &r, &g, &b);
        EXPECT_EQ(r, c.red);
        EXPECT_EQ(g, c.green);
        EXPECT_EQ(b, c.blue);

        // Now the other way round: Leptonica writes and the program's helpers read.
        pixSetRGBPixel(image.get(), 0, 0, c.red, c.green, c.blue);
        const std::uint32_t pixel = *pixGetData(image.get());
        EXPECT_EQ(red_of(pixel), c.red);
        EXPECT_EQ(green_of(pixel), c.green);
        EXPECT_EQ(blue_of(pixel), c.blue);
    }
}

TEST(Image, TwentyFourBitValuesBecomeTheirColour) {
    for (const Colour& c : colours) {
        const auto value = static_cast<std::uint32_t>(c.red << 16 | c.green << 8 | c.blue);
        // The top byte is padding in an X image and must not leak into the colour.
        for (const std::uint32_t padding : {0x00000000u, 0xab000000u}) {
            const std::uint32_t pixel = pixel_from_rgb24(value | padding);
            EXPECT_EQ(pixel, rgb_pixel(c.red, c.green, c.blue)) << std::hex << (value | padding);
        }
    }
}

TEST(Image, ArgbRowsFollowTheCallersStride) {
    const Image image = make_image(2, 2);
    pixSetRGBPixel(image.get(), 0, 0, 0x12, 0x34, 0x56);
    pixSetRGBPixel(image.get(), 1, 0, 0xff, 0x00, 0x01);
    pixSetRGBPixel(image.get(), 0, 1, 0x00, 0x00, 0xff);
    pixSetRGBPixel(image.get(), 1, 1, 0x80, 0x80, 0x80);
    constexpr std::uint32_t untouched = 0xdeadbeef;
    std::array<std::uint32_t, 6> rows{};  // two rows of three, the last of each row padding
    rows.fill(untouched);
    // The stride counts pixels, not bytes: row 1 starts at index 3, and the filler at indexes 2
    // and 5 must survive. Each pixel written gets a full alpha byte of 0xff.
    write_argb_rows(image.get(), rows.data(), 3);
    EXPECT_EQ(rows, (std::array<std::uint32_t, 6>{0xff123456u, 0xffff0001u, untouched, 0xff0000ffu,
                                                  0xff808080u, untouched}));
}

}  // namespace
}  // namespace scan
