/*
 * Serves the portal's screen cast calls: it creates sessions without input, stores the chosen
 * sources on them and starts them. Sessions live in the PortalSessions passed in, where remote
 * desktop ones can be found too; source selection accepts both kinds, while starting is limited to
 * screen cast ones. Failures are answered with 2.
 */
#include "screen_cast_portal.h"

#include "portal_session.h"

ScreenCastPortal::ScreenCastPortal(QObject* parent, PortalSessions* sessions)
    : QDBusAbstractAdaptor(parent), sessions_(sessions) {}

uint ScreenCastPortal::available_source_types() const {
    return source_monitor;
}

uint ScreenCastPortal::available_cursor_modes() const {
    return cursor_hidden | cursor_embedded | cursor_metadata;
}

uint ScreenCastPortal::CreateSession(const QDBusObjectPath& /*handle*/,
                                     const QDBusObjectPath& session_handle, const QString& app_id,
                                     const QVariantMap& /*options*/, QVariantMap& /*results*/) {
    qInfo("test portal: screen cast session %s for \"%s\"", qPrintable(session_handle.path()),
          qPrintable(app_id));
    // The false marks the session as having no remote desktop part, which Start below checks.
    return sessions_->create(session_handle.path(), false) != nullptr ? 0 : 2;
}

uint ScreenCastPortal::SelectSources(const QDBusObjectPath& /*handle*/,
                                     const QDBusObjectPath& session_handle,
                                     const QString& /*app_id*/, const QVariantMap& options,
                                     QVariantMap& /*results*/) {
    PortalSession* session = sessions_->find(session_handle.path());
    if (session == nullptr) {
        return 2;
    }
    // A request without "types" counts as monitors. Other bits are tolerated as long as the
    // monitor bit is there: 3 passes, 2 alone is refused.
    const quint32 types = options.value(QStringLiteral("types"), source_monitor).toUInt();
    if ((types & source_monitor) == 0) {
        return 2;
    }
    session->sources_selected = true;
    session->multiple = options.value(QStringLiteral("multiple")).toBool();
    // Stored as given, without a check against the modes offered; an absent option means a hidden
    // cursor.
    session->cursor_mode = options.value(QStringLiteral("cursor_mode"), cursor_hidden).toUInt();
    qInfo("test portal: %s sources: types %u multiple %d cursor mode %u",
          qPrintable(session_handle.path()), types, session->multiple, session->cursor_mode);
    return 0;
}

uint ScreenCastPortal::Start(const QDBusObjectPath& /*handle*/,
                             const QDBusObjectPath& session_handle, const QString& /*app_id*/,
                             const QString& /*parent_window*/, const QVariantMap& /*options*/,
                             const QDBusMessage& message, QVariantMap& /*results*/) {
    PortalSession* session = sessions_->find(session_handle.path());
    // Remote desktop sessions have to be started through their own interface.
    if (session == nullptr || session->remote_desktop()) {
        return 2;
    }
    // The session answers this message later, so the automatic reply is held back and the 0 below
    // is not sent.
    message.setDelayedReply(true);
    session->start(message);
    return 0;
}
