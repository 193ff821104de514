#include "platform/screen_pixels.h"

#include <QScreen>
#include <cmath>

namespace platform {

// The toolkit keeps each screen's top-left corner where it is in screen pixels and scales
// what lies within the screen by the screen's device pixel ratio.
QPoint to_screen_pixels(const QPointF& logical, const QScreen* screen) {
    if (screen == nullptr) {
        return logical.toPoint();
    }
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    const QPointF offset = logical - QPointF(origin);
    return origin + QPoint(static_cast<int>(std::lround(offset.x() * ratio)),
                           static_cast<int>(std::lround(offset.y() * ratio)));
}

scan::Region to_screen_pixels(const QRect& logical, const QScreen* screen) {
    const QPoint top_left = to_screen_pixels(QPointF(logical.topLeft()), screen);
    const QPoint bottom_right = to_screen_pixels(
        QPointF(logical.topLeft() + QPoint(logical.width(), logical.height())), screen);
    return scan::Region{top_left.x(), top_left.y(), bottom_right.x() - top_left.x(),
                        bottom_right.y() - top_left.y()};
}

}  // namespace platform
