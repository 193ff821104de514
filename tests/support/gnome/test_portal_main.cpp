// A desktop portal backend for tests: it grants (or refuses, see consent.h) screen casts and
// remote desktop sessions without a dialog, and forwards them to mutter's own interfaces,
// so that a client talks to the real portal frontend, a real mutter and real PipeWire. It
// behaves like GNOME's backend, or with --like kde like KDE's (see PortalLike).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <memory>

#include "mutter_session.h"

#include "portal_session.h"
#include "portal_stream.h"
#include "remote_desktop_portal.h"
#include "screen_cast_portal.h"
#include "seat_pointer.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    register_portal_stream_types();
    // --like kde: behave as KDE's portal backend does (see PortalLike).
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype like_at = arguments.indexOf(QStringLiteral("--like"));
    const QString like_name = like_at >= 0 ? arguments.value(like_at + 1) : QStringLiteral("gnome");
    if (like_name != QLatin1String("gnome") && like_name != QLatin1String("kde")) {
        qCritical("test portal: --like is gnome or kde");
        return 2;
    }
    const PortalLike like = like_name == QLatin1String("kde") ? PortalLike::kde : PortalLike::gnome;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCritical("test portal: no session bus: %s", qPrintable(bus.lastError().message()));
        return 1;
    }
    QString error;
    const std::unique_ptr<MutterSession> pointer(hold_seat_pointer(bus, &error));
    if (!pointer) {
        qCritical("test portal: cannot give the seat a pointer: %s", qPrintable(error));
        return 1;
    }
    PortalSessions sessions(bus, like);
    QObject portal;
    new RemoteDesktopPortal(&portal, &sessions);
    new ScreenCastPortal(&portal, &sessions);
    // The frontend reads the properties when it starts: export before taking the name.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAdaptors)) {
        qCritical("test portal: cannot export the portal object");
        return 1;
    }
    const QString name = QStringLiteral("org.freedesktop.impl.portal.desktop.glimmertap_test");
    if (!bus.registerService(name)) {
        qCritical("test portal: cannot own %s: %s", qPrintable(name),
                  qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}
