/*
 * Asks mutter for its current display state with a blocking D-Bus call and unpacks the nested
 * reply by hand, keeping the first connector and the primary flag of each logical monitor.
 */
#include "monitor_connectors.h"

#include <QDBusArgument>
#include <QDBusMessage>

QList<ShownMonitor> shown_monitors(const QDBusConnection& bus, QString* error) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"),
        QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("GetCurrentState"));
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 3) {
        *error = reply.errorMessage();
        return {};
    }
    // GetCurrentState gives (serial, monitors, logical monitors, properties); a logical
    // monitor is (x, y, scale, transform, primary, [(connector, vendor, product, serial)],
    // properties). Only what is needed is read: endStructure skips the rest.
    QList<ShownMonitor> monitors;
    const auto logical = reply.arguments().at(2).value<QDBusArgument>();
    logical.beginArray();
    while (!logical.atEnd()) {
        int x = 0;
        int y = 0;
        double scale = 1;
        quint32 transform = 0;
        ShownMonitor monitor;
        logical.beginStructure();
        // The values must be read in the order and with the types of the reply's structure, so the
        // first four are taken out merely to reach the primary flag.
        logical >> x >> y >> scale >> transform >> monitor.primary;
        logical.beginArray();
        while (!logical.atEnd()) {
            QString connector, vendor, product, serial;
            logical.beginStructure();
            logical >> connector >> vendor >> product >> serial;
            logical.endStructure();
            // Mirrored monitors share one logical monitor, and the first connector stands for them
            // all. If none is listed, the entry is still added with an empty connector.
            if (monitor.connector.isEmpty()) {
                monitor.connector = connector;
            }
        }
        logical.endArray();
        logical.endStructure();
        monitors.append(monitor);
    }
    logical.endArray();
    return monitors;
}
