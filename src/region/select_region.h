#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class ScanController;
class SelectionOverlay;

// Opens the region overlay: stops scanning, hides the control window `root` and, 0.3
// seconds later, covers every monitor with a dark overlay on which the user drags out the
// search region with the primary button; a region goes to the controller. Returns at once.
void select_region(ScanController& controller, QWidget& root);

// One selection in progress: the anchor and the rubber band, in screen pixels, shared by
// the overlay windows (one per monitor). A child of the control window; it deletes itself
// when the overlays close.
class RegionSelection : public QObject {
  public:
    RegionSelection(ScanController& controller, QWidget& root);
    ~RegionSelection() override;

    // Opens the overlays. `frozen` is the screen as captured just before, painted beneath
    // the darkening where the window system cannot show translucent windows.
    void open(std::optional<QImage> frozen);

    // The handlers of the primary button, at a point in screen pixels.
    void mouse_down(QPoint at);
    void mouse_move(QPoint at);
    void mouse_up(QPoint at);
    // An overlay closed by the window system: the selection is cancelled.
    void cancel();

    // The rubber band, in screen pixels, if there is one.
    std::optional<QRect> rectangle() const { return rectangle_; }
    const std::optional<QImage>& frozen() const { return frozen_; }
    bool is_open() const { return !overlays_.empty(); }

  private:
    void close_overlays();
    void repaint();

    ScanController& controller_;  // the root's: lives as long as this, its child
    QPointer<QWidget> root_;
    QPoint anchor_{0, 0};
    std::optional<QRect> rectangle_;
    std::optional<QImage> frozen_;
    std::vector<QPointer<SelectionOverlay>> overlays_;
};

// The smallest region accepted, in each direction.
inline constexpr int smallest_region = 10;
