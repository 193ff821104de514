#include "platform/own_window_pixels.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "scan/image.h"

namespace platform {
namespace {

// A window's rendering: grey with a few coloured marks, as text on a label would be.
QImage window_rendering() {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.fillRect(40, 30, 3, 12, Qt::black);
    painter.fillRect(50, 35, 8, 2, QColor(0, 128, 0));
    painter.fillRect(120, 60, 5, 5, Qt::red);
    painter.fillRect(195, 95, 5, 5, Qt::blue);  // in the corner
    return image;
}

// The piece of `image` at `area`, as the screen capture would give it.
scan::Image piece(const QImage& image, const scan::Region& area) {
    scan::Image pix = scan::make_image(area.width, area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const QRgb rgb = image.pixel(area.x + x, area.y + y);
            pixSetPixel(pix.get(), x, y, scan::rgb_pixel(qRed(rgb), qGreen(rgb), qBlue(rgb)));
        }
    }
    return pix;
}

TEST(OwnWindowPixels, FindsAPieceOfAWindowAnywhereInIt) {
    OwnWindowPixels pixels;
    pixels.set({QImage(50, 50, QImage::Format_RGB32), window_rendering()});
    EXPECT_TRUE(pixels.shows(piece(window_rendering(), {30, 25, 32, 16}).get(), 1.0));
    EXPECT_TRUE(pixels.shows(piece(window_rendering(), {168, 84, 32, 16}).get(), 1.0));  // corner
    EXPECT_TRUE(pixels.shows(piece(window_rendering(), {110, 55, 20, 10}).get(), 1.0));
}

TEST(OwnWindowPixels, AnythingElseIsNotAnOwnWindow) {
    OwnWindowPixels pixels;
    pixels.set({window_rendering()});
    QImage other = window_rendering();
    other.setPixel(45, 33, qRgb(1, 2, 3));  // one pixel differs
    EXPECT_FALSE(pixels.shows(piece(other, {30, 25, 32, 16}).get(), 1.0));
    // A patch of one colour (the window's background, but also any plain screen) tells nothing.
    EXPECT_FALSE(pixels.shows(piece(window_rendering(), {150, 5, 32, 16}).get(), 1.0));
    // No windows known yet.
    OwnWindowPixels none;
    EXPECT_FALSE(none.shows(piece(window_rendering(), {30, 25, 32, 16}).get(), 1.0));
}

TEST(OwnWindowPixels, PatchStaysOnTheScreen) {
    const scan::Region screen{0, 0, 1920, 1080};
    EXPECT_EQ(PixelOwnWindows::patch_around({100, 100}, screen), (scan::Region{84, 92, 32, 16}));
    EXPECT_EQ(PixelOwnWindows::patch_around({0, 0}, screen), (scan::Region{0, 0, 32, 16}));
    EXPECT_EQ(PixelOwnWindows::patch_around({1919, 1079}, screen),
              (scan::Region{1888, 1064, 32, 16}));
    EXPECT_EQ(PixelOwnWindows::patch_around({5, 5}, {0, 0, 10, 8}), (scan::Region{0, 0, 10, 8}));
}

}  // namespace
}  // namespace platform
