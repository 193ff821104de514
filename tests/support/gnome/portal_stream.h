#pragma once

// One entry of the "streams" result of a screen cast or remote desktop Start response,
// a(ua{sv}) on the bus: the PipeWire node id and the stream's properties ("position" (ii),
// "size" (ii), "source_type" u).

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QVariantMap>

struct PortalStream {
    quint32 node_id = 0;
    QVariantMap properties;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const PortalStream& stream) {
    argument.beginStructure();
    argument << stream.node_id << stream.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, PortalStream& stream) {
    argument.beginStructure();
    argument >> stream.node_id >> stream.properties;
    argument.endStructure();
    return argument;
}

Q_DECLARE_METATYPE(PortalStream)

// Registers PortalStream and its list with QtDBus; call once before either crosses the bus.
void register_portal_stream_types();
