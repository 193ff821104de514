/*
 * Plays the user of a KWin desktop over two separate channels. Clicks go through a Wayland
 * connection that the constructor opens and on which it binds the fake input global; screenshots
 * are asked for over D-Bus and arrive as raw pixels through a pipe. The Wayland objects live as
 * long as the KwinSeat, while each screenshot sets up and closes its own pipe. Setup failures
 * throw, but a failed screenshot gives a null image.
 */
#include "kwin_seat.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"
#include "support/waiting.h"

namespace {

constexpr std::uint32_t button_left = 272;  // BTN_LEFT of the kernel's input codes

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
    // `data` is the address of KwinSeat's input_, given when the listener was added; it stays null
    // if the interface is not announced.
    auto** input = static_cast<org_kde_kwin_fake_input**>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        *input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                             std::min<std::uint32_t>(version, 4)));
    }
}

void on_global_remove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener registry_listener{on_global, on_global_remove};

}  // namespace

KwinSeat::KwinSeat() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to KWin");
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registry_listener, &input_);
    // The globals are announced in answer to get_registry. The roundtrip runs on_global for them
    // before it returns, so input_ can be tested straight after.
    wl_display_roundtrip(display_);
    if (input_ == nullptr) {
        throw std::runtime_error("KWin offers no fake input (KWIN_WAYLAND_NO_PERMISSION_CHECKS?)");
    }
    org_kde_kwin_fake_input_authenticate(input_, "glimmertap tests", "a person at the desktop");
    wl_display_roundtrip(display_);
}

KwinSeat::~KwinSeat() {
    // The proxies belong to the connection, so they are destroyed before it is disconnected.
    if (input_ != nullptr) {
        org_kde_kwin_fake_input_destroy(input_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

QImage KwinSeat::screen() const {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
        QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
    // QDBusUnixFileDescriptor duplicates the write end, so ours can be closed at once. The
    // duplicate lives in `call` until this method returns, so the read end sees no end of file and
    // the loop below has to count bytes.
    call.setArguments({QVariantMap{{QStringLiteral("native-resolution"), true}},
                       QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))});
    ::close(fds[1]);
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, testing_support::patience_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ::close(fds[0]);
        std::fprintf(stderr, "kwin seat: no screenshot: %s\n", qPrintable(reply.errorMessage()));
        return {};
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format =
        static_cast<QImage::Format>(results.value(QStringLiteral("format")).toInt());
    // KWin writes the picture once it has painted it, and may keep its end of the pipe open
    // after: the picture is read until it is whole.
    const qsizetype size = static_cast<qsizetype>(std::max(stride, 0)) * std::max(height, 0);
    QByteArray data;
    char buffer[65536];
    pollfd readable{fds[0], POLLIN, 0};
    // The time limit applies to each wait for more data, not to the whole picture.
    while (data.size() < size && ::poll(&readable, 1, testing_support::patience_ms) > 0) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        data.append(buffer, got);
    }
    ::close(fds[0]);
    if (width <= 0 || height <= 0 || data.size() < static_cast<qsizetype>(stride) * height) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format)
        .convertToFormat(QImage::Format_RGB32);
}

void KwinSeat::click(QPoint at) {
    org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_int(at.x()),
                                                    wl_fixed_from_int(at.y()));
    org_kde_kwin_fake_input_button(input_, button_left, WL_POINTER_BUTTON_STATE_PRESSED);
    org_kde_kwin_fake_input_button(input_, button_left, WL_POINTER_BUTTON_STATE_RELEASED);
    // Sends the buffered requests and returns once KWin has handled them.
    wl_display_roundtrip(display_);
}
