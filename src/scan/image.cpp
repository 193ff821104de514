#include "scan/image.h"

#include <stdexcept>

namespace scan {

Image make_image(int width, int height) {
    Image image{pixCreate(width, height, 32)};
    if (!image) {
        throw std::runtime_error("cannot allocate an image of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels");
    }
    pixSetSpp(image.get(), 3);
    return image;
}

}  // namespace scan
