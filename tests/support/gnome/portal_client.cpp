/*
 * Makes blocking calls to the portal and turns its two-step request, a method reply and then a
 * Response signal, into one result. request() subscribes, sends through call(), runs the event
 * loop until on_response() has filled response_, and unsubscribes. That one member holds the
 * answer, so requests must not overlap.
 */
#include "portal_client.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTest>

const QString PortalClient::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalClient::path = QStringLiteral("/org/freedesktop/portal/desktop");

PortalClient::PortalClient(const QDBusConnection& bus) : bus_(bus) {}

PortalResponse PortalClient::request(const QString& interface, const QString& method,
                                     QVariantList arguments, int timeout_ms) {
    // A new number for each request (glimmertap1, glimmertap2, ...) gives each its own path, so a
    // late Response to an earlier one cannot be taken for this one's.
    const QString token = QStringLiteral("glimmertap%1").arg(++next_token_);
    // The list must not be empty. It was passed by value, so the caller's options stay as they
    // were.
    auto options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    // The unique name ":1.42" becomes "1_42" in the request path.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request_path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    const QString request_interface = QStringLiteral("org.freedesktop.portal.Request");
    response_ = PortalResponse();
    bus_.connect(service, request_path, request_interface, QStringLiteral("Response"), this,
                 SLOT(on_response(uint, QVariantMap)));
    QVariantList out;
    response_.error = call(interface, method, arguments, &out);
    if (response_.error.isEmpty() && !out.isEmpty() &&
        out.constFirst().value<QDBusObjectPath>().path() != request_path) {
        response_.error = QStringLiteral("the portal answered at another request path");
    }
    // A failed call skips the wait. A timeout leaves error empty and arrived false, so callers
    // have to check arrived as well.
    if (response_.error.isEmpty()) {
        static_cast<void>(QTest::qWaitFor([this] { return response_.arrived; }, timeout_ms));
    }
    bus_.disconnect(service, request_path, request_interface, QStringLiteral("Response"), this,
                    SLOT(on_response(uint, QVariantMap)));
    return response_;
}

// The error text is the D-Bus error name, a colon and the message. On failure *out is left
// untouched.
QString PortalClient::call(const QString& interface, const QString& method,
                           const QVariantList& arguments, QVariantList* out) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    }
    if (out != nullptr) {
        *out = reply.arguments();
    }
    return {};
}

void PortalClient::on_response(uint code, const QVariantMap& results) {
    response_.arrived = true;
    response_.code = code;
    response_.results = results;
}
