/*
 * Creates 32-bit Leptonica images and copies them out as ARGB rows. Both makers hand the new Pix
 * to one helper, which takes ownership and turns a null result into a Failure, so callers get an
 * image that is not null.
 */
#include "scan/image.h"

#include <string>

#include "scan/failure.h"

namespace scan {

namespace {

Image checked(Pix* pix, int width, int height) {
    Image image{pix};
    if (!image) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        throw Failure("cannot allocate an image of " + size + " pixels",
                      "не хватило памяти для изображения " + size + " пикселей");
    }
    // Three samples per pixel tell Leptonica that the fourth byte is not alpha.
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

void write_argb_rows(const Pix* image, std::uint32_t* out, std::ptrdiff_t stride) {
    Pix* pix = const_cast<Pix*>(image);  // Leptonica's getters take no const
    const auto width = static_cast<int>(pixGetWidth(pix));
    const auto height = static_cast<int>(pixGetHeight(pix));
    const int wpl = pixGetWpl(pix);
    const std::uint32_t* data = pixGetData(pix);
    for (int y = 0; y < height; ++y) {
        // Rows are wpl 32-bit words apart in Leptonica; widening before the multiplication keeps
        // the offset from overflowing int.
        const std::uint32_t* in = data + static_cast<std::ptrdiff_t>(y) * wpl;
        std::uint32_t* row = out + y * stride;
        for (int x = 0; x < width; ++x) {
            row[x] = argb_of(in[x]);
        }
    }
}

}  // namespace scan
