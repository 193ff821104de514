/*
 * Collects the results of systemd jobs by job path. The constructor subscribes to the signal,
 * removed() stores each result, and wait_for() runs the event loop until the wanted one is there
 * or time is up.
 */
#include "platform/portal/job_watch.h"

#include <QEventLoop>
#include <QTimer>

namespace platform {

JobWatch::JobWatch(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.connect(systemd_service, systemd_path, systemd_manager, QStringLiteral("JobRemoved"), this,
                 SLOT(removed(uint, QDBusObjectPath, QString, QString)));
}

JobWatch::~JobWatch() {
    bus_.disconnect(systemd_service, systemd_path, systemd_manager, QStringLiteral("JobRemoved"),
                    this, SLOT(removed(uint, QDBusObjectPath, QString, QString)));
}

QString JobWatch::wait_for(const QString& path, int limit_ms) {
    if (!results_.contains(path)) {
        // The signal comes through the event loop; nothing of the program is shown yet.
        QEventLoop loop;
        // Processing blocks until some event arrives, so this timer is also what wakes the loop
        // when no signal comes. Being single-shot, it is inactive afterwards, which ends the wait.
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(limit_ms);
        while (!results_.contains(path) && limit.isActive()) {
            loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
        }
    }
    return results_.value(path);
}

void JobWatch::removed(uint /*id*/, const QDBusObjectPath& job, const QString& /*unit*/,
                       const QString& result) {
    results_.insert(job.path(), result);
}

}  // namespace platform
