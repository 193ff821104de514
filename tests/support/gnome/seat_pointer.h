#pragma once

// mutter's headless seat has no pointer until a remote desktop session first moves one;
// until then Wayland clients get no wl_pointer, and one that gets it late misses the clicks
// sent meanwhile. A desktop has a mouse: this holds a virtual one for the whole session.

#include <QDBusConnection>
#include <QString>

class MutterSession;

// Starts a remote desktop session of mutter that moves its pointer once; nullptr with *error
// set on failure. The session lasts as long as the returned object.
MutterSession* hold_seat_pointer(const QDBusConnection& bus, QString* error);
