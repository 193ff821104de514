#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/portal/monitor_streams.h"
#include "scan/failure.h"

namespace platform {

class ParentWindow;
class PipeWireStreams;
class SharedScreen;
struct PortalAnswer;

// One remote desktop session with its screen cast, at the desktop portal: every monitor
// shared, the pointer handed over, the user asked once in the desktop's own dialog. It
// begins at once and goes through the portal's steps on the UI thread, without blocking it;
// workers see it through its SharedScreen. Nothing of it is kept on disk: the portal does
// not let remote desktop sessions persist, so each run of the program asks again.
class PortalSession : public QObject, public std::enable_shared_from_this<PortalSession> {
    Q_OBJECT
  public:
    // Begins a session on `bus`. UI thread, as everything here.
    static std::shared_ptr<PortalSession> begin(QDBusConnection bus);
    ~PortalSession() override;

    const std::shared_ptr<SharedScreen>& screen() const { return screen_; }
    // Closes the session at the portal before the program ends, and waits (a short while)
    // until the portal has taken it.
    void close_now();

    // How long each step may take when no one is asked, and how long the first pictures may.
    static constexpr std::chrono::seconds step_limit{30};
    static constexpr std::chrono::seconds first_frames_limit{10};

  private slots:
    void on_closed();
    void on_portal_gone();

  private:
    explicit PortalSession(QDBusConnection bus);

    void create_session();
    void select_devices();
    void select_sources();
    void start();
    void open_remote(const QVariantMap& started);
    // One call of a click, and what it does in a user's words.
    struct ClickStep {
        QString method;
        QVariantList arguments;
        const char* english;
        const char* russian;
    };
    void click(const StreamTarget& target, const std::shared_ptr<std::promise<void>>& done);
    // Sends steps[next] and, once the portal has taken it, the ones after it.
    void send_steps(const std::shared_ptr<std::vector<ClickStep>>& steps, std::size_t next,
                    const std::shared_ptr<std::promise<void>>& done);
    void notify(const QString& method, const QVariantList& arguments,
                std::function<void(const QDBusError& error)> replied);
    // Whether the portal has left the bus (its going is told by a signal that may come
    // after a call's failure).
    bool portal_left() const;
    static scan::Failure portal_gone_reason();

    // Calls a portal method that answers with a Response; `granted` gets the results of a
    // granted one, any other answer ends the session with `failed_reason(answer)`.
    void request(const QString& interface, const QString& method, const QVariantList& arguments,
                 std::optional<std::chrono::milliseconds> limit,
                 std::function<scan::Failure(const PortalAnswer& answer)> failed_reason,
                 std::function<void(const QVariantMap& results)> granted);
    // The session is over: workers are told why, the portal's session is closed, the
    // streams are dropped.
    void end(const scan::Failure& reason);

    QDBusConnection bus_;
    std::shared_ptr<SharedScreen> screen_;
    QString handle_;
    bool closed_ = false;                   // the portal's session is closed, or closing
    std::unique_ptr<ParentWindow> parent_;  // named to the portal, for as long as it asks
    std::unique_ptr<PipeWireStreams> streams_;
    QTimer first_frames_;
};

}  // namespace platform
