/*
 * Picks the session opener that fits the desktop chosen for this process: X11 gets one, any other
 * kind throws with the chooser's reason, so callers never receive null.
 */
#include "support/worker_sessions.h"

#include <stdexcept>

#include "platform/load_desktop.h"
#include "platform/x11/x11_session.h"

namespace testing_support {

std::shared_ptr<const platform::SessionOpener> worker_sessions() {
    const platform::DesktopChoice choice = platform::choose_desktop();
    switch (choice.kind) {
        case platform::DesktopKind::x11:
            return std::make_shared<platform::X11Sessions>("glimmertap");
        default:
            throw std::runtime_error("no desktop for a worker: " + choice.reason);
    }
}

}  // namespace testing_support
