#pragma once

#include <memory>

#include "platform/desktop.h"

namespace testing_support {

// The desktop this test process runs on, as the program would load it; one for the whole
// process. Call once the application object exists.
std::shared_ptr<platform::Desktop> current_desktop();

}  // namespace testing_support
