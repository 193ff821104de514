/*
 * Moves the pointer by nothing once so that the seat gains one, then hands the caller the live
 * session that keeps it.
 */
#include "seat_pointer.h"

#include <memory>

#include "mutter_session.h"

MutterSession* hold_seat_pointer(const QDBusConnection& bus, QString* error) {
    auto session = std::make_unique<MutterSession>(bus, true);
    bool started = true;
    QObject::connect(session.get(), &MutterSession::failed, [&](const QString& why) {
        *error = why;
        started = false;
    });
    if (!session->create(error)) {
        return nullptr;
    }
    session->start();
    if (!started ||
        !session->notify(QStringLiteral("NotifyPointerMotionRelative"), {0.0, 0.0}, error)) {
        return nullptr;
    }
    // The handler refers to this function's own locals, so it must go before the session outlives
    // the call.
    QObject::disconnect(session.get(), &MutterSession::failed, nullptr, nullptr);
    return session.release();
}
