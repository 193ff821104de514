#pragma once

#include <QDBusConnection>
#include <optional>

#include "scan/failure.h"

namespace platform {

// Why the session bus offers no desktop portal through which this program can read the
// screen and click, in a user's words; nothing when it does: org.freedesktop.portal.Desktop
// (started by the bus if need be) with RemoteDesktop of version 1 or later that hands over a
// pointer, and ScreenCast that shares monitors. Blocks for a few seconds at most.
std::optional<scan::Failure> missing_portal(const QDBusConnection& bus);

}  // namespace platform
