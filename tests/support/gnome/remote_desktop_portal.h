/*
 * Declares the D-Bus face of remote desktop sessions. QtDBus exports the public slots and
 * properties under the interface name given in the class info, so their names and parameter types
 * are the wire contract. Session state is kept in the shared PortalSessions, not here.
 */
#pragma once

// org.freedesktop.impl.portal.RemoteDesktop for the portal frontend: sessions start without
// asking anyone (or are refused, see consent.h) and input goes to mutter's remote desktop
// session. Pointer and keyboard only.

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

class PortalSessions;

// In the slots a non-const reference is an output argument, sent after the return value, so a
// caller receives the response code and then the results. A QDBusMessage parameter is filled in by
// QtDBus and is not part of the D-Bus signature; it has to follow the inputs and precede the
// outputs.
class RemoteDesktopPortal : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.RemoteDesktop")
    Q_PROPERTY(uint AvailableDeviceTypes READ available_device_types)
    Q_PROPERTY(uint version READ version)
  public:
    // The parent is the object whose registration on the bus exposes this adaptor.
    RemoteDesktopPortal(QObject* parent, PortalSessions* sessions);

    uint available_device_types() const;
    uint version() const { return 1; }

  public slots:
    uint CreateSession(const QDBusObjectPath& handle, const QDBusObjectPath& session_handle,
                       const QString& app_id, const QVariantMap& options, QVariantMap& results);
    uint SelectDevices(const QDBusObjectPath& handle, const QDBusObjectPath& session_handle,
                       const QString& app_id, const QVariantMap& options, QVariantMap& results);
    // Takes the message because the answer is sent later, outside the slot.
    uint Start(const QDBusObjectPath& handle, const QDBusObjectPath& session_handle,
               const QString& app_id, const QString& parent_window, const QVariantMap& options,
               const QDBusMessage& message, QVariantMap& results);
    // The input slots return nothing, so they take the message to be able to answer with an error.
    void NotifyPointerMotion(const QDBusObjectPath& session_handle, const QVariantMap& options,
                             double dx, double dy, const QDBusMessage& message);
    void NotifyPointerMotionAbsolute(const QDBusObjectPath& session_handle,
                                     const QVariantMap& options, uint stream, double x, double y,
                                     const QDBusMessage& message);
    void NotifyPointerButton(const QDBusObjectPath& session_handle, const QVariantMap& options,
                             int button, uint state, const QDBusMessage& message);
    void NotifyPointerAxis(const QDBusObjectPath& session_handle, const QVariantMap& options,
                           double dx, double dy, const QDBusMessage& message);
    void NotifyPointerAxisDiscrete(const QDBusObjectPath& session_handle,
                                   const QVariantMap& options, uint axis, int steps,
                                   const QDBusMessage& message);
    void NotifyKeyboardKeycode(const QDBusObjectPath& session_handle, const QVariantMap& options,
                               int keycode, uint state, const QDBusMessage& message);
    void NotifyKeyboardKeysym(const QDBusObjectPath& session_handle, const QVariantMap& options,
                              int keysym, uint state, const QDBusMessage& message);

  private:
    // Private and not a slot, so it is not callable over D-Bus.
    void forward(const QDBusObjectPath& session_handle, quint32 device, const QString& method,
                 const QVariantList& arguments, const QDBusMessage& message);

    // Not deleted here; it has to outlive the adaptor.
    PortalSessions* sessions_;
};
