/*
 * Runs the portal's side of a session: it waits for consent, has mutter record the monitors and
 * answers the pending Start call when mutter reports the outcome. A session moves from selecting
 * through starting to started, and can reach ended from each of them. The endings meet in end(),
 * which closes mutter's session and emits ended(), on which PortalSessions drops the session.
 * Input is passed on to mutter while the session is started.
 */
#include "portal_session.h"

#include <QLineF>
#include <QRectF>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>

#include "consent.h"
#include "monitor_connectors.h"
#include "mutter_session.h"
#include "portal_stream.h"

namespace {

// An unknown portal mode falls back to mutter's hidden cursor.
quint32 mutter_cursor_mode(quint32 portal_mode) {
    switch (portal_mode) {
        case cursor_embedded:
            return 1;
        case cursor_metadata:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

PortalSession::PortalSession(const QDBusConnection& bus, const QString& handle, bool remote_desktop,
                             PortalLike like, QObject* parent)
    : QObject(parent), bus_(bus), handle_(handle), remote_desktop_(remote_desktop), like_(like) {}

PortalSession::~PortalSession() {
    bus_.unregisterObject(handle_);
}

void PortalSession::start(const QDBusMessage& call) {
    // Kept before the consent check, so that close() can still answer the call while the user is
    // being waited for.
    start_call_ = call;
    if (consent_held()) {
        // The user has not answered yet: asked again in a moment, unless the session ends
        // (soon: the time from the answer to the first click is measured).
        QTimer::singleShot(10, this, [this, call] {
            // close() may have ended the session in the meantime; starting it again then would
            // revive an ended one. With this as the timer's context, a deleted session is not
            // called at all.
            if (state_ == State::selecting) {
                start(call);
            }
        });
        return;
    }
    const quint32 consent = consent_response();
    withhold_pointer_ = consent_withholds_pointer();
    if (consent != 0) {
        qInfo("test portal: %s refused with response %u", qPrintable(handle_), consent);
        reply_start(consent);
        end();
        return;
    }
    QString error;
    const QList<ShownMonitor> monitors = shown_monitors(bus_, &error);
    mutter_ = new MutterSession(bus_, remote_desktop_, this);
    // Once ok is false, the loop below skips the remaining monitors, so error keeps the text of
    // the first failure. Having no monitor at all counts as a failure too.
    bool ok = !monitors.isEmpty() && mutter_->create(&error);
    // Without multiple, a lone monitor is recorded even if it is not marked primary; of several,
    // only those marked primary are.
    for (const ShownMonitor& monitor : monitors) {
        // A single source is the one a user would pick first: the primary monitor.
        if (!ok || (!multiple && !monitor.primary && monitors.size() > 1)) {
            continue;
        }
        ok = mutter_->record_monitor(monitor.connector, mutter_cursor_mode(cursor_mode), &error);
    }
    if (!ok) {
        qWarning("test portal: cannot start %s: %s", qPrintable(handle_), qPrintable(error));
        reply_start(2);
        end();
        return;
    }
    // Connected before mutter_->start(), so that no outcome can be missed.
    connect(mutter_, &MutterSession::started, this, [this] { reply_start(0); });
    connect(mutter_, &MutterSession::failed, this, [this](const QString& why) {
        qWarning("test portal: mutter did not start %s: %s", qPrintable(handle_), qPrintable(why));
        reply_start(2);
        end();
    });
    connect(mutter_, &MutterSession::closed, this, [this] {
        qInfo("test portal: mutter closed %s", qPrintable(handle_));
        emit closed_by_portal();
        end();
    });
    state_ = State::starting;
    mutter_->start();
}

// Answers Start at most once: the stored call is cleared after sending, and a cleared message is
// no method call, so later calls return here. Response 0 also makes the session started, which
// lets notify() through.
void PortalSession::reply_start(quint32 response) {
    if (start_call_.type() != QDBusMessage::MethodCallMessage) {
        return;
    }
    QVariantMap results;
    if (response == 0) {
        state_ = State::started;
        QList<PortalStream> streams;
        for (const MutterStream& stream : mutter_->streams()) {
            PortalStream entry;
            entry.node_id = stream.node_id;
            // Only the GNOME-like portal tells the stream's position; otherwise the client gets
            // just size and source type.
            if (like_ == PortalLike::gnome) {
                entry.properties.insert(QStringLiteral("position"), stream.position);
            }
            entry.properties.insert(QStringLiteral("size"), stream.size);
            entry.properties.insert(QStringLiteral("source_type"), source_monitor);
            streams.append(entry);
            qInfo("test portal: %s stream node %u at %d,%d size %dx%d", qPrintable(handle_),
                  stream.node_id, stream.position.x(), stream.position.y(), stream.size.width(),
                  stream.size.height());
        }
        results.insert(QStringLiteral("streams"), QVariant::fromValue(streams));
        if (remote_desktop_) {
            if (withhold_pointer_) {
                // Taken out of the member and not just the answer, so notify() refuses the pointer
                // as well.
                device_types &= ~device_pointer;
            }
            results.insert(QStringLiteral("devices"), device_types);
        }
    }
    bus_.send(start_call_.createReply(QVariantList{response, results}));
    start_call_ = QDBusMessage();
}

void PortalSession::close() {
    qInfo("test portal: the frontend closed %s", qPrintable(handle_));
    // Cancels a Start that is still pending; for a session already started this sends nothing.
    reply_start(1);
    end();
}

void PortalSession::end() {
    if (state_ == State::ended) {
        return;
    }
    // Set before mutter's session is closed, so that an end() reached from within that close
    // returns at once and ended() is emitted a single time.
    state_ = State::ended;
    if (mutter_ != nullptr) {
        mutter_->close();
    }
    emit ended(handle_);
}

bool PortalSession::notify(quint32 device, const QString& method, const QVariantList& arguments,
                           QString* error) {
    if (state_ != State::started) {
        *error = QStringLiteral("the session is not started");
        return false;
    }
    if ((device_types & device) == 0) {
        *error = QStringLiteral("that device was not selected");
        return false;
    }
    // mutter_ is set here, because the started state is reached only through its own signal.
    return mutter_->notify(method, arguments, error);
}

QString PortalSession::stream_path(quint32 node_id) const {
    return mutter_ != nullptr ? mutter_->stream_path(node_id) : QString();
}

// Gives the stream to name to mutter and the position within it. For the KDE case, take streams of
// 1920x1080 at 0,0 and 1280x1024 at 1920,0, and at = 2000,50: global is 3920,50, which clamps to
// 1919,50 on the first (2001 away) and 3199,50 on the second (721 away), so the result is the
// second stream at 1279,50.
std::pair<QString, QPointF> PortalSession::motion_target(quint32 node_id, QPointF at) const {
    if (like_ == PortalLike::gnome || mutter_ == nullptr || mutter_->streams().isEmpty()) {
        return {stream_path(node_id), at};
    }
    // KDE: from the last stream's corner, in the compositor's layout, whichever stream is
    // named; the compositor keeps the pointer on its monitors.
    const QList<MutterStream>& streams = mutter_->streams();
    const QPointF global = at + QPointF(streams.constLast().position);
    const MutterStream* nearest = nullptr;
    QPointF kept;
    double distance = 0;
    for (const MutterStream& stream : streams) {
        const QRectF area(stream.position, stream.size);
        // QRectF's right and bottom are position plus size, one past the last pixel, hence the 1
        // taken off. std::clamp needs each stream to be at least one pixel wide and high.
        const QPointF inside(std::clamp(global.x(), area.left(), area.right() - 1),
                             std::clamp(global.y(), area.top(), area.bottom() - 1));
        const double away = QLineF(inside, global).length();
        // With a strict comparison the earlier stream wins a tie, as where two monitors overlap.
        if (nearest == nullptr || away < distance) {
            nearest = &stream;
            kept = inside;
            distance = away;
        }
    }
    return {nearest->path, kept - QPointF(nearest->position)};
}

SessionAdaptor::SessionAdaptor(PortalSession* session)
    : QDBusAbstractAdaptor(session), session_(session) {
    // Closed goes out when mutter ends the session, not when the client calls Close().
    connect(session, &PortalSession::closed_by_portal, this, &SessionAdaptor::Closed);
}

void SessionAdaptor::Close() {
    session_->close();
}

// Returns null when the handle is taken or cannot be registered on the bus. The adaptor is made
// before registering, since it is what ExportAdaptors exposes, and as a child it is deleted with
// the session.
PortalSession* PortalSessions::create(const QString& handle, bool remote_desktop) {
    if (sessions_.contains(handle)) {
        return nullptr;
    }
    auto* session = new PortalSession(bus_, handle, remote_desktop, like_, this);
    new SessionAdaptor(session);
    if (!bus_.registerObject(handle, session, QDBusConnection::ExportAdaptors)) {
        delete session;
        return nullptr;
    }
    sessions_.insert(handle, session);
    // Queued because ended() is emitted from inside the session's own methods: the removal waits
    // until they have returned. Until then the handle still counts as taken.
    connect(session, &PortalSession::ended, this, &PortalSessions::forget, Qt::QueuedConnection);
    return session;
}

void PortalSessions::forget(const QString& handle) {
    PortalSession* session = sessions_.take(handle);
    if (session != nullptr) {
        session->deleteLater();
    }
}
