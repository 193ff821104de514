#include "qt_window_link.h"

#include <QLabel>

#include "commands.h"
#include "control_window.h"
#include "entry_mirror.h"
#include "ui_queue.h"

QtWindowLink::QtWindowLink(ControlWindow* window, std::shared_ptr<EntryMirror> entries,
                           std::shared_ptr<UiQueue> ui)
    : window_(window), entries_(std::move(entries)), ui_(std::move(ui)) {}

scan::EntryTexts QtWindowLink::read_entries() {
    return entries_->read();
}

void QtWindowLink::post_label(scan::Label label, std::string text) {
    ui_->post_to_ui([window = window_, label, text = std::move(text)] {
        window->label_for(label)->setText(QString::fromStdString(text));
    });
}

void QtWindowLink::post_stopped_on_error(scan::WorkerId worker, std::string reason) {
    ui_->post_to_ui([window = window_, worker, reason = std::move(reason)] {
        show_error_state(*window, worker, reason);
    });
}
