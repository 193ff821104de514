/*
 * Copies a frame of 32-bit pixels into an image at a given place, leaving out what falls outside
 * and putting rows and colours in the image's order. The copy does not test the format: whatever
 * is not one of the two red-first formats is read as XRGB, so reads_frame_format() is to be asked
 * beforehand.
 */
#include "platform/wlroots/frame_pixels.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {
namespace {

// Red in the third byte of the value (XRGB), or in the first (XBGR).
bool red_first(std::uint32_t format) {
    return format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}

std::uint32_t load_little_endian(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    // memcpy reads the bytes at any alignment. Bytes 11 22 33 44 become 0x44332211 on either kind
    // of machine.
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap32(value);
    }
    return value;
}

}  // namespace

bool reads_frame_format(std::uint32_t format) {
    switch (format) {
        case WL_SHM_FORMAT_XRGB8888:
        case WL_SHM_FORMAT_ARGB8888:
        case WL_SHM_FORMAT_XBGR8888:
        case WL_SHM_FORMAT_ABGR8888:
            return true;
        default:
            return false;
    }
}

void copy_frame_pixels(const FramePixels& frame, Pix* image, int x, int y) {
    const int image_width = static_cast<int>(pixGetWidth(image));
    const int image_height = static_cast<int>(pixGetHeight(image));
    // The bounds count in the frame's own columns and rows. A frame 100 wide at x = -30 on an
    // image 50 wide keeps columns 30 to 79, which land on pixels 0 to 49.
    const int first_column = std::max(0, -x);
    const int end_column = std::min(frame.width, image_width - x);
    const int first_row = std::max(0, -y);
    const int end_row = std::min(frame.height, image_height - y);
    if (first_column >= end_column || first_row >= end_row) {
        return;
    }
    const bool swapped = red_first(frame.format);
    const int wpl = pixGetWpl(image);
    l_uint32* data = pixGetData(image);
    for (int row = first_row; row < end_row; ++row) {
        // An inverted frame stores its bottom row first: of 3 rows, row 0 is read from row 2.
        const int source_row = frame.y_inverted ? frame.height - 1 - row : row;
        const std::uint8_t* in =
            frame.data + static_cast<std::ptrdiff_t>(source_row) * frame.stride;
        l_uint32* out = data + static_cast<std::ptrdiff_t>(y + row) * wpl + x;
        for (int column = first_column; column < end_column; ++column) {
            const std::uint32_t value = load_little_endian(in + 4 * column);
            // The top byte, alpha in the ARGB and ABGR formats, is dropped without blending.
            const std::uint32_t high = (value >> 16) & 0xffu;
            const std::uint32_t middle = (value >> 8) & 0xffu;
            const std::uint32_t low = value & 0xffu;
            out[column] =
                swapped ? scan::rgb_pixel(low, middle, high) : scan::rgb_pixel(high, middle, low);
        }
    }
}

}  // namespace platform
