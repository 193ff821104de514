/*
 * Allocates an RGB32 image of the picture's size and has scan::write_argb_rows fill it in place,
 * the row length given in 32-bit words.
 */
#include "platform/toolkit_image.h"

#include <cstdint>

#include "scan/image.h"

namespace platform {

QImage to_toolkit_image(const Pix* image) {
    QImage converted(static_cast<int>(pixGetWidth(image)), static_cast<int>(pixGetHeight(image)),
                     QImage::Format_RGB32);
    scan::write_argb_rows(image, reinterpret_cast<std::uint32_t*>(converted.bits()),
                          converted.bytesPerLine() / 4);
    return converted;
}

}  // namespace platform
