/*
 * Makes the stream struct and its list known to QtDBus.
 */
#include "portal_stream.h"

#include <QDBusMetaType>

void register_portal_stream_types() {
    qDBusRegisterMetaType<PortalStream>();
    qDBusRegisterMetaType<QList<PortalStream>>();
}
