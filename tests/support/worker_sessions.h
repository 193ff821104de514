#pragma once

#include <memory>

#include "platform/desktop_session.h"

namespace testing_support {

// What a worker in a test opens its desktop session with: the desktop the test runs on,
// as the program would use it (no application object needed).
std::shared_ptr<const platform::SessionOpener> worker_sessions();

}  // namespace testing_support
