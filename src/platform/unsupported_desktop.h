#pragma once

#include "platform/desktop.h"
#include "scan/failure.h"

namespace platform {

// A desktop that shows the program's window but lets it neither read the screen nor click.
// The window works; every Start ends at once in the error state with the reason.
class UnsupportedDesktop : public Desktop {
  public:
    explicit UnsupportedDesktop(scan::Failure reason);

    std::shared_ptr<const SessionOpener> sessions() const override { return sessions_; }
    bool shows_translucent_windows() const override { return true; }
    QImage freeze_screen() const override;
    scan::Region monitor_area(const QScreen& monitor) const override;
    scan::ScreenPoint event_point(const QMouseEvent& event, const QWidget& window) const override;

  private:
    scan::Failure reason_;
    std::shared_ptr<const SessionOpener> sessions_;
};

}  // namespace platform
