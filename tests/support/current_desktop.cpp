/*
 * Loads the chosen desktop on the first call and returns that same shared object ever after.
 */
#include "support/current_desktop.h"

#include "platform/load_desktop.h"

namespace testing_support {

std::shared_ptr<platform::Desktop> current_desktop() {
    static const std::shared_ptr<platform::Desktop> desktop =
        platform::load_desktop(platform::choose_desktop());
    return desktop;
}

}  // namespace testing_support
