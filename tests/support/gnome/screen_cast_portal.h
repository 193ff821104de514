#pragma once

// org.freedesktop.impl.portal.ScreenCast for the portal frontend: monitors only; with
// "multiple" every monitor is shared, else the primary one. Also serves SelectSources for
// remote desktop sessions, which the frontend forwards here.

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

class PortalSessions;

class ScreenCastPortal : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.ScreenCast")
    Q_PROPERTY(uint AvailableSourceTypes READ available_source_types)
    Q_PROPERTY(uint AvailableCursorModes READ available_cursor_modes)
    Q_PROPERTY(uint version READ version)
  public:
    ScreenCastPortal(QObject* parent, PortalSessions* sessions);

    uint available_source_types() const;
    uint available_cursor_modes() const;
    uint version() const { return 4; }

  public slots:
    uint CreateSession(const QDBusObjectPath& handle, const QDBusObjectPath& session_handle,
                       const QString& app_id, const QVariantMap& options, QVariantMap& results);
    uint SelectSources(const QDBusObjectPath& handle, const QDBusObjectPath& session_handle,
                       const QString& app_id, const QVariantMap& options, QVariantMap& results);
    uint Start(const QDBusObjectPath& handle, const QDBusObjectPath& session_handle,
               const QString& app_id, const QString& parent_window, const QVariantMap& options,
               const QDBusMessage& message, QVariantMap& results);

  private:
    PortalSessions* sessions_;
};
