/*
 * Serves the portal's remote desktop calls by looking up the session by its object path and
 * passing the work to it. Creating, selecting devices and starting answer with a response code, 0
 * for success and 2 for failure. The input calls translate the portal's arguments into those of
 * mutter's methods and go through one shared forwarding step, which turns a failure into a D-Bus
 * error. A session must have been created here before the other calls accept it, and input depends
 * on what the session itself allows.
 */
#include "remote_desktop_portal.h"

#include <QDBusConnection>

#include "portal_session.h"

RemoteDesktopPortal::RemoteDesktopPortal(QObject* parent, PortalSessions* sessions)
    : QDBusAbstractAdaptor(parent), sessions_(sessions) {}

uint RemoteDesktopPortal::available_device_types() const {
    return device_keyboard | device_pointer;
}

uint RemoteDesktopPortal::CreateSession(const QDBusObjectPath& /*handle*/,
                                        const QDBusObjectPath& session_handle,
                                        const QString& app_id, const QVariantMap& /*options*/,
                                        QVariantMap& /*results*/) {
    qInfo("test portal: remote desktop session %s for \"%s\"", qPrintable(session_handle.path()),
          qPrintable(app_id));
    // No session is created when the handle is already taken or cannot be exported; the frontend
    // then gets 2.
    return sessions_->create(session_handle.path(), true) != nullptr ? 0 : 2;
}

uint RemoteDesktopPortal::SelectDevices(const QDBusObjectPath& /*handle*/,
                                        const QDBusObjectPath& session_handle,
                                        const QString& /*app_id*/, const QVariantMap& options,
                                        QVariantMap& /*results*/) {
    PortalSession* session = sessions_->find(session_handle.path());
    // A session made through the screen cast interface is found by the same lookup but refused
    // here, since it has no input devices to choose.
    if (session == nullptr || !session->remote_desktop()) {
        return 2;
    }
    // With no "types" option both devices are asked for. The mask then drops bits this portal does
    // not offer: keyboard 1 and pointer 2 make 3, so a request of 7 becomes 3 and a request of 2
    // stays 2.
    const quint32 wanted =
        options.value(QStringLiteral("types"), available_device_types()).toUInt();
    session->device_types = wanted & available_device_types();
    return 0;
}

uint RemoteDesktopPortal::Start(const QDBusObjectPath& /*handle*/,
                                const QDBusObjectPath& session_handle, const QString& /*app_id*/,
                                const QString& parent_window, const QVariantMap& /*options*/,
                                const QDBusMessage& message, QVariantMap& /*results*/) {
    // The window the desktop's dialog would belong to, as a test reads it: the rest of the
    // line (a handle may hold any printable character).
    qInfo("test portal: %s starts; parent window: %s", qPrintable(session_handle.path()),
          qPrintable(parent_window));
    PortalSession* session = sessions_->find(session_handle.path());
    if (session == nullptr || !session->remote_desktop()) {
        return 2;
    }
    // Stops QtDBus from answering with this slot's return value, as the session replies to the
    // message itself once it has an outcome. The 0 returned below therefore never reaches the
    // caller.
    message.setDelayedReply(true);
    session->start(message);
    return 0;
}

// Common end of the input calls. On success it sends nothing itself, and QtDBus returns the usual
// empty reply when the calling slot ends.
void RemoteDesktopPortal::forward(const QDBusObjectPath& session_handle, quint32 device,
                                  const QString& method, const QVariantList& arguments,
                                  const QDBusMessage& message) {
    PortalSession* session = sessions_->find(session_handle.path());
    // Stands when the lookup fails, since notify is then not called; otherwise notify supplies the
    // text.
    QString error = QStringLiteral("no such session");
    if (session != nullptr && session->notify(device, method, arguments, &error)) {
        return;
    }
    // Without this the caller would be sent the automatic empty reply besides the error. The
    // method name leads the text, as in "NotifyPointerButton: no such session".
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(
        message.createErrorReply(QDBusError::Failed, method + QStringLiteral(": ") + error));
}

void RemoteDesktopPortal::NotifyPointerMotion(const QDBusObjectPath& session_handle,
                                              const QVariantMap& /*options*/, double dx, double dy,
                                              const QDBusMessage& message) {
    // mutter's method has another name than the portal's, so the name in an error differs from the
    // one the client called.
    forward(session_handle, device_pointer, QStringLiteral("NotifyPointerMotionRelative"), {dx, dy},
            message);
}

void RemoteDesktopPortal::NotifyPointerMotionAbsolute(const QDBusObjectPath& session_handle,
                                                      const QVariantMap& /*options*/, uint stream,
                                                      double x, double y,
                                                      const QDBusMessage& message) {
    // mutter names a stream by its object path where the portal uses the PipeWire node id.
    PortalSession* session = sessions_->find(session_handle.path());
    // An unknown session takes the same way out as an unknown stream: both leave the path empty
    // and are answered with InvalidArgs, before forward could report the missing session.
    const auto [path, at] = session != nullptr ? session->motion_target(stream, QPointF(x, y))
                                               : std::pair<QString, QPointF>();
    if (path.isEmpty()) {
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(
            QDBusError::InvalidArgs, QStringLiteral("no stream %1 in this session").arg(stream)));
        return;
    }
    // The position sent is the one motion_target returned, not the x and y received, because the
    // desktop being imitated may shift it to another stream's frame.
    forward(session_handle, device_pointer, QStringLiteral("NotifyPointerMotionAbsolute"),
            {path, at.x(), at.y()}, message);
}

void RemoteDesktopPortal::NotifyPointerButton(const QDBusObjectPath& session_handle,
                                              const QVariantMap& /*options*/, int button,
                                              uint state, const QDBusMessage& message) {
    // The portal's number becomes a bool: 1 gives true for pressed, 0 gives false for released.
    forward(session_handle, device_pointer, QStringLiteral("NotifyPointerButton"),
            {button, state != 0}, message);
}

void RemoteDesktopPortal::NotifyPointerAxis(const QDBusObjectPath& session_handle,
                                            const QVariantMap& options, double dx, double dy,
                                            const QDBusMessage& message) {
    // mutter's flag 1 is the portal's "finish" option.
    const uint flags = options.value(QStringLiteral("finish")).toBool() ? 1 : 0;
    forward(session_handle, device_pointer, QStringLiteral("NotifyPointerAxis"), {dx, dy, flags},
            message);
}

void RemoteDesktopPortal::NotifyPointerAxisDiscrete(const QDBusObjectPath& session_handle,
                                                    const QVariantMap& /*options*/, uint axis,
                                                    int steps, const QDBusMessage& message) {
    forward(session_handle, device_pointer, QStringLiteral("NotifyPointerAxisDiscrete"),
            {axis, steps}, message);
}

void RemoteDesktopPortal::NotifyKeyboardKeycode(const QDBusObjectPath& session_handle,
                                                const QVariantMap& /*options*/, int keycode,
                                                uint state, const QDBusMessage& message) {
    // The portal delivers a signed keycode and mutter's method takes an unsigned one. D-Bus
    // arguments are strictly typed and QtDBus derives the type from the variant, so the cast
    // matters even though the value stays the same.
    forward(session_handle, device_keyboard, QStringLiteral("NotifyKeyboardKeycode"),
            {static_cast<uint>(keycode), state != 0}, message);
}

void RemoteDesktopPortal::NotifyKeyboardKeysym(const QDBusObjectPath& session_handle,
                                               const QVariantMap& /*options*/, int keysym,
                                               uint state, const QDBusMessage& message) {
    // Same cast as for keycodes: the keysym arrives signed and is passed on unsigned.
    forward(session_handle, device_keyboard, QStringLiteral("NotifyKeyboardKeysym"),
            {static_cast<uint>(keysym), state != 0}, message);
}
