#pragma once

#include <memory>

#include "scan/window_link.h"

class ControlWindow;
class EntryMirror;
class UiQueue;

// The control window as a worker reaches it: the entries through their mirror, and every
// change as a closure posted to the UI thread, carrying its values by copy.
class QtWindowLink : public scan::WindowLink {
  public:
    // `window` is dereferenced only by closures that run on the UI thread while it lives.
    QtWindowLink(ControlWindow* window, std::shared_ptr<EntryMirror> entries,
                 std::shared_ptr<UiQueue> ui);

    scan::EntryTexts read_entries() override;
    void post_label(scan::Label label, std::string text) override;
    void post_stopped_on_error(scan::WorkerId worker, std::string reason) override;

  private:
    ControlWindow* window_;
    std::shared_ptr<EntryMirror> entries_;
    std::shared_ptr<UiQueue> ui_;
};
