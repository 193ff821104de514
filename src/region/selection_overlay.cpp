#include "region/selection_overlay.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "platform/desktop.h"
#include "region/select_region.h"

namespace {

constexpr qreal overlay_opacity = 0.25;
constexpr int band_width = 3;

}  // namespace

SelectionOverlay::SelectionOverlay(RegionSelection& selection, const platform::Desktop& desktop,
                                   QScreen& screen, bool frozen)
    : QWidget(nullptr, Qt::FramelessWindowHint),
      selection_(selection),
      desktop_(desktop),
      screen_(&screen),
      frozen_(frozen) {
    setObjectName("selector");
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    if (!frozen_) {
        // The desktop shows through the whole overlay, rubber band included (see paintEvent).
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Full screen on its monitor, so that no panel stays above it; a window cannot place
    // itself on Wayland, so the monitor is named too.
    setScreen(&screen);
    setGeometry(screen.geometry());
    setWindowState(Qt::WindowFullScreen);
}

QRect SelectionOverlay::screen_area() const {
    if (!screen_) {
        return geometry();  // the monitor has just gone; the overlay goes with it
    }
    const scan::Region area = desktop_.monitor_area(*screen_);
    return QRect(area.x, area.y, area.width, area.height);
}

QPoint SelectionOverlay::screen_point(const QMouseEvent* event) const {
    const scan::ScreenPoint at = desktop_.event_point(*event, *this);
    return QPoint(at.x, at.y);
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
    } else {
        // A quarter-opaque window: black, and the band in place of the black, each a
        // quarter opaque over the desktop.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, QColor(0, 0, 0, qRound(255 * overlay_opacity)));
    }
    if (const auto band = selection_.rectangle()) {
        QColor red(Qt::red);
        if (!frozen_) {
            red.setAlphaF(overlay_opacity);
        }
        QPen pen(red, band_width);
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
