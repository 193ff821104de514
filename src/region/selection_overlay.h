#pragma once

#include <QPointer>
#include <QWidget>

class QScreen;
class RegionSelection;
namespace platform {
class Desktop;
}

// The overlay on one monitor: undecorated, covering the monitor, black at a quarter
// opacity, with a crosshair pointer and the red rubber band. Pointer positions go to the
// selection in screen pixels.
class SelectionOverlay : public QWidget {
  public:
    SelectionOverlay(RegionSelection& selection, const platform::Desktop& desktop, QScreen& screen,
                     bool frozen);

    // This overlay's area in screen pixels.
    QRect screen_area() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QPoint screen_point(const QMouseEvent* event) const;

    RegionSelection& selection_;
    const platform::Desktop& desktop_;
    QPointer<QScreen> screen_;
    bool frozen_;
};
