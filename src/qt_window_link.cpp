/*
 * Lets a worker read the entries directly from their mirror, while label changes and failures are
 * queued for the UI thread.
 */
#include "qt_window_link.h"

#include "entry_mirror.h"
#include "scan_controller.h"
#include "ui_queue.h"

QtWindowLink::QtWindowLink(RunView* view, ScanController* controller,
                           std::shared_ptr<EntryMirror> entries, std::shared_ptr<UiQueue> ui)
    : view_(view), controller_(controller), entries_(std::move(entries)), ui_(std::move(ui)) {}

scan::EntryTexts QtWindowLink::read_entries() {
    return entries_->read();
}

void QtWindowLink::post_label(scan::Label label, std::string text) {
    ui_->post_to_ui(
        [view = view_, label, text = std::move(text)] { view->show_label(label, text); });
}

void QtWindowLink::post_stopped_on_error(scan::WorkerId worker, std::string reason) {
    // Copies the controller pointer now, not when the closure runs, so set_controller has to come
    // before the first failure is posted.
    ui_->post_to_ui([controller = controller_, worker, reason = std::move(reason)] {
        controller->worker_failed(worker, reason);
    });
}
