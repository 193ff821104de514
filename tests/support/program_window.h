#pragma once

#include <QPoint>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/desktop_driver.h"
#include "support/waiting.h"

class ControlWindow;

namespace testing_support {

using namespace std::chrono_literals;

// The program's control window on the test's display, driven as a user would: buttons
// pressed with clicks of the desktop (XTEST on X11, a virtual pointer on sway), keys typed,
// the close request sent by the window system, the labels compared pixel for pixel with a
// window of the same build in this process. Whichever copy of the program made the window
// (the build's, or an installed one).
class ProgramWindow {
  public:
    ProgramWindow();
    virtual ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // Finds the window (of the process `pid`, where given: another copy of the program may
    // be on the desktop too), waiting up to `timeout` for it; `why_not` tells why it may be
    // missing. On sway windows are found by process only.
    void attach(std::chrono::milliseconds timeout, const std::function<std::string()>& why_not = {},
                std::optional<long> pid = std::nullopt);

    // Clicks the widget of that object name, as a user would.
    void press(const char* widget);
    // Replaces the text of the entry of that object name by typing `text` (ASCII) into it.
    void type_into(const char* entry, const std::string& text);
    // Waits until the program's region overlay is on the screen and drawn over `over`, a
    // point of the screen whose white it darkens.
    bool wait_for_overlay(QPoint over, std::chrono::milliseconds timeout = patience);
    // Asks the window to close, as the window manager does.
    void request_close();
    // Whether the label of that name shows `text` on the screen now, in `colour` if given.
    bool label_shows(const char* label, const QString& text, const char* colour = nullptr);
    // Waits until it does.
    bool wait_for_label(const char* label, const QString& text, const char* colour = nullptr,
                        std::chrono::milliseconds timeout = patience);
    // Whether the window is drawn where the desktop says it is (see attach()).
    bool shown();

    unsigned long window() const { return window_.id; }
    // The top-left corner of the window's inside, in screen pixels.
    QPoint origin();
    // Moves the window so that its inside starts at `to` (screen pixels).
    void move_to(QPoint to);

  private:
    QPoint on_screen(const char* widget);
    // Finds the window again where the desktop may have put it elsewhere since.
    void follow_window();
    // Screen pixels per logical pixel of the window.
    qreal density() const;

    std::unique_ptr<DesktopDriver> desktop_;
    DesktopDriver::FoundWindow window_;
    std::optional<long> pid_;
    std::unique_ptr<ControlWindow> reference_;
};

}  // namespace testing_support
