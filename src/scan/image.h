#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <leptonica/allheaders.h>

namespace scan {

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};

// A screen image: 32 bits per pixel, red, green and blue (Leptonica's RGB layout),
// one image pixel per screen pixel.
using Image = std::unique_ptr<Pix, PixDeleter>;

// A new image of the given size, every pixel black. Throws when out of memory.
Image make_image(int width, int height);
// The same with the pixels left as they come, for an image that is then written in full.
Image make_image_for_overwrite(int width, int height);

// Leptonica's RGB pixel from its channels (0..255); the byte it leaves for alpha is 0xff.
constexpr std::uint32_t rgb_pixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return (red << L_RED_SHIFT) | (green << L_GREEN_SHIFT) | (blue << L_BLUE_SHIFT) | 0xffu;
}

constexpr std::uint8_t red_of(std::uint32_t pixel) {
    return static_cast<std::uint8_t>(pixel >> L_RED_SHIFT);
}

constexpr std::uint8_t green_of(std::uint32_t pixel) {
    return static_cast<std::uint8_t>(pixel >> L_GREEN_SHIFT);
}

constexpr std::uint8_t blue_of(std::uint32_t pixel) {
    return static_cast<std::uint8_t>(pixel >> L_BLUE_SHIFT);
}

// 0xRRGGBB in the low 24 bits (X's common 24-bit visual) to Leptonica's pixel.
constexpr std::uint32_t pixel_from_rgb24(std::uint32_t value) {
    return rgb_pixel((value >> 16) & 0xffu, (value >> 8) & 0xffu, value & 0xffu);
}

// Leptonica's pixel to an opaque 0xAARRGGBB value (a toolkit's 32-bit RGB image).
constexpr std::uint32_t argb_of(std::uint32_t pixel) {
    return 0xff000000u | (std::uint32_t{red_of(pixel)} << 16) |
           (std::uint32_t{green_of(pixel)} << 8) | blue_of(pixel);
}

// Writes `image` as 0xAARRGGBB values into a caller's buffer: row y from out + y * stride,
// `stride` counted in pixels (a toolkit image's bytes per line / 4).
void write_argb_rows(const Pix* image, std::uint32_t* out, std::ptrdiff_t stride);

}  // namespace scan
