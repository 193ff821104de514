#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QString>

namespace platform {

// The systemd user manager on the session bus.
inline const QString systemd_service = QStringLiteral("org.freedesktop.systemd1");
inline const QString systemd_path = QStringLiteral("/org/freedesktop/systemd1");
inline const QString systemd_manager = QStringLiteral("org.freedesktop.systemd1.Manager");

// The ends of the systemd manager's jobs, as its JobRemoved signal tells them on `bus`,
// heard from construction on (so that a job's end is not missed between the request that
// starts it and the wait). UI thread.
class JobWatch : public QObject {
    Q_OBJECT
  public:
    explicit JobWatch(QDBusConnection bus);
    ~JobWatch() override;

    // The result of the job at `path` ("done", "failed", ...), waiting up to `limit_ms` for
    // it; empty when it has not ended by then.
    QString wait_for(const QString& path, int limit_ms);

  private slots:
    void removed(uint id, const QDBusObjectPath& job, const QString& unit, const QString& result);

  private:
    QDBusConnection bus_;
    QHash<QString, QString> results_;  // by job path
};

}  // namespace platform
