// The chain a Wayland backend of the program goes through, against the real portal
// frontend, mutter and PipeWire (tests/support/with_mutter with the test portal): a remote
// desktop session with every monitor shared, frames from PipeWire, and clicks that land in
// a window where they were aimed; a refused consent; a closed session.
#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>

#include <spa/buffer/buffer.h>

#include "../waiting.h"
#include "click_target.h"
#include "portal_session_fixture.h"

namespace {

constexpr uint pointer_device = 2;
using testing_support::patience_ms;

QPoint pair_of(const QVariant& value) {
    return qdbus_cast<QPoint>(value.value<QDBusArgument>());
}

// The size in pixels of mutter's monitor "Meta-N", as with_mutter was asked for it.
QSize monitor_size(const QString& connector) {
    const QStringList sizes = qEnvironmentVariable("GLIMMERTAP_MONITORS").split(QLatin1Char(','));
    const int index = connector.mid(connector.indexOf(QLatin1Char('-')) + 1).toInt();
    const QStringList size = sizes.value(index).split(QLatin1Char('x'));
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

using PortalChain = PortalSessionFixture;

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
            patience_ms);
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !targets[t]->clicks().isEmpty(); }, patience_ms))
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture->state(0) == QLatin1String("streaming"); },
                                patience_ms))
        << capture->state(0).toStdString();
    EXPECT_EQ(screen_cast_nodes(), streams.size());

    ASSERT_EQ(close_session(), QString());
    EXPECT_TRUE(QTest::qWaitFor([] { return screen_cast_nodes() == 0; }, patience_ms));
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture->state(0) != QLatin1String("streaming"); },
                                patience_ms));
    // The client's own stream only pauses; input is refused.
    EXPECT_EQ(capture->state(0), QStringLiteral("paused"));
    const QString refused = click(streams[0].node_id, QPointF(10, 10));
    EXPECT_TRUE(refused.contains(QLatin1String("Invalid session"))) << refused.toStdString();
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
        // The frontend ends a refused session itself.
        const QString refused = click(1, QPointF(1, 1));
        EXPECT_TRUE(refused.contains(QLatin1String("Invalid session"))) << refused.toStdString();
        EXPECT_NE(close_session(), QString()) << "the session object is still there";
        session.clear();
    }
    ASSERT_TRUE(consent.open(QIODevice::WriteOnly | QIODevice::Truncate));
    consent.write("grant");
}

}  // namespace
