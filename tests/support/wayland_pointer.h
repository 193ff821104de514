#pragma once

#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

namespace testing_support {

// The pointer driven through a virtual pointer device of a wlroots compositor
// (zwlr_virtual_pointer_v1 on $WAYLAND_DISPLAY), as a user's hand would move it.
//
// Positions are in the compositor's layout coordinates: logical pixels, the space in which
// the outputs' xdg-output logical positions and the compositor's window positions lie
// (at scale 2 one unit is two screen pixels, and half units reach every screen pixel).
// One device serves for the object's life. When the seat had no pointer before it, the
// constructor gives the clients already running a moment to take the pointer the seat
// gains, and runs `wait` once: a press sent sooner can reach a client that has no
// wl_pointer yet, and be lost. Clients started later get it at once.
// Each step waits until the compositor has handled it, then runs `wait` (in a Qt test,
// to let the event loop see the event). Throws std::runtime_error when the compositor
// lacks what it needs.
class WaylandPointer {
  public:
    explicit WaylandPointer(std::function<void()> wait = [] {});
    ~WaylandPointer();
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    void move(QPointF to);
    void press();
    void release();
    void click(QPointF at);
    // Press at `from`, move there in a few steps, release at `to`.
    void drag(QPointF from, QPointF to);

    // The box around all outputs, in layout coordinates, as xdg-output reports them.
    QRectF layout() const;

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    std::function<void()> wait_;
};

}  // namespace testing_support
