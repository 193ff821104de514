// What a client sees when the portal goes away under a started session: the frontend or the
// backend killed. Each case runs in a session of its own (it kills part of it).
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTest>
#include <csignal>

#include "../waiting.h"
#include "pipewire_capture.h"
#include "portal_client.h"
#include "portal_session_fixture.h"

namespace {

using testing_support::patience_ms;

// Whether the owner of `name` on the session bus answers a call (the bus's Peer.Ping).
bool answers(const QString& name) {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        name, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Counts the portal session's Closed signals and who left the bus.
class BusWatch : public QObject {
    Q_OBJECT
  public:
    BusWatch(const QString& session) {
        auto bus = QDBusConnection::sessionBus();
        bus.connect(PortalClient::service, session,
                    QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
                    this, SLOT(on_closed()));
        bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                    this, SLOT(on_owner_changed(QString, QString, QString)));
    }
    int closed = 0;
    QStringList left;

  public slots:
    void on_closed() { ++closed; }
    void on_owner_changed(const QString& name, const QString& old_owner, const QString& new_owner) {
        if (!old_owner.isEmpty() && new_owner.isEmpty()) {
            left.append(name);
        }
    }
};

class PortalGone : public PortalSessionFixture {
  protected:
    // Starts a session with its capture streaming, then kills the owner of `name`.
    void start_and_kill(const QString& name) {
        const PortalResponse started = start_session(true);
        ASSERT_EQ(started.code, 0u) << started.error.toStdString();
        streams = streams_of(started);
        ASSERT_FALSE(streams.isEmpty());
        capture = open_capture(streams);
        ASSERT_TRUE(capture);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture->latest(0).frames > 0; }, patience_ms));
        watch = std::make_unique<BusWatch>(session);
        const auto pid = QDBusConnection::sessionBus().interface()->servicePid(name);
        ASSERT_TRUE(pid.isValid());
        ASSERT_EQ(::kill(static_cast<pid_t>(pid.value()), SIGKILL), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->left.contains(name); }, patience_ms));
    }

    QList<PortalStream> streams;
    std::unique_ptr<PipeWireCapture> capture;
    std::unique_ptr<BusWatch> watch;
};

// The backend holds mutter's session, so the stream goes on; the session is lost all the
// same: the frontend that the bus starts again on the next call does not know it.
TEST_F(PortalGone, FrontendKilledLeavesStreamWithoutSession) {
    ASSERT_NO_FATAL_FAILURE(start_and_kill(PortalClient::service));
    // The backend and mutter have seen the frontend go: each answers a call only after what
    // came to it before.
    EXPECT_TRUE(answers(QStringLiteral("org.freedesktop.impl.portal.desktop.glimmertap_test")));
    EXPECT_TRUE(answers(QStringLiteral("org.gnome.Mutter.ScreenCast")));
    EXPECT_EQ(capture->state(0), QStringLiteral("streaming"));
    EXPECT_TRUE(capture->has_node(streams[0].node_id));
    const QString refused = click(streams[0].node_id, QPointF(10, 10));
    EXPECT_TRUE(refused.contains(QLatin1String("Invalid session"))) << refused.toStdString();
    // Nor has the frontend that the bus started again for that call, which has answered:
    // what it sent before its answer is delivered.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(watch->closed, 0) << "no one is left to say the session closed";
    EXPECT_NE(close_session(), QString());
    session.clear();
}

// mutter closes the backend's session with it: the stream's node goes from the remote and the
// stream pauses; the frontend says nothing and still takes input, which goes nowhere.
TEST_F(PortalGone, BackendKilledEndsStreamSilently) {
    ASSERT_NO_FATAL_FAILURE(
        start_and_kill(QStringLiteral("org.freedesktop.impl.portal.desktop.glimmertap_test")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !capture->has_node(streams[0].node_id); }, patience_ms));
    EXPECT_EQ(capture->state(0), QStringLiteral("paused"));
    EXPECT_EQ(screen_cast_nodes(), 0);
    EXPECT_EQ(watch->closed, 0);
    EXPECT_EQ(click(streams[0].node_id, QPointF(10, 10)), QString());
}

}  // namespace

#include "portal_gone_test.moc"
