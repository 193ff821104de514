#pragma once

// Frames of screen cast streams, read from the PipeWire remote that the portal opened for
// a session (OpenPipeWireRemote). Streams run on a PipeWire thread loop; the latest frame
// of each is kept as a copy for the caller's thread.

#include <QImage>
#include <QSet>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include <spa/utils/hook.h>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_registry;

struct CapturedFrame {
    QImage image;        // a copy of the frame, in the stream's size
    quint32 format = 0;  // spa_video_format
    int stride = 0;
    quint32 data_type = 0;  // spa_data_type of the buffer: MemFd, MemPtr or DmaBuf
    int frames = 0;         // frames with pixels seen so far on this stream
};

class PipeWireCapture {
  public:
    // Takes the file descriptor: it is closed with the connection.
    explicit PipeWireCapture(int fd);
    ~PipeWireCapture();
    PipeWireCapture(const PipeWireCapture&) = delete;
    PipeWireCapture& operator=(const PipeWireCapture&) = delete;

    // False with error() set when the remote cannot be used.
    bool connected() const { return core_ != nullptr; }
    const QString& error() const { return error_; }

    // Connects a stream to the node; frames are kept under its index (0, 1, ...).
    void add_stream(quint32 node_id);
    CapturedFrame latest(int index) const;
    // The stream's last state, as PipeWire names it ("streaming", "error", ...), and its
    // error text when it has one.
    QString state(int index) const;
    // Whether the remote still shows the node: a stream whose source went away only pauses,
    // the node's removal from the registry is what tells.
    bool has_node(quint32 node_id) const;

    struct Stream;
    struct Nodes {
        mutable std::mutex mutex;
        QSet<quint32> ids;
    };

  private:
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook registry_listener_{};
    Nodes nodes_;
    QString error_;
    std::vector<std::unique_ptr<Stream>> streams_;
};
