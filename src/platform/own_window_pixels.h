#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/own_windows.h"
#include "platform/scaled_rendering.h"
#include "platform/screen_capture.h"

namespace platform {

// What the program's own windows look like, pixel for pixel. A Wayland client is not told
// where its windows are, but it knows what they show: a place on the screen whose pixels
// appear in one of its windows is that window (or a copy of the program showing the same).
// Written on the UI thread, read by workers.
class OwnWindowPixels {
  public:
    // The windows' renderings, each in device pixels (its devicePixelRatio).
    void set(std::vector<QImage> windows);
    // Whether `patch`, a piece of the screen where it has `density` screen pixels per
    // logical unit, appears in one of them as the compositor shows it: pixel for pixel
    // where the rendering has the screen's density, resampled as compositors do where the
    // toolkit draws at another (see ScaledRendering). A patch of one colour tells nothing
    // and never does.
    bool shows(const Pix* patch, double density) const;

  private:
    mutable std::mutex mutex_;
    std::vector<QImage> windows_;
    // The windows resampled for the density last asked for, made when first needed.
    mutable double scaled_density_ = 0;
    mutable std::vector<ScaledRendering> scaled_;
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

// Screen pixels per logical unit at a point of the screen (on the monitor that shows it).
using DensityAt = std::function<double(scan::ScreenPoint)>;

// The own-window test of a desktop that gives the program only pixels: the patch of the
// screen around the point, as the capture sees it, compared with the windows' renderings.
class PixelOwnWindows : public OwnWindows {
  public:
    // `capture` must outlive this.
    PixelOwnWindows(ScreenCapture& capture, DensityAt density_at,
                    std::shared_ptr<const OwnWindowPixels> pixels);

    bool shows_own_window_at(scan::ScreenPoint point) override;

    // The patch compared, around `point`, within the screen `bounds`: a few letters' worth.
    static scan::Region patch_around(scan::ScreenPoint point, const scan::Region& bounds);

  private:
    ScreenCapture& capture_;
    DensityAt density_at_;
    std::shared_ptr<const OwnWindowPixels> pixels_;
};

}  // namespace platform
