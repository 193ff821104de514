#include "scan/image.h"

#include <stdexcept>

namespace scan {

namespace {

Image checked(Pix* pix, int width, int height) {
    Image image{pix};
    if (!image) {
        throw std::runtime_error("cannot allocate an image of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels");
    }
    pixSetSpp(image.get(), 3);
    return image;
}

}  // namespace

Image make_image(int width, int height) {
    return checked(pixCreate(width, height, 32), width, height);
}

Image make_image_for_overwrite(int width, int height) {
    return checked(pixCreateNoInit(width, height, 32), width, height);
}

}  // namespace scan
