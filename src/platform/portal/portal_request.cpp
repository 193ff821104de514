/*
 * Carries one portal call from subscription to a single answer. Three events can end it: the
 * Response signal, an error in the call's own reply, and the timer if there is one. They all go
 * through finish(), where the first one wins and the rest are ignored.
 */
#include "platform/portal/portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <atomic>

namespace platform {
namespace {

const QString request_interface = QStringLiteral("org.freedesktop.portal.Request");
const QString response_signal = QStringLiteral("Response");

}  // namespace

// For ":1.42" and the token "glimmertap1" the result is
// /org/freedesktop/portal/desktop/request/1_42/glimmertap1. It must match the portal's own rule
// character for character, or the early subscription hears nothing.
QString request_path(const QString& unique_name, const QString& token) {
    // ":1.42" is "1_42" in the path.
    QString sender = unique_name.startsWith(QLatin1Char(':')) ? unique_name.mid(1) : unique_name;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// The counter is atomic, so two threads never get the same token. Other processes may use the same
// one: the sender's name in the path keeps them apart.
QString new_portal_token() {
    static std::atomic<unsigned> count{0};
    return QStringLiteral("glimmertap%1").arg(++count);
}

PortalRequest::PortalRequest(QDBusConnection bus, const QString& interface, const QString& method,
                             QVariantList arguments,
                             std::optional<std::chrono::milliseconds> response_limit,
                             Answered answered, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), method_(method), answered_(std::move(answered)) {
    const QString token = new_portal_token();
    // The caller must pass at least one argument, with a map as the last. Its own options are kept
    // and the token is added to them.
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    watch(request_path(bus_.baseService(), token));

    QDBusMessage call =
        QDBusMessage::createMethodCall(portal_service, portal_path, interface, method);
    call.setArguments(arguments);
    // Owned by the request: if that is destroyed first, the reply is dropped with it and nothing
    // is called.
    auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> handle = *done;
        if (handle.isError()) {
            // The signal can overtake this reply. Then done_ is set, and watching another path
            // would be pointless.
            finish({PortalAnswer::Outcome::failed, {}, handle.error().message()});
        } else if (!done_ && handle.value().path() != watched_) {
            watch(handle.value().path());
        }
    });
    // The time runs from the sending of the call, so it covers the call's own reply as well.
    if (response_limit) {
        limit_.setSingleShot(true);
        connect(&limit_, &QTimer::timeout, this, [this, response_limit] {
            finish({PortalAnswer::Outcome::failed,
                    {},
                    QStringLiteral("the desktop portal did not answer within %1 s")
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(*response_limit)
                                 .count())});
        });
        limit_.start(*response_limit);
    }
}

PortalRequest::~PortalRequest() {
    unwatch();
}

// Drops the former path first, so that one request listens at one path at a time.
void PortalRequest::watch(const QString& path) {
    unwatch();
    watched_ = path;
    // Qt matches the slot by this text at run time: a change to on_response's name or parameters
    // must be repeated here and in unwatch(), or the connection fails without a compile error.
    bus_.connect(portal_service, watched_, request_interface, response_signal, this,
                 SLOT(on_response(uint, QVariantMap)));
}

void PortalRequest::unwatch() {
    if (!watched_.isEmpty()) {
        bus_.disconnect(portal_service, watched_, request_interface, response_signal, this,
                        SLOT(on_response(uint, QVariantMap)));
        watched_.clear();
    }
}

void PortalRequest::on_response(uint code, const QVariantMap& results) {
    const PortalAnswer::Outcome outcome = code == 0   ? PortalAnswer::Outcome::granted
                                          : code == 1 ? PortalAnswer::Outcome::cancelled
                                                      : PortalAnswer::Outcome::refused;
    finish({outcome, results, {}});
}

// The state is settled before the callback runs, so nothing that the callback sets off can produce
// a second answer. deleteLater() rather than delete, because this runs inside a slot or callback
// of the object itself.
void PortalRequest::finish(const PortalAnswer& answer) {
    if (done_) {
        return;
    }
    done_ = true;
    limit_.stop();
    unwatch();
    deleteLater();
    answered_(answer);
}

}  // namespace platform
