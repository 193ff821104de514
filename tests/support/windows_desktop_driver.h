#pragma once

#include "support/desktop_driver.h"

namespace testing_support {

// Windows (under wine in CI): top-level windows found by title and process, clicks and keys
// through SendInput, captures with GDI; points on the program's grid, the virtual screen
// moved to start at (0, 0).
class WindowsDesktopDriver : public DesktopDriver {
  public:
    std::optional<FoundWindow> find_program_window(std::optional<long> pid) override;
    // The window manager may show a hidden window again elsewhere.
    bool places_windows_anew() const override { return true; }
    bool overlay_shown(const FoundWindow& control, std::optional<long> pid) override;
    void click(QPoint at) override;
    void type_over(const std::string& text) override;
    void move_window(const FoundWindow& window, QPoint to) override;
    void request_close(const FoundWindow& control, std::optional<long> pid) override;
    QImage capture(const QRect& area) override;
};

}  // namespace testing_support
