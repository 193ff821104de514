#pragma once

// A session of the test portal: what the client chose so far, and the mutter session it
// turns into once started. The portal frontend names it by an object path, where it is
// exported with the org.freedesktop.impl.portal.Session interface.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QString>
#include <utility>

class MutterSession;

// Which desktop's portal backend the test portal behaves like. Both send a monitor's picture
// when the stream starts and then only when the screen changes, as mutter does by itself.
// KDE's backend also sends the pointer's position along (cursor metadata) whatever the mode
// asked for; that is left out here: in that mode mutter 43 at times loses the first picture
// of a still monitor to a pointer update sent just before it (KWin repaints every output when
// its stream starts), which would fail the tests for a fault KDE does not have.
enum class PortalLike {
    gnome,  // as xdg-desktop-portal-gnome: streams with their place
    // as xdg-desktop-portal-kde 5.27: streams with their size alone, and a pointer motion
    // within a stream taken from the top-left corner of the last stream started, whichever
    // is named, in the compositor's units
    kde,
};

// The portal's numbers: source types, cursor modes and device types are bit masks.
constexpr quint32 source_monitor = 1;
constexpr quint32 cursor_hidden = 1;
constexpr quint32 cursor_embedded = 2;
constexpr quint32 cursor_metadata = 4;
constexpr quint32 device_keyboard = 1;
constexpr quint32 device_pointer = 2;

class PortalSession : public QObject {
    Q_OBJECT
  public:
    PortalSession(const QDBusConnection& bus, const QString& handle, bool remote_desktop,
                  PortalLike like, QObject* parent);
    ~PortalSession() override;

    const QString& handle() const { return handle_; }
    bool remote_desktop() const { return remote_desktop_; }
    bool started() const { return state_ == State::started; }

    quint32 device_types = 0;
    bool sources_selected = false;
    bool multiple = false;
    quint32 cursor_mode = cursor_hidden;

    // Answers the Start call in `call` later: asks for consent, then starts mutter's session.
    void start(const QDBusMessage& call);
    // The frontend closed the session.
    void close();
    // Forwards input to mutter; false with *error set when the session cannot take it.
    bool notify(quint32 device, const QString& method, const QVariantList& arguments,
                QString* error);
    // mutter's stream path for a portal stream (a PipeWire node id); empty when unknown.
    QString stream_path(quint32 node_id) const;
    // Where a pointer motion to (x, y) within the stream `node_id` goes, as this desktop's
    // backend sends it on: mutter's stream path and the position within that stream. Empty
    // path when it goes nowhere.
    std::pair<QString, QPointF> motion_target(quint32 node_id, QPointF at) const;

  signals:
    // The session is over, whoever ended it; the owner deletes it.
    void ended(const QString& handle);
    // The D-Bus signal, for the adaptor.
    void closed_by_portal();

  private:
    enum class State { selecting, starting, started, ended };

    void reply_start(quint32 response);
    void end();

    QDBusConnection bus_;
    QString handle_;
    bool remote_desktop_;
    PortalLike like_;
    State state_ = State::selecting;
    MutterSession* mutter_ = nullptr;
    bool withhold_pointer_ = false;  // granted without the pointer
    QDBusMessage start_call_;
};

class SessionAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")
    Q_PROPERTY(uint version READ version)
  public:
    explicit SessionAdaptor(PortalSession* session);
    uint version() const { return 1; }

  public slots:
    void Close();

  signals:
    void Closed();

  private:
    PortalSession* session_;
};

// The live sessions by handle.
class PortalSessions : public QObject {
    Q_OBJECT
  public:
    PortalSessions(const QDBusConnection& bus, PortalLike like, QObject* parent = nullptr)
        : QObject(parent), bus_(bus), like_(like) {}

    // Creates and exports a session; nullptr when the handle is taken or cannot be exported.
    PortalSession* create(const QString& handle, bool remote_desktop);
    PortalSession* find(const QString& handle) const { return sessions_.value(handle); }

  private:
    void forget(const QString& handle);

    QDBusConnection bus_;
    PortalLike like_;
    QHash<QString, PortalSession*> sessions_;
};
