#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

#include "scan/region.h"

class QScreen;

namespace platform {

// The toolkit places windows and reports the pointer in logical pixels, which differ from
// the screen's pixels under display scaling (QT_SCALE_FACTOR, per-monitor factors). The
// capture, the search region and the clicks all use screen pixels; these convert.

// A point given in the logical pixels of `screen`, in screen pixels.
QPoint to_screen_pixels(const QPointF& logical, const QScreen* screen);

// A rectangle given in the logical pixels of `screen`, in screen pixels.
scan::Region to_screen_pixels(const QRect& logical, const QScreen* screen);

}  // namespace platform
