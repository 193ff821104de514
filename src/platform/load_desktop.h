#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

// The kinds of desktop the program knows.
enum class DesktopKind {
    x11,          // an X server: Xlib, XTEST, MIT-SHM
    wlroots,      // a Wayland compositor with the wlroots screen copy and virtual pointer
    portal,       // another Wayland compositor: the desktop portal, if the session bus has it
    windows,      // Windows: GDI, SendInput
    unsupported,  // a desktop the program can show its window on but not read or click
    none,         // no display could be opened
};

// Which desktop this is, found before the toolkit starts.
struct DesktopChoice {
    DesktopKind kind = DesktopKind::none;
    // For `unsupported` and `none`: why, in words a user can act on. For `portal`: why the
    // desktop is unsupported should the portal be missing. In English, for standard error,
    // and in Russian, for the window.
    std::string reason;
    std::string russian_reason;
};

// Looks at the session the program was started in and tells the toolkit which of its
// platforms to use for it. Call before the application object is made.
DesktopChoice choose_desktop();

// The desktop, once the application object exists.
std::unique_ptr<Desktop> load_desktop(const DesktopChoice& choice);

}  // namespace platform
