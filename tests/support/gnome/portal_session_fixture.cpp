/*
 * Drives a portal client's session over D-Bus from a test. The session handle saved while starting
 * is the state the later calls share: opening the capture, clicking and closing all name it, so a
 * session has to be started first. The Start response yields the stream list, whose node ids then
 * go to the capture and to the clicks. A separate helper counts video output streams by running
 * pw-dump, with no need of a session.
 */
#include "portal_session_fixture.h"

#include <unistd.h>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

const QString remote_desktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString screen_cast = QStringLiteral("org.freedesktop.portal.ScreenCast");
constexpr uint pointer_device = 2;
constexpr uint monitor_source = 1;
constexpr uint cursor_hidden = 1;
constexpr int button_left = 272;  // BTN_LEFT

// Records a failure without stopping the caller, so the setup calls after a refused one still run
// and report their own results. A response passes when it arrived and carries code 0; the error
// text is printed otherwise.
void expect_granted(const PortalResponse& response) {
    EXPECT_TRUE(response.arrived && response.code == 0)
        << "response " << response.code << " " << response.error.toStdString();
}

}  // namespace

PortalResponse PortalSessionFixture::start_session(bool multiple) {
    // A token of its own for every session: a backend that outlived its frontend still holds
    // the sessions it had, and refuses a new one at the same path.
    static int session_count = 0;
    // The counter is static, so it keeps rising across fixture instances in one process: the first
    // session asks for "glimmertap1", the next for "glimmertap2".
    const PortalResponse created =
        portal.request(remote_desktop, QStringLiteral("CreateSession"),
                       {QVariantMap{{QStringLiteral("session_handle_token"),
                                     QStringLiteral("glimmertap%1").arg(++session_count)}}});
    expect_granted(created);
    // The handle comes back as a string, not an object path.
    session = created.results.value(QStringLiteral("session_handle")).toString();
    const PortalResponse devices =
        portal.request(remote_desktop, QStringLiteral("SelectDevices"),
                       {QVariant::fromValue(QDBusObjectPath(session)),
                        QVariantMap{{QStringLiteral("types"), pointer_device}}});
    expect_granted(devices);
    const PortalResponse sources =
        portal.request(screen_cast, QStringLiteral("SelectSources"),
                       {QVariant::fromValue(QDBusObjectPath(session)),
                        QVariantMap{{QStringLiteral("types"), monitor_source},
                                    {QStringLiteral("multiple"), multiple},
                                    {QStringLiteral("cursor_mode"), cursor_hidden}}});
    expect_granted(sources);
    // Start's response is handed back unchecked, unlike the three before it, so that a test can
    // also expect a refusal here.
    return portal.request(
        remote_desktop, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session)), QString(), QVariantMap()});
}

QList<PortalStream> PortalSessionFixture::streams_of(const PortalResponse& started) {
    const QVariant streams = started.results.value(QStringLiteral("streams"));
    // A response without "streams" gives an invalid variant, which cannot convert; the caller then
    // gets an empty list.
    if (!streams.canConvert<QDBusArgument>()) {
        return {};
    }
    return qdbus_cast<QList<PortalStream>>(streams.value<QDBusArgument>());
}

std::unique_ptr<PipeWireCapture> PortalSessionFixture::open_capture(
    const QList<PortalStream>& streams) {
    // The remote shows the session's streams only.
    QVariantList out;
    const QString error =
        portal.call(screen_cast, QStringLiteral("OpenPipeWireRemote"),
                    {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap()}, &out);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (!error.isEmpty() || out.isEmpty()) {
        return nullptr;
    }
    const auto descriptor = out.constFirst().value<QDBusUnixFileDescriptor>();
    // The QDBusUnixFileDescriptor closes its own descriptor when it is destroyed at the end of
    // this function, so the capture is given a duplicate that stays open.
    auto capture = std::make_unique<PipeWireCapture>(::dup(descriptor.fileDescriptor()));
    EXPECT_TRUE(capture->connected()) << capture->error().toStdString();
    for (const PortalStream& stream : streams) {
        capture->add_stream(stream.node_id);
    }
    return capture;
}

QString PortalSessionFixture::click(quint32 node_id, QPointF at) {
    const auto handle = QVariant::fromValue(QDBusObjectPath(session));
    QString error = portal.call(remote_desktop, QStringLiteral("NotifyPointerMotionAbsolute"),
                                {handle, QVariantMap(), node_id, at.x(), at.y()});
    // State 1 presses and 0 releases. An earlier error skips what follows: if the motion fails, no
    // button is sent, and the first error is the one returned.
    for (const uint state : {1u, 0u}) {
        if (error.isEmpty()) {
            error = portal.call(remote_desktop, QStringLiteral("NotifyPointerButton"),
                                {handle, QVariantMap(), button_left, state});
        }
    }
    return error;
}

// Leaves the stored handle in place, so after a test closes the session itself TearDown calls
// Close once more; that second result is ignored.
QString PortalSessionFixture::close_session() {
    QDBusMessage message = QDBusMessage::createMethodCall(
        PortalClient::service, session, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
}

void PortalSessionFixture::TearDown() {
    if (!session.isEmpty()) {
        close_session();
    }
}

int screen_cast_nodes() {
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    // Also false when pw-dump could not be started. The -1 keeps "could not look" apart from a
    // graph with 0 streams.
    if (!dump.waitForFinished(10000)) {
        return -1;
    }
    int count = 0;
    for (const auto& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
        // Indexing a missing key gives an undefined value and then an empty object, so graph
        // objects without "info" or "props" are passed over, not treated as errors.
        const QJsonObject props =
            object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (props[QStringLiteral("media.class")].toString() ==
            QLatin1String("Stream/Output/Video")) {
            ++count;
        }
    }
    return count;
}
