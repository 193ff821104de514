#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <deque>
#include <optional>

class QWindow;

namespace platform {

// Pointer positions as the window system gave them to the toolkit's windows, fractions
// included. A widget receives them rounded to its logical pixels, which under display
// scaling (two screen pixels to a logical one) loses every other screen pixel; the window
// beneath it still has them. Kept in order, so that a widget's handler can take the
// position of its own event. UI thread.
class WindowPointerPositions : public QObject {
  public:
    WindowPointerPositions();
    ~WindowPointerPositions() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The position within `window`, in its logical units, of the press, release or motion
    // of that time, if it was seen. Events seen before it are dropped.
    std::optional<QPointF> take(const QWindow* window, QEvent::Type type, unsigned long time);

  private:
    struct Seen {
        const QWindow* window;
        QEvent::Type type;
        unsigned long time;
        QPointF at;
    };
    std::deque<Seen> seen_;
};

}  // namespace platform
