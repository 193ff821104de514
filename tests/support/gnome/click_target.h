#pragma once

// A full-screen window of one colour on one monitor, which notes where it was clicked.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class QScreen;

struct TargetClick {
    QPointF position;  // in the window, logical pixels
    Qt::MouseButton button = Qt::NoButton;
};

class ClickTarget : public QWidget {
  public:
    ClickTarget(QScreen* screen, QColor colour);

    const QList<TargetClick>& clicks() const { return clicks_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QColor colour_;
    QList<TargetClick> clicks_;
};
