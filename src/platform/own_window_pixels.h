#pragma once

#include <QImage>
#include <QObject>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/own_windows.h"
#include "platform/screen_capture.h"

namespace platform {

// What the program's own windows look like, pixel for pixel. A Wayland client is not told
// where its windows are, but it knows what they show: a place on the screen whose pixels
// appear in one of its windows is that window (or a copy of the program showing the same).
// Written on the UI thread, read by workers.
class OwnWindowPixels {
  public:
    // The windows' renderings, in the screen's pixels.
    void set(std::vector<QImage> windows);
    // Whether `patch`, a piece of the screen, appears pixel for pixel in one of them. A
    // patch of one colour tells nothing and never does.
    bool shows(const Pix* patch) const;

  private:
    mutable std::mutex mutex_;
    std::vector<QImage> windows_;
};

// Keeps an OwnWindowPixels up to date with the application's visible windows: each is
// rendered again after it has repainted. UI thread.
class OwnWindowWatcher : public QObject {
  public:
    explicit OwnWindowWatcher(std::shared_ptr<OwnWindowPixels> pixels);
    ~OwnWindowWatcher() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void render_windows();

    std::shared_ptr<OwnWindowPixels> pixels_;
    bool pending_ = false;
    bool rendering_ = false;
};

// The own-window test of a desktop that gives the program only pixels: the patch of the
// screen around the point, as the capture sees it, compared with the windows' renderings.
class PixelOwnWindows : public OwnWindows {
  public:
    // Both must outlive this.
    PixelOwnWindows(ScreenCapture& capture, std::shared_ptr<const OwnWindowPixels> pixels);

    bool shows_own_window_at(scan::ScreenPoint point) override;

    // The patch compared, around `point`, within the screen `bounds`: a few letters' worth.
    static scan::Region patch_around(scan::ScreenPoint point, const scan::Region& bounds);

  private:
    ScreenCapture& capture_;
    std::shared_ptr<const OwnWindowPixels> pixels_;
};

}  // namespace platform
