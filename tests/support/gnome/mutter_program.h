#pragma once

// The build's program on headless mutter, driven as a user would through the test's seat:
// its control window found on the screen by its pixels (a Wayland window cannot be asked
// where it is), its buttons clicked, its labels compared pixel for pixel with a window of the
// same build in this process, and closed with the desktop's Alt+F4.

#include <QPoint>
#include <QRect>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/waiting.h"

class ControlWindow;
class TestSeat;

class MutterProgram {
  public:
    // Starts the program with `environment` changes and waits up to 20 s for its window.
    // Throws std::runtime_error when the window does not show.
    explicit MutterProgram(
        TestSeat& seat, const std::map<std::string, std::optional<std::string>>& environment = {});
    ~MutterProgram();
    MutterProgram(const MutterProgram&) = delete;
    MutterProgram& operator=(const MutterProgram&) = delete;

    testing_support::ChildProcess& process() { return *process_; }
    // Finds the control window on the screen again (the compositor places a window that
    // was hidden and shown anew), waiting up to 20 s for it. Throws std::runtime_error.
    void locate();
    // The control window's content on the grid.
    QRect window() const { return window_; }

    // Clicks the widget of that object name.
    void press(const char* widget);
    // Whether the label of that name shows `text` on the screen now, in `colour` if given.
    bool label_shows(const char* label, const QString& text, const char* colour = nullptr);
    bool wait_for_label(const char* label, const QString& text, const char* colour = nullptr,
                        std::chrono::milliseconds timeout = testing_support::patience);
    // The text of the tooltip that the widget shows when the pointer rests on it, as the
    // engine reads it from the screen (lower case, words joined by spaces). Throws
    // std::runtime_error when no tooltip shows in time.
    std::string tooltip(const char* widget);
    // Closes the window as a user does on GNOME: Alt+F4 with the window focused.
    void close();

  private:
    QPoint on_screen(const char* widget) const;

    TestSeat& seat_;
    std::unique_ptr<testing_support::ChildProcess> process_;
    std::unique_ptr<ControlWindow> reference_;
    QRect window_;
};

// The program binary under test.
std::string program_binary();
