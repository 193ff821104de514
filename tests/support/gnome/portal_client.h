#pragma once

// Calls to the desktop portal frontend (org.freedesktop.portal.Desktop) the way a client
// makes them: a request's Response signal is subscribed to before the call, at the path
// the portal will use, from the handle_token the call carries.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "../waiting.h"

struct PortalResponse {
    bool arrived = false;
    quint32 code = 0;  // 0 granted, 1 cancelled by the user, 2 anything else
    QVariantMap results;
    QString error;  // the call itself failed
};

class PortalClient : public QObject {
    Q_OBJECT
  public:
    explicit PortalClient(const QDBusConnection& bus);

    // Calls interface.method with `arguments`, whose last one is the options map (a
    // handle_token is added to it), and waits up to timeout_ms for the Response.
    PortalResponse request(const QString& interface, const QString& method, QVariantList arguments,
                           int timeout_ms = testing_support::patience_ms);
    // A plain method call on the portal; empty when it succeeds, else the error.
    QString call(const QString& interface, const QString& method, const QVariantList& arguments,
                 QVariantList* out = nullptr);

    static const QString service;
    static const QString path;

  private slots:
    void on_response(uint code, const QVariantMap& results);

  private:
    QDBusConnection bus_;
    int next_token_ = 0;
    PortalResponse response_;
};
