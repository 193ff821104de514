#include "platform/own_window_pixels.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// A window of the program's kind (labels, an entry, a button) as the toolkit rendered it at
// scale 2, and as headless sway 1.7 (wlroots 0.15, pixman renderer) showed it on outputs
// at 1.25, 1.5 and 1.75 of 3840x2160, copied with the screen copy protocol: the window's
// box alone, the window at (100, 100) in the layout.
QImage fixture(const std::string& name) {
    QImage image(QString::fromStdString(std::string(GLIMMERTAP_TEST_DATA) + "/" + name));
    EXPECT_FALSE(image.isNull()) << name;
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage rendered_at_2() {
    QImage rendering = fixture("window_rendered_at_2.png");
    rendering.setDevicePixelRatio(2);
    return rendering;
}

// Screen pixels per logical unit as the compositor tells them: the output's pixels over
// its logical size, which it rounds to whole units.
double density_of(double scale) {
    return 3840.0 / static_cast<int>(3840 / scale);
}

// Every patch of the screen picture, a step apart, above `bottom`, that is not of one
// colour.
std::vector<scan::Region> patches(const QImage& screen, int bottom) {
    std::vector<scan::Region> found;
    for (int y = 0; y + 16 <= bottom; y += 6) {
        for (int x = 0; x + 32 <= screen.width(); x += 9) {
            const QImage part = screen.copy(x, y, 32, 16);
            bool plain = true;
            for (int i = 0; i < 32 * 16 && plain; ++i) {
                plain = part.pixel(i % 32, i / 32) == part.pixel(0, 0);
            }
            if (!plain) {
                found.push_back(scan::Region{x, y, 32, 16});
            }
        }
    }
    return found;
}

struct Shown {
    double scale;
    const char* screen;
};

// The window at fractional scales, resampled by the compositor: every piece of its
// labels is the program's (above the entry, whose text cursor blinks between renderings).
TEST(OwnWindowPixels, FindsTheWindowAsSwayShowsItAtFractionalScales) {
    OwnWindowPixels pixels;
    pixels.set({rendered_at_2()});
    for (const Shown& shown :
         {Shown{1.25, "window_on_sway_at_1.25.png"}, Shown{1.5, "window_on_sway_at_1.5.png"},
          Shown{1.75, "window_on_sway_at_1.75.png"}}) {
        const QImage screen = fixture(shown.screen);
        const std::vector<scan::Region> all =
            patches(screen, static_cast<int>(190 * shown.scale / 2));
        EXPECT_GT(all.size(), 50u) << shown.scale;
        for (const scan::Region& patch : all) {
            EXPECT_TRUE(pixels.shows(piece(screen, patch).get(), density_of(shown.scale)))
                << "scale " << shown.scale << ", patch at " << patch.x << "," << patch.y;
        }
    }
}

// A renderer that blends the four buffer pixels around each sample, as GPU compositors do
// (drawn here by the toolkit's own bilinear scaling), over the box lengths a window at
// some place gets.
TEST(OwnWindowPixels, FindsTheWindowResampledBilinearly) {
    OwnWindowPixels pixels;
    const QImage rendering = rendered_at_2();
    pixels.set({rendering});
    for (const double scale : {1.25, 1.5, 1.75}) {
        // Rounded down and up, as the box's place has it.
        for (const bool up : {false, true}) {
            const auto round = [up](double length) {
                return static_cast<int>(up ? std::ceil(length) : std::floor(length));
            };
            const int width = round(334 * scale);
            const int height = round(250 * scale);
            QImage screen(width, height, QImage::Format_RGB32);
            QPainter painter(&screen);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            QImage source = rendering;
            source.setDevicePixelRatio(1);
            painter.drawImage(QRectF(0, 0, width, height), source);
            painter.end();
            for (const scan::Region& patch : patches(screen, static_cast<int>(190 * scale / 2))) {
                EXPECT_TRUE(pixels.shows(piece(screen, patch).get(), density_of(scale)))
                    << "scale " << scale << ", box " << width << "x" << height << ", patch at "
                    << patch.x << "," << patch.y;
            }
        }
    }
}

// Text needs the toolkit's fonts, and so an application object: one on the offscreen
// platform, since these tests run without a display.
void open_application() {
    static int argc = 3;
    static char name[] = "scan_tests";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static std::unique_ptr<QGuiApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
}

// The word drawn on the window's grey in black, `font` at `pixels` pixels high, at
// `ratio` device pixels per logical one.
QImage word(const char* family, int pixel_size, double ratio, const QColor& background) {
    open_application();
    const QSize logical(200, 40);
    QImage image(logical * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    QFont font(family);
    font.setPixelSize(pixel_size);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), logical), Qt::AlignCenter, "пропустить");
    return image;
}

// Shown by nearest pixels at `scale` from a rendering at `ratio`, or drawn there natively.
QImage shown_at(const QImage& rendering, double scale) {
    const QSize box(
        static_cast<int>(std::lround(rendering.width() / rendering.devicePixelRatio() * scale)),
        static_cast<int>(std::lround(rendering.height() / rendering.devicePixelRatio() * scale)));
    QImage source = rendering;
    source.setDevicePixelRatio(1);
    return source.scaled(box, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The patches the program compares before clicking a word (see
// PixelOwnWindows::patch_around): around the middle of the word's ink, where a click on
// it may land, a few pixels up or down and along its middle third.
std::vector<scan::Region> patches_at_word(const QImage& screen) {
    const QRgb background = screen.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixel(x, y) != background) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    std::vector<scan::Region> found;
    const scan::Region bounds{0, 0, screen.width(), screen.height()};
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -ink.width() / 6; dx <= ink.width() / 6; dx += 2) {
            found.push_back(PixelOwnWindows::patch_around(
                {ink.center().x() + dx, ink.center().y() + dy}, bounds));
        }
    }
    return found;
}

// Another program showing the same word never is the program's window: in another font
// of the same size, in the same font at another size, or drawn natively at the output's
// scale, resampled from scale 2 or not, on the same grey or on white.
TEST(OwnWindowPixels, TheSameWordOfAnotherProgramIsNotTheWindow) {
    const QColor grey(239, 239, 239);
    OwnWindowPixels pixels;
    pixels.set({word("DejaVu Sans", 15, 2, grey)});
    for (const double scale : {1.25, 1.5, 1.75}) {
        const std::vector<std::pair<std::string, QImage>> others{
            {"another font", shown_at(word("Liberation Sans", 15, 2, grey), scale)},
            {"another size", shown_at(word("DejaVu Sans", 16, 2, grey), scale)},
            {"drawn at the scale", word("DejaVu Sans", 15, scale, grey)},
            {"on white", shown_at(word("DejaVu Sans", 15, 2, Qt::white), scale)}};
        for (const auto& [what, screen] : others) {
            for (const scan::Region& patch : patches_at_word(screen)) {
                EXPECT_FALSE(pixels.shows(piece(screen, patch).get(), density_of(scale)))
                    << what << ", scale " << scale << ", patch at " << patch.x << "," << patch.y;
            }
        }
        // The program's own word, so shown, is.
        const QImage own = shown_at(word("DejaVu Sans", 15, 2, grey), scale);
        const std::vector<scan::Region> own_patches = patches(own, own.height());
        ASSERT_FALSE(own_patches.empty());
        for (const scan::Region& patch : own_patches) {
            EXPECT_TRUE(pixels.shows(piece(own, patch).get(), density_of(scale)))
                << "scale " << scale << ", patch at " << patch.x << "," << patch.y;
        }
    }
}

// At the rendering's own scale the comparison stays exact: one pixel off by one is not
// the window, at 1 and at 2 alike; nor is a piece of the fractional capture changed in one
// pixel's channel by more than a renderer's rounding.
TEST(OwnWindowPixels, WholeScalesStayExactAndFractionalOnesTight) {
    for (const double ratio : {1.0, 2.0}) {
        QImage rendering = window_rendering().scaled(window_rendering().size() * ratio);
        rendering.setDevicePixelRatio(ratio);
        OwnWindowPixels pixels;
        pixels.set({rendering});
        QImage other = rendering;
        const scan::Region area{static_cast<int>(30 * ratio), static_cast<int>(25 * ratio), 32, 16};
        const QRgb was = other.pixel(area.x + 12, area.y + 8);
        other.setPixel(area.x + 12, area.y + 8, qRgb(qRed(was) + 1, qGreen(was), qBlue(was)));
        EXPECT_TRUE(pixels.shows(piece(rendering, area).get(), ratio)) << ratio;
        EXPECT_FALSE(pixels.shows(piece(other, area).get(), ratio)) << ratio;
    }
    OwnWindowPixels pixels;
    pixels.set({rendered_at_2()});
    QImage screen = fixture("window_on_sway_at_1.5.png");
    const scan::Region area{40, 60, 32, 16};  // on "Текст: пропустить"
    ASSERT_TRUE(pixels.shows(piece(screen, area).get(), 1.5));
    const QRgb was = screen.pixel(70, 62);
    screen.setPixel(70, 62, qRgb(qRed(was), (qGreen(was) + 128) % 256, qBlue(was)));
    EXPECT_FALSE(pixels.shows(piece(screen, area).get(), 1.5));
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
