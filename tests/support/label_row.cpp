/*
 * Borrows a label of the reference window to draw a row with other text and colour, then restores
 * its text and palette. The layout is activated after each change.
 */
#include "support/label_row.h"

#include <QLabel>
#include <QLayout>
#include <stdexcept>
#include <string>

#include "control_window.h"

namespace testing_support {

LabelRow label_row(QWidget& reference, const char* name, const QString& text, const char* colour,
                   const std::function<QImage(QWidget&, const QRect&)>& render) {
    auto* label = reference.findChild<QLabel*>(name);
    if (label == nullptr) {
        throw std::runtime_error(std::string("no label ") + name);
    }
    const QString previous = label->text();
    const QPalette previous_palette = label->palette();
    set_label(label, text, colour);
    // Applies the new text's geometry now; otherwise the box read next could still be the old one.
    reference.layout()->activate();
    const QRect box(label->mapTo(&reference, QPoint(0, 0)), label->size());
    const QRect row(0, box.y(), reference.width(), box.height());
    QImage image = render(reference, row);
    label->setText(previous);
    label->setPalette(previous_palette);
    reference.layout()->activate();
    return LabelRow{row, std::move(image)};
}

}  // namespace testing_support
