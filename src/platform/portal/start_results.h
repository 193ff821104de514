#pragma once

#include <QVariantMap>
#include <cstdint>
#include <vector>

#include "platform/portal/monitor_streams.h"

namespace platform {

// The portal's device types (a bit mask), as SelectDevices takes and Start returns them.
inline constexpr std::uint32_t portal_pointer_device = 2;

// What a granted Start of a remote desktop session returned: the devices the user handed
// over and a stream per shared monitor ("streams", a(ua{sv}): the PipeWire node, and the
// monitor's "position" (ii) and "size" (ii) in the compositor's layout where given; KDE gives
// the size alone, in pixels).
struct StartResults {
    std::uint32_t devices = 0;
    std::vector<StreamPlace> streams;
};

StartResults read_start_results(const QVariantMap& results);

}  // namespace platform
