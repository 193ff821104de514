// The chain a Wayland backend of the program goes through, against the real portal
// frontend, mutter and PipeWire (tests/support/with_mutter with the test portal): a remote
// desktop session with every monitor shared, frames from PipeWire, and clicks that land in
// a window where they were aimed; a refused consent; a closed session.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <memory>

#include <spa/buffer/buffer.h>
#include <spa/param/video/raw.h>

#include "click_target.h"
#include "pipewire_capture.h"
#include "portal_client.h"
#include "portal_stream.h"

namespace {

const QString remote_desktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString screen_cast = QStringLiteral("org.freedesktop.portal.ScreenCast");
constexpr uint pointer_device = 2;
constexpr uint monitor_source = 1;
constexpr uint cursor_hidden = 1;
constexpr int button_left = 272;  // BTN_LEFT

QPoint pair_of(const QVariant& value) {
    return qdbus_cast<QPoint>(value.value<QDBusArgument>());
}

// Screen cast streams in the PipeWire graph (mutter's "Stream/Output/Video" nodes), as the
// whole graph shows them, not the portal's restricted view.
int screen_cast_nodes() {
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    if (!dump.waitForFinished(10000)) {
        return -1;
    }
    int count = 0;
    for (const auto& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
        const QJsonObject props =
            object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (props[QStringLiteral("media.class")].toString() ==
            QLatin1String("Stream/Output/Video")) {
            ++count;
        }
    }
    return count;
}

// The size in pixels of mutter's monitor "Meta-N", as with_mutter was asked for it.
QSize monitor_size(const QString& connector) {
    const QStringList sizes = qEnvironmentVariable("GLIMMERTAP_MONITORS").split(QLatin1Char(','));
    const int index = connector.mid(connector.indexOf(QLatin1Char('-')) + 1).toInt();
    const QStringList size = sizes.value(index).split(QLatin1Char('x'));
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

class PortalChain : public testing::Test {
  protected:
    // CreateSession, SelectDevices (pointer), SelectSources (monitors), Start: the calls a
    // client makes before it may read the screen and click.
    PortalResponse start_session(bool multiple) {
        const PortalResponse created = portal.request(
            remote_desktop, QStringLiteral("CreateSession"),
            {QVariantMap{{QStringLiteral("session_handle_token"), QStringLiteral("glimmertap")}}});
        EXPECT_TRUE(created.error.isEmpty()) << created.error.toStdString();
        EXPECT_TRUE(created.arrived && created.code == 0);
        // The handle comes back as a string, not an object path.
        session = created.results.value(QStringLiteral("session_handle")).toString();
        const PortalResponse devices =
            portal.request(remote_desktop, QStringLiteral("SelectDevices"),
                           {QVariant::fromValue(QDBusObjectPath(session)),
                            QVariantMap{{QStringLiteral("types"), pointer_device}}});
        EXPECT_EQ(devices.code, 0u) << devices.error.toStdString();
        const PortalResponse sources =
            portal.request(screen_cast, QStringLiteral("SelectSources"),
                           {QVariant::fromValue(QDBusObjectPath(session)),
                            QVariantMap{{QStringLiteral("types"), monitor_source},
                                        {QStringLiteral("multiple"), multiple},
                                        {QStringLiteral("cursor_mode"), cursor_hidden}}});
        EXPECT_EQ(sources.code, 0u) << sources.error.toStdString();
        return portal.request(
            remote_desktop, QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(session)), QString(), QVariantMap()});
    }

    static QList<PortalStream> streams_of(const PortalResponse& started) {
        const QVariant streams = started.results.value(QStringLiteral("streams"));
        if (!streams.canConvert<QDBusArgument>()) {
            return {};
        }
        return qdbus_cast<QList<PortalStream>>(streams.value<QDBusArgument>());
    }

    // OpenPipeWireRemote: a PipeWire connection that sees the session's streams only.
    std::unique_ptr<PipeWireCapture> open_capture(const QList<PortalStream>& streams) {
        QVariantList out;
        const QString error =
            portal.call(screen_cast, QStringLiteral("OpenPipeWireRemote"),
                        {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap()}, &out);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        if (!error.isEmpty() || out.isEmpty()) {
            return nullptr;
        }
        const auto descriptor = out.constFirst().value<QDBusUnixFileDescriptor>();
        auto capture = std::make_unique<PipeWireCapture>(::dup(descriptor.fileDescriptor()));
        EXPECT_TRUE(capture->connected()) << capture->error().toStdString();
        for (const PortalStream& stream : streams) {
            capture->add_stream(stream.node_id);
        }
        return capture;
    }

    QString click(quint32 node_id, QPointF at) {
        const auto handle = QVariant::fromValue(QDBusObjectPath(session));
        QString error = portal.call(remote_desktop, QStringLiteral("NotifyPointerMotionAbsolute"),
                                    {handle, QVariantMap(), node_id, at.x(), at.y()});
        for (const uint state : {1u, 0u}) {
            if (error.isEmpty()) {
                error = portal.call(remote_desktop, QStringLiteral("NotifyPointerButton"),
                                    {handle, QVariantMap(), button_left, state});
            }
        }
        return error;
    }

    QString close_session() {
        QDBusMessage message = QDBusMessage::createMethodCall(
            PortalClient::service, session, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
        return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
    }

    void TearDown() override {
        if (!session.isEmpty()) {
            close_session();
        }
    }

    PortalClient portal{QDBusConnection::sessionBus()};
    QString session;
};

TEST_F(PortalChain, SharesEveryMonitorAndClicksWhereAsked) {
    // One window of its own colour on each monitor, to find in the frames and to click.
    const QList<QColor> colours{QColor(200, 30, 40), QColor(30, 160, 60), QColor(40, 60, 210)};
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_LE(screens.size(), colours.size());
    std::vector<std::unique_ptr<ClickTarget>> targets;
    for (int i = 0; i < screens.size(); ++i) {
        targets.push_back(std::make_unique<ClickTarget>(screens[i], colours[i]));
        targets.back()->showFullScreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(targets.back().get()));
    }

    const PortalResponse started = start_session(true);
    ASSERT_TRUE(started.arrived) << started.error.toStdString();
    ASSERT_EQ(started.code, 0u);
    EXPECT_EQ(started.results.value(QStringLiteral("devices")).toUInt() & pointer_device,
              pointer_device);
    const QList<PortalStream> streams = streams_of(started);
    ASSERT_EQ(streams.size(), screens.size());

    const auto capture = open_capture(streams);
    ASSERT_TRUE(capture);
    for (int i = 0; i < streams.size(); ++i) {
        // position and size are in the compositor's layout: the monitor's pixels, or its
        // logical pixels where mutter scales framebuffers. The screen at that position is the
        // stream's monitor.
        const QPoint position = pair_of(streams[i].properties.value(QStringLiteral("position")));
        const QPoint size = pair_of(streams[i].properties.value(QStringLiteral("size")));
        int t = 0;
        while (t < screens.size() && screens[t]->geometry().topLeft() != position) {
            ++t;
        }
        ASSERT_LT(t, screens.size()) << "no screen at " << position.x() << "," << position.y();
        const QScreen* screen = screens[t];
        std::printf("stream %u: position %d,%d size %dx%d; screen %s %dx%d at %d,%d ratio %g\n",
                    streams[i].node_id, position.x(), position.y(), size.x(), size.y(),
                    qPrintable(screen->name()), screen->geometry().width(),
                    screen->geometry().height(), screen->geometry().x(), screen->geometry().y(),
                    screen->devicePixelRatio());

        // Frames: the monitor's every pixel, with the window's colour.
        CapturedFrame frame;
        const bool seen = QTest::qWaitFor(
            [&] {
                targets[t]->update();
                frame = capture->latest(i);
                const QPoint centre(frame.image.width() / 2, frame.image.height() / 2);
                return frame.frames > 0 && frame.image.pixelColor(centre) == colours[t];
            },
            10000);
        ASSERT_TRUE(seen) << "stream " << i << ": " << capture->state(i).toStdString() << ", "
                          << frame.frames << " frames";
        std::printf("stream %u: frame %dx%d format %u stride %d data type %u\n", streams[i].node_id,
                    frame.image.width(), frame.image.height(), frame.format, frame.stride,
                    frame.data_type);
        EXPECT_EQ(frame.image.size(), monitor_size(screen->name()));
        EXPECT_NE(frame.data_type, static_cast<quint32>(SPA_DATA_DmaBuf));

        // Clicks: in the frame's pixels, from its top left corner, whatever the layout.
        const QPointF aim(frame.image.width() / 3, frame.image.height() / 4);
        ASSERT_EQ(click(streams[i].node_id, aim), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !targets[t]->clicks().isEmpty(); }, 5000))
            << "the window on " << screen->name().toStdString() << " saw no click";
        const TargetClick clicked = targets[t]->clicks().constFirst();
        std::printf("stream %u: aimed at %g,%g, the window saw %g,%g\n", streams[i].node_id,
                    aim.x(), aim.y(), clicked.position.x(), clicked.position.y());
        EXPECT_EQ(clicked.button, Qt::LeftButton);
        EXPECT_NEAR(clicked.position.x(), aim.x() / screen->devicePixelRatio(), 1.0);
        EXPECT_NEAR(clicked.position.y(), aim.y() / screen->devicePixelRatio(), 1.0);
    }
}

TEST_F(PortalChain, ClosedSessionLeavesNoStream) {
    const PortalResponse started = start_session(true);
    ASSERT_EQ(started.code, 0u) << started.error.toStdString();
    const QList<PortalStream> streams = streams_of(started);
    ASSERT_FALSE(streams.isEmpty());
    const auto capture = open_capture(streams);
    ASSERT_TRUE(capture);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return capture->state(0) == QLatin1String("streaming"); }, 10000))
        << capture->state(0).toStdString();
    EXPECT_EQ(screen_cast_nodes(), streams.size());

    ASSERT_EQ(close_session(), QString());
    EXPECT_TRUE(QTest::qWaitFor([] { return screen_cast_nodes() == 0; }, 5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return capture->state(0) != QLatin1String("streaming"); }, 5000));
    std::printf("after Close: stream state \"%s\", click: \"%s\"\n", qPrintable(capture->state(0)),
                qPrintable(click(streams[0].node_id, QPointF(10, 10))));
    EXPECT_NE(click(streams[0].node_id, QPointF(10, 10)), QString());
    session.clear();
}

// Start refused the way a user or the portal refuses: no streams are made.
TEST_F(PortalChain, RefusedConsentStartsNothing) {
    struct Case {
        const char* word;
        quint32 response;
    };
    const Case cases[] = {{"cancel", 1}, {"fail", 2}};
    QFile consent(qEnvironmentVariable("GLIMMERTAP_TEST_PORTAL_CONSENT"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_TRUE(consent.open(QIODevice::WriteOnly | QIODevice::Truncate));
        consent.write(c.word);
        consent.close();
        const PortalResponse started = start_session(true);
        ASSERT_TRUE(started.arrived) << started.error.toStdString();
        EXPECT_EQ(started.code, c.response);
        EXPECT_TRUE(streams_of(started).isEmpty());
        EXPECT_EQ(screen_cast_nodes(), 0);
        std::printf("refused with %s: click: \"%s\"\n", c.word, qPrintable(click(1, {1, 1})));
        EXPECT_NE(click(1, QPointF(1, 1)), QString());
        close_session();
        session.clear();
    }
    ASSERT_TRUE(consent.open(QIODevice::WriteOnly | QIODevice::Truncate));
    consent.write("grant");
}

}  // namespace
