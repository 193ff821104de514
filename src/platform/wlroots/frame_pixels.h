#pragma once

#include <cstdint>

#include "scan/image.h"

namespace platform {

// The pixels of one screen copy as the compositor wrote them into a shared memory buffer:
// 32-bit little-endian values in one of wl_shm's formats, `stride` bytes from a row to the
// next, bottom row first when `y_inverted`.
struct FramePixels {
    const std::uint8_t* data = nullptr;
    std::uint32_t format = 0;  // wl_shm_format
    int width = 0;
    int height = 0;
    int stride = 0;
    bool y_inverted = false;
};

// Whether this program reads the wl_shm format: the 8-bit-per-channel RGB ones, with or
// without alpha (which is dropped), in either channel order.
bool reads_frame_format(std::uint32_t format);

// Copies the frame into `image` with the frame's top-left pixel at (x, y) of the image;
// what falls outside the image is left out. The format must be one it reads.
void copy_frame_pixels(const FramePixels& frame, Pix* image, int x, int y);

}  // namespace platform
