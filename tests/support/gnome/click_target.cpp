#include "click_target.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

ClickTarget::ClickTarget(QScreen* screen, QColor colour) : colour_(colour) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The compositor places a full-screen window on the output of its screen: the only
    // placement a Wayland client can ask for.
    setScreen(screen);
    setGeometry(screen->geometry());
}

void ClickTarget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

void ClickTarget::mousePressEvent(QMouseEvent* event) {
    clicks_.append({event->position(), event->button()});
}
