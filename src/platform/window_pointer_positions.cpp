/*
 * Watches the application's events and notes the presses, releases and moves addressed to a
 * QWindow, letting each go on to its receiver. A handler then calls `take` with the window, type
 * and time of its own event to get the unrounded position back.
 */
#include "platform/window_pointer_positions.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>

namespace platform {
namespace {

// Enough for every event between two turns of the event loop.
constexpr std::size_t kept_events = 256;

}  // namespace

WindowPointerPositions::WindowPointerPositions() {
    // The application object has to exist by now.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowPointerPositions::~WindowPointerPositions() {
    // A desktop kept for a whole process may outlive the application object.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool WindowPointerPositions::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove) {
        return false;
    }
    const auto* window = qobject_cast<const QWindow*>(watched);
    if (window == nullptr) {
        return false;  // a widget's copy of the event
    }
    // Events nobody takes would pile up, so the oldest gives way.
    if (seen_.size() == kept_events) {
        seen_.pop_front();
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    seen_.push_back(
        {window, type, static_cast<unsigned long>(mouse->timestamp()), mouse->position()});
    return false;
}

std::optional<QPointF> WindowPointerPositions::take(const QWindow* window, QEvent::Type type,
                                                    unsigned long time) {
    const auto found = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) {
        return seen.window == window && seen.type == type && seen.time == time;
    });
    if (found == seen_.end()) {
        return std::nullopt;
    }
    const QPointF at = found->at;
    // The match goes too: of A, B and C, taking B leaves C, so a second call for B finds nothing.
    seen_.erase(seen_.begin(), found + 1);
    return at;
}

}  // namespace platform
