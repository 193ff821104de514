#pragma once

// One screen cast session of mutter's own D-Bus interfaces, driven by a remote desktop
// session of mutter when input is wanted too: the test portal forwards to it.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantList>

struct MutterStream {
    QString path;  // the stream's object path: mutter names streams by it
    quint32 node_id = 0;
    QPoint position;
    QSize size;
};

class MutterSession : public QObject {
    Q_OBJECT
  public:
    MutterSession(const QDBusConnection& bus, bool with_input, QObject* parent = nullptr);
    ~MutterSession() override;

    // Creates mutter's sessions; false with *error set when mutter refuses.
    bool create(QString* error);
    // cursor_mode is mutter's: 0 hidden, 1 embedded, 2 metadata.
    bool record_monitor(const QString& connector, quint32 cursor_mode, QString* error);
    // Starts the session; emits started() once every stream has its PipeWire node, or
    // failed().
    void start();
    void close();

    const QList<MutterStream>& streams() const { return streams_; }
    // The stream's object path for a node id, empty when the session has no such stream.
    QString stream_path(quint32 node_id) const;
    // Calls a method of mutter's remote desktop session; false with *error set on failure.
    bool notify(const QString& method, const QVariantList& arguments, QString* error);

  signals:
    void started();
    void failed(const QString& error);
    void closed();

  private slots:
    void stream_added(const QDBusMessage& signal);
    void mutter_closed();

  private:
    bool call(const QString& service, const QString& path, const QString& interface,
              const QString& method, const QVariantList& arguments, QVariant* result,
              QString* error);
    void read_parameters();

    QDBusConnection bus_;
    bool with_input_;
    QString remote_desktop_path_;
    QString screen_cast_path_;
    QList<MutterStream> streams_;
    bool closed_ = false;
};
