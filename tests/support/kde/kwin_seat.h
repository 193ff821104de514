#pragma once

// A person at a headless KWin (tests/support/with_kwin): the screen as KWin's own screenshot
// service shows it, and a pointer of KWin's fake input protocol (allowed to the tests by
// KWIN_WAYLAND_NO_PERMISSION_CHECKS) that moves and clicks anywhere on the desktop.

#include <QImage>
#include <QPoint>
#include <memory>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

class KwinSeat {
  public:
    // Throws std::runtime_error when KWin cannot be reached or offers no fake input.
    KwinSeat();
    ~KwinSeat();
    KwinSeat(const KwinSeat&) = delete;
    KwinSeat& operator=(const KwinSeat&) = delete;

    // The whole desktop as KWin composes it, in its own pixels; null when KWin sends none.
    QImage screen() const;
    // Moves the pointer to `at` on the desktop and clicks the left button there.
    void click(QPoint at);

  private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* input_ = nullptr;
};
