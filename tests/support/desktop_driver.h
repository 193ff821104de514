#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>
#include <string>

namespace testing_support {

// What the tests that drive the program's window need of the desktop they run on: find the
// window, click a point, see the screen, and the few other things a user does. Points and
// areas are in screen pixels, the grid the program itself uses (see platform/desktop.h).
class DesktopDriver {
  public:
    virtual ~DesktopDriver() = default;

    struct FoundWindow {
        unsigned long id = 0;  // the window system's id, where it has one
        QPoint origin;         // the top left corner of the window's content
        // Screen pixels per logical pixel of the window, where the desktop says.
        std::optional<double> density;
    };
    // The program's control window (titled "Glimmertap"), of process `pid` where given,
    // once it is on the screen.
    virtual std::optional<FoundWindow> find_program_window(std::optional<long> pid) = 0;
    // Whether the window manager may put the window elsewhere when it is shown again (sway
    // opens it anew on the focused output): then it is found again before each use.
    virtual bool places_windows_anew() const { return false; }
    // Whether the program's region overlay is on the screen.
    virtual bool overlay_shown(const FoundWindow& control, std::optional<long> pid) = 0;

    // Clicks the primary button at the point.
    virtual void click(QPoint at) = 0;
    // Types `text` (ASCII) into the focused widget, over what Ctrl+A selects there.
    virtual void type_over(const std::string& text) = 0;
    // Moves the window so that its content starts at `to`, as a user dragging it would.
    virtual void move_window(const FoundWindow& window, QPoint to) = 0;
    // Asks the window to close, as the window manager does.
    virtual void request_close(const FoundWindow& control, std::optional<long> pid) = 0;

    // The screen's pixels in `area`, one image pixel per screen pixel.
    virtual QImage capture(const QRect& area) = 0;
};

// The driver for the desktop this test runs on: a private sway where SWAYSOCK is set,
// the X display otherwise.
std::unique_ptr<DesktopDriver> desktop_driver();

}  // namespace testing_support
