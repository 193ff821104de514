#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace testing_support {

// A label's row across the control window (a longer or shorter text shows there too), in the
// window's coordinates, and how it looks with `text` in `colour`, drawn by `render` from a
// window of the same build in this process. The label is put back as it was.
struct LabelRow {
    QRect row;
    QImage image;
};
LabelRow label_row(QWidget& reference, const char* label, const QString& text, const char* colour,
                   const std::function<QImage(QWidget&, const QRect&)>& render);

}  // namespace testing_support
