/*
 * Watches and drives mutter for tests through one remote desktop session. The constructor does the
 * setup in a fixed order: list the monitors, create the session, record each monitor, start,
 * connect the capture to PipeWire, wait for a frame from each stream, then move the pointer once.
 * After that, pictures come from capture_ and input goes out through session_->notify(). Index i
 * means the same monitor in connectors_, in the session's streams, in capture_ and in the grid
 * from monitors(), so these must stay in one order.
 */
#include "test_seat.h"

#include <QDBusConnection>
#include <QTest>
#include <cstring>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "monitor_connectors.h"
#include "mutter_session.h"
#include "pipewire_capture.h"
#include "support/waiting.h"

namespace {

constexpr int button_left = 272;
using testing_support::patience_ms;

// A connection to the session's PipeWire daemon, where mutter's streams are.
int connect_pipewire() {
    const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of the array, so the path stays
    // terminated even when it is cut.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot connect to PipeWire at " + path.toStdString());
    }
    return fd;
}

}  // namespace

TestSeat::TestSeat() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QString error;
    const QList<ShownMonitor> shown = shown_monitors(bus, &error);
    session_ = std::make_unique<MutterSession>(bus, true);
    bool ok = !shown.isEmpty() && session_->create(&error);
    for (const ShownMonitor& monitor : shown) {
        // Once a step has failed, `ok &&` skips the remaining calls, so the error text is still
        // that of the first failure.
        ok = ok && session_->record_monitor(monitor.connector, 0, &error);
        connectors_.push_back(monitor.connector);
    }
    bool started = false;
    // Both handlers are connected before start(), so a signal sent during that call is not missed.
    const QMetaObject::Connection on_started =
        QObject::connect(session_.get(), &MutterSession::started, [&started] { started = true; });
    const QMetaObject::Connection on_failed = QObject::connect(
        session_.get(), &MutterSession::failed, [&error](const QString& why) { error = why; });
    if (ok) {
        session_->start();
    }
    // The wait ends on success, on the first error text or after patience_ms; the last test tells
    // success from the other two.
    if (!ok || !QTest::qWaitFor([&] { return started || !error.isEmpty(); }, patience_ms) ||
        !started) {
        throw std::runtime_error("the test's own mutter session did not start: " +
                                 error.toStdString());
    }
    // Only these: the bus watches the session's other connections to know when it goes.
    QObject::disconnect(on_started);
    QObject::disconnect(on_failed);
    capture_ = std::make_unique<PipeWireCapture>(connect_pipewire());
    if (!capture_->connected()) {
        throw std::runtime_error(capture_->error().toStdString());
    }
    // Added in the session's order, because latest(i) is later paired with streams()[i].
    for (const MutterStream& stream : session_->streams()) {
        capture_->add_stream(stream.node_id);
    }
    // monitors() takes each monitor's pixel size from its latest frame, so the move at the end of
    // this constructor needs a frame from every stream first.
    const bool framed = QTest::qWaitFor(
        [&] {
            for (int i = 0; i < session_->streams().size(); ++i) {
                if (capture_->latest(i).frames == 0) {
                    return false;
                }
            }
            return true;
        },
        patience_ms);
    if (!framed) {
        throw std::runtime_error("the test's own screen cast sent no picture");
    }
    // The seat's pointer comes into being with its first event, which the windows never
    // see: that first event is a motion to nowhere in particular, not a test's click. (Each
    // event is a call that mutter answers once it has the event, and mutter keeps them in
    // order: nothing needs to wait for one before the next.)
    const scan::Region& first = monitors().front().area;
    // The last pixel, not the edge: for x 0 and width 1920 this is 1919, the largest x that move()
    // accepts there.
    move(QPoint(first.x + first.width - 1, first.y + first.height - 1));
}

TestSeat::~TestSeat() {
    // The reader of the streams goes before the session that provides them is closed.
    capture_.reset();
    session_->close();
}

std::vector<platform::GridMonitor> TestSeat::monitors() const {
    std::vector<platform::MonitorLayout> layouts;
    for (int i = 0; i < session_->streams().size(); ++i) {
        const MutterStream& stream = session_->streams()[i];
        const QImage frame = capture_->latest(i).image;
        // Passes both sizes of a monitor: the stream's size in mutter's layout and the frame's
        // size in pixels, which differ when the monitor is scaled.
        layouts.push_back({connectors_.at(static_cast<std::size_t>(i)).toStdString(),
                           stream.position.x(), stream.position.y(), stream.size.width(),
                           stream.size.height(), frame.width(), frame.height()});
    }
    return platform::place_on_grid(layouts);
}

QImage TestSeat::screen() const {
    const std::vector<platform::GridMonitor> grid = monitors();
    const scan::Region bounds = platform::grid_bounds(grid);
    QImage image(bounds.width, bounds.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // A monitor without a picture gives an image of height 0, so the loops below leave its
        // area black.
        const QImage frame =
            capture_->latest(static_cast<int>(i)).image.convertToFormat(QImage::Format_RGB32);
        // The fourth byte of a frame's pixels may be anything; the toolkit's RGB32 has 0xff.
        for (int y = 0; y < frame.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            // Grid coordinates serve directly as offsets into the image, which relies on the grid
            // starting at 0,0. The x offset is added to a QRgb pointer, so it counts pixels, not
            // bytes.
            auto* out =
                reinterpret_cast<QRgb*>(image.scanLine(grid[i].area.y + y)) + grid[i].area.x;
            for (int x = 0; x < frame.width(); ++x) {
                out[x] = in[x] | 0xff000000u;
            }
        }
    }
    return image;
}

std::vector<quint32> TestSeat::nodes() const {
    std::vector<quint32> nodes;
    for (const MutterStream& stream : session_->streams()) {
        nodes.push_back(stream.node_id);
    }
    return nodes;
}

void TestSeat::move(QPoint at) {
    const std::vector<platform::GridMonitor> grid = monitors();
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const scan::Region& area = grid[i].area;
        // The right and bottom edges are exclusive, so neighbours never both claim a pixel. With
        // two monitors 1920 wide side by side, x 1920 fails the first test and becomes x 0 of the
        // second.
        if (at.x() >= area.x && at.y() >= area.y && at.x() < area.x + area.width &&
            at.y() < area.y + area.height) {
            QString error;
            // In the stream's frame pixels, from its top-left corner.
            if (!session_->notify(
                    QStringLiteral("NotifyPointerMotionAbsolute"),
                    {session_->streams()[static_cast<int>(i)].path,
                     static_cast<double>(at.x() - area.x), static_cast<double>(at.y() - area.y)},
                    &error)) {
                throw std::runtime_error(error.toStdString());
            }
            return;
        }
    }
    throw std::runtime_error("no monitor shows " + std::to_string(at.x()) + "," +
                             std::to_string(at.y()));
}

namespace {

void press_button(MutterSession& session, bool pressed) {
    QString error;
    if (!session.notify(QStringLiteral("NotifyPointerButton"), {button_left, pressed}, &error)) {
        throw std::runtime_error(error.toStdString());
    }
}

}  // namespace

void TestSeat::click(QPoint at) {
    move(at);
    press_button(*session_, true);
    press_button(*session_, false);
}

void TestSeat::drag(QPoint from, QPoint to) {
    move(from);
    press_button(*session_, true);
    // Waits with the event loop running, so that the press and each motion arrive spaced out and
    // not as one burst.
    QTest::qWait(30);
    constexpr int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        // Multiplies before dividing, so rounding does not add up and the last step lands exactly
        // on `to`. A distance of 12 gives offsets 2, 5, 7, 10 and 12; dividing first would end at
        // 10.
        move(from + (to - from) * i / steps);
        QTest::qWait(30);
    }
    press_button(*session_, false);
}

void TestSeat::keys(std::initializer_list<quint32> codes) {
    QString error;
    bool ok = true;
    for (const quint32 code : codes) {
        ok = ok && session_->notify(QStringLiteral("NotifyKeyboardKeycode"), {code, true}, &error);
    }
    // Reverse order keeps a modifier held around the key it modifies: for key_left_alt and key_f4,
    // F4 is released before Alt.
    for (auto code = std::rbegin(codes); code != std::rend(codes); ++code) {
        ok =
            ok && session_->notify(QStringLiteral("NotifyKeyboardKeycode"), {*code, false}, &error);
    }
    if (!ok) {
        throw std::runtime_error(error.toStdString());
    }
}
