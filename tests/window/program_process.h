#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <string>

#include "platform/x11/x11_display.h"
#include "support/child_process.h"

class ControlWindow;

namespace testing_support {

// A command that starts the program given as its last argument (a shell that closes a
// standard stream first, for instance).
struct Launcher {
    explicit Launcher(std::vector<std::string> command) : command(std::move(command)) {}
    std::vector<std::string> command;
};

// The real program binary on the test's display, driven as a user would: buttons pressed
// with XTEST clicks, the close request sent by the window system, the labels compared
// pixel for pixel with a window of the same build in this process.
class ProgramProcess {
  public:
    // `environment` changes the program's environment (see ChildProcess).
    explicit ProgramProcess(
        const std::map<std::string, std::optional<std::string>>& environment = {},
        const Launcher& launcher = Launcher({}));
    ~ProgramProcess();

    // Clicks the widget of that object name, as a user would.
    void press(const char* widget);
    // Replaces the text of the entry of that object name by typing `text` (ASCII) into it.
    void type_into(const char* entry, const std::string& text);
    // Waits until the program's region overlay is on the screen.
    bool wait_for_overlay(std::chrono::milliseconds timeout = 10s);
    // Asks the window to close, as the window manager does.
    void request_close();
    // Whether the label of that name shows `text` on the screen now, in `colour` if given.
    bool label_shows(const char* label, const QString& text, const char* colour = nullptr);
    // Waits until it does.
    bool wait_for_label(const char* label, const QString& text, const char* colour = nullptr,
                        std::chrono::milliseconds timeout = 10s);

    ChildProcess& process() { return *process_; }

  private:
    QPoint on_screen(const char* widget) const;

    std::unique_ptr<ChildProcess> process_;
    platform::X11Display display_;
    unsigned long window_ = 0;
    QPoint origin_;
    std::unique_ptr<ControlWindow> reference_;
};

}  // namespace testing_support
