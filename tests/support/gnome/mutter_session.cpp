/*
 * Drives a mutter screen cast over D-Bus, tied to a remote desktop session when input is wanted.
 * The order is create(), record_monitor() for each monitor, then start(), because each step uses
 * object paths stored by the one before. Starting completes later, in stream_added(): once every
 * stream has its node id, their geometry is read and started() is emitted. The closed_ flag is
 * shared by close() and mutter_closed(), so the session ends only once, whichever side ends it.
 */
#include "mutter_session.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

const QString remote_desktop_service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString screen_cast_service = QStringLiteral("org.gnome.Mutter.ScreenCast");
const QString remote_desktop_session = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
const QString screen_cast_session = QStringLiteral("org.gnome.Mutter.ScreenCast.Session");
const QString screen_cast_stream = QStringLiteral("org.gnome.Mutter.ScreenCast.Stream");
const QString properties_interface = QStringLiteral("org.freedesktop.DBus.Properties");

// Unpacks a D-Bus structure of two integers. A value that is not a marshalled argument, such as a
// property missing from the map, gives (0, 0).
QPoint int_pair(const QVariant& value) {
    int first = 0;
    int second = 0;
    if (value.canConvert<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> first >> second;
        argument.endStructure();
    }
    return {first, second};
}

}  // namespace

MutterSession::MutterSession(const QDBusConnection& bus, bool with_input, QObject* parent)
    : QObject(parent), bus_(bus), with_input_(with_input) {}

MutterSession::~MutterSession() {
    close();
}

// Blocks until the reply comes or the call fails. `error` must point to a string, as a failure
// writes to it unconditionally; `result` may be null, and is left untouched when the reply carries
// no arguments.
bool MutterSession::call(const QString& service, const QString& path, const QString& interface,
                         const QString& method, const QVariantList& arguments, QVariant* result,
                         QString* error) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = method + QStringLiteral(": ") + reply.errorMessage();
        return false;
    }
    if (result != nullptr && !reply.arguments().isEmpty()) {
        *result = reply.arguments().constFirst();
    }
    return true;
}

// With input, the remote desktop session has to come first, since its id goes into the properties
// of the screen cast. Its path is stored at once, so close() can still stop it if a later step
// fails.
bool MutterSession::create(QString* error) {
    QVariantMap properties;
    QVariant path;
    if (with_input_) {
        if (!call(remote_desktop_service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                  remote_desktop_service, QStringLiteral("CreateSession"), {}, &path, error)) {
            return false;
        }
        remote_desktop_path_ = path.value<QDBusObjectPath>().path();
        QVariant id;
        // Properties.Get wraps its answer in a variant, which is why the id is unwrapped through
        // QDBusVariant below.
        if (!call(remote_desktop_service, remote_desktop_path_, properties_interface,
                  QStringLiteral("Get"), {remote_desktop_session, QStringLiteral("SessionId")}, &id,
                  error)) {
            return false;
        }
        // Screen casts tied to a remote desktop session start and stop with it.
        properties.insert(QStringLiteral("remote-desktop-session-id"),
                          id.value<QDBusVariant>().variant().toString());
    }
    if (!call(screen_cast_service, QStringLiteral("/org/gnome/Mutter/ScreenCast"),
              screen_cast_service, QStringLiteral("CreateSession"), {properties}, &path, error)) {
        return false;
    }
    screen_cast_path_ = path.value<QDBusObjectPath>().path();
    // Only the leading session is watched for its end: the remote desktop one if there is input,
    // otherwise the screen cast.
    const QString closed_service = with_input_ ? remote_desktop_service : screen_cast_service;
    const QString closed_path = with_input_ ? remote_desktop_path_ : screen_cast_path_;
    const QString closed_interface = with_input_ ? remote_desktop_session : screen_cast_session;
    bus_.connect(closed_service, closed_path, closed_interface, QStringLiteral("Closed"), this,
                 SLOT(mutter_closed()));
    return true;
}

bool MutterSession::record_monitor(const QString& connector, quint32 cursor_mode, QString* error) {
    QVariantMap properties{{QStringLiteral("cursor-mode"), cursor_mode}};
    QVariant path;
    if (!call(screen_cast_service, screen_cast_path_, screen_cast_session,
              QStringLiteral("RecordMonitor"), {connector, properties}, &path, error)) {
        return false;
    }
    MutterStream stream;
    stream.path = path.value<QDBusObjectPath>().path();
    // The node id comes in a signal once the session starts.
    bus_.connect(screen_cast_service, stream.path, screen_cast_stream,
                 QStringLiteral("PipeWireStreamAdded"), this, SLOT(stream_added(QDBusMessage)));
    // The stream is subscribed to and listed before start(), as its signal can come as soon as the
    // session runs; stream_added() then finds it here by its path.
    streams_.append(stream);
    return true;
}

void MutterSession::start() {
    QString error;
    // Starts the leading session alone, as the tied screen cast follows it. A failure is reported
    // through failed(); success is not announced here but by started(), once the node ids are in.
    const bool ok = with_input_
                        ? call(remote_desktop_service, remote_desktop_path_, remote_desktop_session,
                               QStringLiteral("Start"), {}, nullptr, &error)
                        : call(screen_cast_service, screen_cast_path_, screen_cast_session,
                               QStringLiteral("Start"), {}, nullptr, &error);
    if (!ok) {
        emit failed(error);
    }
}

void MutterSession::stream_added(const QDBusMessage& signal) {
    for (MutterStream& stream : streams_) {
        // One slot serves all the streams, so the signal's object path tells which of them it
        // belongs to.
        if (stream.path == signal.path() && !signal.arguments().isEmpty()) {
            stream.node_id = signal.arguments().constFirst().toUInt();
        }
    }
    for (const MutterStream& stream : streams_) {
        // A node id of 0 marks a stream still waiting for its signal. With two monitors, the first
        // signal leaves one id at 0 and returns here; the second gets past the loop and emits
        // started().
        if (stream.node_id == 0) {
            return;
        }
    }
    read_parameters();
    emit started();
}

void MutterSession::read_parameters() {
    for (MutterStream& stream : streams_) {
        QVariant value;
        QString error;
        if (!call(screen_cast_service, stream.path, properties_interface, QStringLiteral("Get"),
                  {screen_cast_stream, QStringLiteral("Parameters")}, &value, &error)) {
            // A stream whose parameters cannot be read keeps the position and size it had; the
            // others are still read, and started() is emitted all the same.
            continue;
        }
        // The map arrives still marshalled inside the variant, so it takes an explicit cast. The
        // pairs within it stay marshalled after that, and int_pair() opens them.
        const auto parameters =
            qdbus_cast<QVariantMap>(value.value<QDBusVariant>().variant().value<QDBusArgument>());
        stream.position = int_pair(parameters.value(QStringLiteral("position")));
        const QPoint size = int_pair(parameters.value(QStringLiteral("size")));
        stream.size = QSize(size.x(), size.y());
    }
}

QString MutterSession::stream_path(quint32 node_id) const {
    for (const MutterStream& stream : streams_) {
        if (stream.node_id == node_id) {
            return stream.path;
        }
    }
    return {};
}

// Refuses without calling mutter when the session was made without input or has ended, whether
// close() or mutter ended it.
bool MutterSession::notify(const QString& method, const QVariantList& arguments, QString* error) {
    if (!with_input_ || closed_) {
        *error = QStringLiteral("the session takes no input");
        return false;
    }
    return call(remote_desktop_service, remote_desktop_path_, remote_desktop_session, method,
                arguments, nullptr, error);
}

void MutterSession::close() {
    if (closed_) {
        return;
    }
    // Set before Stop is sent, so that a Closed signal coming back from it is ignored by
    // mutter_closed() and closed() is not emitted for an end asked for here.
    closed_ = true;
    QString error;
    // An empty path means that session was never created, so there is nothing to stop. Stopping
    // the remote desktop session covers the tied screen cast too. Errors are dropped, as the
    // destructor also comes through here and has no one to tell.
    if (with_input_ && !remote_desktop_path_.isEmpty()) {
        call(remote_desktop_service, remote_desktop_path_, remote_desktop_session,
             QStringLiteral("Stop"), {}, nullptr, &error);
    } else if (!screen_cast_path_.isEmpty()) {
        call(screen_cast_service, screen_cast_path_, screen_cast_session, QStringLiteral("Stop"),
             {}, nullptr, &error);
    }
}

void MutterSession::mutter_closed() {
    if (closed_) {
        return;
    }
    // From here on notify() refuses input and close() sends no Stop, since mutter has already
    // ended the session.
    closed_ = true;
    emit closed();
}
