#pragma once

#include <QImage>

struct Pix;

namespace platform {

// A captured screen image as the toolkit's 32-bit RGB image, for the overlay to paint.
QImage to_toolkit_image(const Pix* image);

}  // namespace platform
