#pragma once

#include "platform/x11/x11_display.h"
#include "support/desktop_driver.h"

namespace testing_support {

// The X display: windows found by their class and name, XTEST clicks and keys, captures of
// the root window.
class X11DesktopDriver : public DesktopDriver {
  public:
    std::optional<FoundWindow> find_program_window(std::optional<long> pid) override;
    bool overlay_shown(const FoundWindow& control, std::optional<long> pid) override;
    void click(QPoint at) override;
    void type_over(const std::string& text) override;
    void move_window(const FoundWindow& window, QPoint to) override;
    void request_close(const FoundWindow& control, std::optional<long> pid) override;
    QImage capture(const QRect& area) override;

  private:
    platform::X11Display display_;
};

}  // namespace testing_support
