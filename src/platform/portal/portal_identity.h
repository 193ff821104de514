#pragma once

#include <QDBusConnection>
#include <QString>

namespace platform {

// How the program became known to the desktop portal by its application id.
enum class PortalIdentity {
    own_scope,   // it already runs in a unit of its own (started from the desktop's menu)
    registered,  // the portal's host registry took the id
    new_scope,   // the systemd user manager moved it into a scope named with the id
    none,        // none of these: the portal knows it by no id (as a program it cannot name)
};

// Makes the program known to the desktop portal as `app_id` (its desktop entry's name),
// however it was started, so that the desktop's dialog names it: nothing where it already
// runs in an app unit of its own; else the portal frontend's host registry
// (org.freedesktop.host.portal.Registry) where the frontend offers it; else a transient
// systemd scope named as launchers name theirs (app-ID-PID.scope), from which the portal reads
// the id. Call before the first portal request on `bus`: the portal keeps what it learnt of a
// connection at its first request. Waits a few seconds at most; without a systemd user
// manager on the bus, the program goes on as it was.
PortalIdentity introduce_to_portal(const QDBusConnection& bus, const QString& app_id);

}  // namespace platform
