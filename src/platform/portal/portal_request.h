#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// How a portal request ended.
struct PortalAnswer {
    enum class Outcome {
        granted,    // response 0
        cancelled,  // response 1: the user dismissed the dialog
        refused,    // response 2 (or another): the portal ended it otherwise
        failed,     // no response: the call failed, or none came in time
    };
    Outcome outcome = Outcome::failed;
    QVariantMap results;
    QString error;  // for `failed`: why
};

// The desktop portal's name and object on the session bus.
inline const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");

// The path of the Request object that the portal makes for a call of the bus connection
// `unique_name` (":1.42") that carries `token` as its handle_token.
QString request_path(const QString& unique_name, const QString& token);

// A token for a handle_token or session_handle_token, new at every call in this process.
QString new_portal_token();

// One call of a portal method that answers through a Request object. The Response signal is
// subscribed to before the call, at the path the portal will use, so that an answer given at
// once is not missed; where the portal names another path in its reply (older portals), that
// one is watched instead. UI thread: `answered` is called there, once, unless the request is
// destroyed first (with its parent); the request then deletes itself.
class PortalRequest : public QObject {
    Q_OBJECT
  public:
    using Answered = std::function<void(const PortalAnswer& answer)>;

    // Calls `method` of `interface` on the portal with `arguments`, the last of which is the
    // options (a handle_token is added). The call's own reply must come within D-Bus's
    // usual time; the response within `response_limit`, or as long as it takes without one
    // (while the user is asked).
    PortalRequest(QDBusConnection bus, const QString& interface, const QString& method,
                  QVariantList arguments, std::optional<std::chrono::milliseconds> response_limit,
                  Answered answered, QObject* parent);
    ~PortalRequest() override;

  private slots:
    void on_response(uint code, const QVariantMap& results);

  private:
    void watch(const QString& path);
    void unwatch();
    void finish(const PortalAnswer& answer);

    QDBusConnection bus_;
    QString method_;
    QString watched_;
    Answered answered_;
    QTimer limit_;
    bool done_ = false;
};

}  // namespace platform
