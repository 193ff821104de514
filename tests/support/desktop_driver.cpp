/*
 * Picks the sway driver, where compiled in, only if SWAYSOCK is non-empty and WAYLAND_DISPLAY is
 * set; everything else, including builds without sway, gets the X11 driver.
 */
#include "support/desktop_driver.h"

#include <cstdlib>

#include "support/x11_desktop_driver.h"
#if GLIMMERTAP_TEST_SWAY
#include "support/sway_desktop_driver.h"
#endif

namespace testing_support {

std::unique_ptr<DesktopDriver> desktop_driver() {
#if GLIMMERTAP_TEST_SWAY
    const char* sway = std::getenv("SWAYSOCK");
    if (sway != nullptr && *sway != '\0' && std::getenv("WAYLAND_DISPLAY") != nullptr) {
        return std::make_unique<SwayDesktopDriver>();
    }
#endif
    return std::make_unique<X11DesktopDriver>();
}

}  // namespace testing_support
