#pragma once

#include <memory>

#include "scan/window_link.h"

class EntryMirror;
class RunView;
class ScanController;
class UiQueue;

// The control window as a worker reaches it: the entries through their mirror, and every
// change as a closure posted to the UI thread, carrying its values by copy.
class QtWindowLink : public scan::WindowLink {
  public:
    // `view` and `controller` are used only by closures that run on the UI thread, while the
    // queue is open: it is closed before either goes.
    QtWindowLink(RunView* view, ScanController* controller, std::shared_ptr<EntryMirror> entries,
                 std::shared_ptr<UiQueue> ui);

    // The controller, when it exists only after the link (it is given the link).
    void set_controller(ScanController* controller) { controller_ = controller; }

    scan::EntryTexts read_entries() override;
    void post_label(scan::Label label, std::string text) override;
    void post_stopped_on_error(scan::WorkerId worker, std::string reason) override;

  private:
    RunView* view_;
    ScanController* controller_;
    std::shared_ptr<EntryMirror> entries_;
    std::shared_ptr<UiQueue> ui_;
};
