#include "region/selection_overlay.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "region/select_region.h"
#include "screen_pixels.h"

namespace {

constexpr qreal overlay_opacity = 0.25;
constexpr int band_width = 3;

}  // namespace

SelectionOverlay::SelectionOverlay(RegionSelection& selection, QScreen* screen, bool frozen)
    : QWidget(nullptr, Qt::FramelessWindowHint),
      selection_(selection),
      screen_(screen),
      frozen_(frozen) {
    setObjectName("selector");
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(!frozen_);
    if (!frozen_) {
        // The window system blends the whole window, rubber band included.
        setWindowOpacity(overlay_opacity);
    }
    setScreen(screen);
    setGeometry(screen->geometry());
}

QRect SelectionOverlay::screen_area() const {
    const scan::Region area = to_screen_pixels(geometry(), screen_);
    return QRect(area.x, area.y, area.width, area.height);
}

QPoint SelectionOverlay::screen_point(const QMouseEvent* event) const {
    // Under display scaling the toolkit rounds pointer positions to whole logical pixels,
    // which loses screen pixels; the window system still knows the exact one.
    if (const auto exact = selection_.pointer_on_screen()) {
        return *exact;
    }
    return to_screen_pixels(event->globalPosition(), screen_);
}

void SelectionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = screen_area();
    const qreal ratio = area.width() / static_cast<qreal>(std::max(1, width()));
    // Everything is drawn in screen pixels, offset to this monitor.
    painter.scale(1 / ratio, 1 / ratio);
    painter.translate(-area.topLeft());
    if (frozen_) {
        // Without translucency: the screen as it was, under a quarter-opaque black, the
        // same to the eye as the translucent overlay.
        if (const auto& shot = selection_.frozen()) {
            painter.drawImage(area.topLeft(), *shot, area);
        }
        painter.setOpacity(overlay_opacity);
        painter.fillRect(area, Qt::black);
    }
    if (const auto band = selection_.rectangle()) {
        QPen pen(Qt::red, band_width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*band);
    }
}

void SelectionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        selection_.mouse_down(screen_point(event));
    }
}

void SelectionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        selection_.mouse_move(screen_point(event));
    }
}

void SelectionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        selection_.mouse_up(screen_point(event));
    }
}

void SelectionOverlay::closeEvent(QCloseEvent* event) {
    event->ignore();
    selection_.cancel();
}
