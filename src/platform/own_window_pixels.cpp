/*
 * Tells by comparing pixels whether a place on the screen shows one of the program's windows. The
 * watcher renders the visible top-level windows on the UI thread and hands the images to
 * OwnWindowPixels::set; PixelOwnWindows captures a small patch around a point and asks
 * OwnWindowPixels::shows whether it occurs in any of them. The mutex guards the images and their
 * resampled copies between the two sides. Until a first rendering is set, the answer is no.
 */
#include "platform/own_window_pixels.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "scan/image.h"

namespace platform {
namespace {

constexpr int patch_width = 32;
constexpr int patch_height = 16;

// The first pixel is read unconditionally, so the patch needs at least one. Rows are wpl words
// apart, which need not be the width.
bool one_colour(const Pix* patch) {
    const int width = static_cast<int>(pixGetWidth(patch));
    const int height = static_cast<int>(pixGetHeight(patch));
    const int wpl = pixGetWpl(patch);
    const l_uint32* data = pixGetData(const_cast<Pix*>(patch));
    const std::uint32_t first = scan::argb_of(data[0]);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (scan::argb_of(data[static_cast<std::ptrdiff_t>(y) * wpl + x]) != first) {
                return false;
            }
        }
    }
    return true;
}

// Tries each position, comparing whole rows only where the patch's first pixel matches. `patch`
// holds width times height pixels without gaps, and `window` must have 32 bits per pixel for the
// casts to hold. A window smaller than the patch never enters the loops and gives false.
bool appears_in(const QImage& window, const std::vector<std::uint32_t>& patch, int width,
                int height) {
    for (int top = 0; top + height <= window.height(); ++top) {
        const auto* first_row = reinterpret_cast<const QRgb*>(window.constScanLine(top));
        for (int left = 0; left + width <= window.width(); ++left) {
            if (first_row[left] != patch[0]) {
                continue;
            }
            bool same = true;
            for (int y = 0; y < height && same; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(window.constScanLine(top + y));
                same = std::equal(patch.begin() + static_cast<std::ptrdiff_t>(y) * width,
                                  patch.begin() + static_cast<std::ptrdiff_t>(y + 1) * width,
                                  row + left);
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void OwnWindowPixels::set(std::vector<QImage> windows) {
    const std::lock_guard lock(mutex_);
    windows_ = std::move(windows);
    // The resampled copies belong to the old windows. Density 0 makes the next shows() for a real
    // density build them anew.
    scaled_.clear();
    scaled_density_ = 0;
}

bool OwnWindowPixels::shows(const Pix* patch, double density) const {
    // A plain patch would match the empty background of nearly any window.
    if (one_colour(patch)) {
        return false;
    }
    const int width = static_cast<int>(pixGetWidth(patch));
    const int height = static_cast<int>(pixGetHeight(patch));
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * height);
    scan::write_argb_rows(patch, argb.data(), width);
    const double scale = ScaledRendering::scale_of(density);
    const std::lock_guard lock(mutex_);
    // Copies are kept for one density at a time, so a call for another density rebuilds them.
    // Windows already drawn at the wanted scale are left out, since they are compared directly
    // below.
    if (scaled_density_ != density) {
        scaled_.clear();
        scaled_density_ = density;
        for (const QImage& window : windows_) {
            if (window.devicePixelRatio() != scale) {
                scaled_.emplace_back(window, density);
            }
        }
    }
    return std::any_of(windows_.begin(), windows_.end(),
                       [&](const QImage& window) {
                           return window.devicePixelRatio() == scale &&
                                  appears_in(window, argb, width, height);
                       }) ||
           std::any_of(scaled_.begin(), scaled_.end(), [&](const ScaledRendering& window) {
               return window.shows(argb, width, height);
           });
}

OwnWindowWatcher::OwnWindowWatcher(std::shared_ptr<OwnWindowPixels> pixels)
    : pixels_(std::move(pixels)) {
    // A filter on the application object sees the events of the widgets too, so one is enough for
    // all windows. The application must already exist here.
    QCoreApplication::instance()->installEventFilter(this);
}

OwnWindowWatcher::~OwnWindowWatcher() {
    // A desktop kept for a whole process may outlive the application object.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool OwnWindowWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::UpdateRequest:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
            break;
        default:
            return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Rendering a window repaints it: its own updates are not a reason to render again.
    if (widget == nullptr || !widget->isWindow() || rendering_ || pending_) {
        return false;
    }
    // After the repaint, once, however many windows and events asked for it.
    pending_ = true;
    // The zero timer runs once control is back in the event loop. With `this` as its context, the
    // call is dropped if the watcher is destroyed first.
    QTimer::singleShot(0, this, [this] { render_windows(); });
    return false;
}

void OwnWindowWatcher::render_windows() {
    pending_ = false;
    rendering_ = true;
    std::vector<QImage> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            // RGB32 gives the 32-bit pixels that appears_in casts to. The image keeps the device
            // pixel ratio of the grab, which shows() compares with the screen's scale.
            windows.push_back(window->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
    rendering_ = false;
    // The whole set is replaced, so a window that was hidden drops out of the comparison.
    pixels_->set(std::move(windows));
}

PixelOwnWindows::PixelOwnWindows(ScreenCapture& capture, DensityAt density_at,
                                 std::shared_ptr<const OwnWindowPixels> pixels)
    : capture_(capture), density_at_(std::move(density_at)), pixels_(std::move(pixels)) {}

scan::Region PixelOwnWindows::patch_around(scan::ScreenPoint point, const scan::Region& bounds) {
    const int width = std::min(patch_width, bounds.width);
    const int height = std::min(patch_height, bounds.height);
    // The patch is centred, then pushed inside the bounds: on a screen 1920 wide, x 1910 would
    // start it at 1894, and the clamp moves it to 1888 so that all 32 columns fit. A point near an
    // edge is therefore off the patch's centre.
    const int x = std::clamp(point.x - width / 2, bounds.x, bounds.x + bounds.width - width);
    const int y = std::clamp(point.y - height / 2, bounds.y, bounds.y + bounds.height - height);
    return scan::Region{x, y, width, height};
}

bool PixelOwnWindows::shows_own_window_at(scan::ScreenPoint point) {
    const scan::Region bounds = capture_.screen_area();
    // An empty screen would yield a patch without pixels, which the one-colour test cannot read.
    if (bounds.width <= 0 || bounds.height <= 0) {
        return false;
    }
    const scan::Image patch = capture_.capture_area(patch_around(point, bounds));
    // The density is that of the point itself, even where the patch reaches onto a neighbouring
    // monitor.
    return pixels_->shows(patch.get(), density_at_(point));
}

}  // namespace platform
