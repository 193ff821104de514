#pragma once

#include <QString>
#include <memory>

class QWindow;

namespace platform {

// A window of the program named for the desktop portal, so that the desktop's dialog
// belongs to it (the "parent_window" of a portal request): "x11:XID" for a window on an X
// server, "wayland:HANDLE" on Wayland, where the compositor hands out a handle for the
// window's surface (xdg_foreign), valid while this object lives. Empty where the window
// cannot be named. UI thread.
class ParentWindow {
  public:
    explicit ParentWindow(QWindow* window);
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    const QString& handle() const { return handle_; }

    struct Export;

  private:
    std::unique_ptr<Export> export_;
    QString handle_;
};

// The program's control window, over which the user pressed Start: the focused top-level
// window, else the first shown one of a normal kind. Null when none is shown.
QWindow* program_window();

}  // namespace platform
