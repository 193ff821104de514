// The loader of the Windows build: Windows has one desktop, which any program may read and
// click (the build uses platform/load_desktop.cpp for the desktops of Linux instead).
#include "platform/load_desktop.h"
#include "platform/windows/windows_desktop.h"

namespace platform {

DesktopChoice choose_desktop() {
    return {DesktopKind::windows, {}, {}};
}

std::unique_ptr<Desktop> load_desktop(const DesktopChoice&) {
    return std::make_unique<WindowsDesktop>();
}

}  // namespace platform
