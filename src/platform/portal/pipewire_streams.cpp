/*
 * Receives the screen cast of each monitor from PipeWire and passes copies of its frames to the
 * `SharedScreen`. The constructor connects over the given descriptor, makes one stream per node
 * and starts the loop's thread last; from then on the callbacks run on that thread. The format has
 * to be settled through on_param_changed before on_process can copy a frame. Losses are reported
 * through `ended`, which can be called more than once, and during construction on the constructing
 * thread. The destructor waits for the loop's thread, so it must not run on that thread.
 */
#include "platform/portal/pipewire_streams.h"
#include "platform/portal/pipewire_video.h"

#include <QImage>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include "platform/portal/shared_screen.h"
#include "scan/failure.h"

namespace platform {

// Handed to PipeWire as the callbacks' data, so its address must not change while the listener is
// attached. `index` is the position in the constructor's `nodes` and goes along with each frame to
// the `SharedScreen`.
struct PipeWireStreams::Stream {
    PipeWireStreams::Remote* remote = nullptr;
    std::size_t index = 0;
    std::uint32_t node_id = 0;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_video_info_raw format{};  // PipeWire's thread only
    bool connected = false;       // it has been past "connecting"
};

// What every callback reaches: the shared screen and where to tell of an end.
struct PipeWireStreams::Remote {
    std::shared_ptr<SharedScreen> screen;
    Ended ended;
    std::vector<std::uint32_t> nodes;
    pw_core* core = nullptr;
    spa_hook core_listener{};
    pw_registry* registry = nullptr;
    spa_hook registry_listener{};
};

namespace {

using Stream = PipeWireStreams::Stream;
using Remote = PipeWireStreams::Remote;

// The frame as the toolkit's 32-bit RGB image (0xffRRGGBB words), copied.
QImage copy_frame(const std::uint8_t* pixels, const spa_video_info_raw& format, int stride) {
    const int width = static_cast<int>(format.size.width);
    const int height = static_cast<int>(format.size.height);
    switch (format.format) {
        case SPA_VIDEO_FORMAT_BGRx:
        case SPA_VIDEO_FORMAT_BGRA: {
            // Blue, green, red, then a byte that the toolkit's RGB32 expects to be 0xff.
            QImage image(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(
                    pixels + static_cast<std::ptrdiff_t>(y) * stride);
                auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    // Fills the top byte and keeps the colours: 0x00102030 becomes 0xff102030.
                    out[x] = in[x] | 0xff000000u;
                }
            }
            return image;
        }
        // The QImage made here only wraps PipeWire's memory; the conversion to another format
        // allocates new pixels, so the result outlives the buffer.
        case SPA_VIDEO_FORMAT_RGBx:
            return QImage(pixels, width, height, stride, QImage::Format_RGBX8888)
                .convertToFormat(QImage::Format_RGB32);
        case SPA_VIDEO_FORMAT_RGBA:
            return QImage(pixels, width, height, stride, QImage::Format_RGBA8888)
                .convertToFormat(QImage::Format_RGB32);
        default:
            return QImage();
    }
}

void on_state_changed(void* data, pw_stream_state /*old*/, pw_stream_state state,
                      const char* error) {
    auto* stream = static_cast<Stream*>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        const std::string why = error != nullptr ? error : "no reason given";
        stream->remote->ended(
            scan::Failure("the screen cast of a monitor failed in PipeWire: " + why,
                          "трансляция монитора через PipeWire прервалась с ошибкой: " + why));
    } else if (state == PW_STREAM_STATE_UNCONNECTED && stream->connected) {
        stream->remote->ended(scan::Failure("PipeWire disconnected the screen cast of a monitor",
                                            "PipeWire отключил трансляцию монитора"));
    } else if (state != PW_STREAM_STATE_CONNECTING && state != PW_STREAM_STATE_UNCONNECTED) {
        // Reached once the stream is paused or streaming. The flag tells a stream that is not up
        // yet from one that ended: after connecting and paused, a later unconnected state is
        // reported.
        stream->connected = true;
    }
}

void on_param_changed(void* data, std::uint32_t id, const spa_pod* param) {
    auto* stream = static_cast<Stream*>(data);
    settle_video_format(stream->stream, id, param, stream->format);
}

// A buffer's pixels, readable while this lives. Buffers in shared memory files are mapped
// only while a frame is copied: each holds a whole monitor's frame, and mapped for good
// they stay resident in this process as long as the session lasts, however seldom the
// screen changes.
class MappedPlane {
  public:
    // data() stays null when the plane has neither a pointer nor a usable shared memory file, or
    // when mmap fails.
    explicit MappedPlane(const spa_data& plane) {
        if (plane.data != nullptr) {
            data_ = static_cast<const std::uint8_t*>(plane.data);
        } else if (plane.type == SPA_DATA_MemFd && plane.fd >= 0 && plane.maxsize > 0) {
            // mmap wants a page-aligned file offset, which mapoffset need not be, so the file is
            // mapped from its start and the offset added afterwards: mapoffset 100 and maxsize
            // 8000 map 8100 bytes, with the plane starting at byte 100.
            size_ = static_cast<std::size_t>(plane.mapoffset) + plane.maxsize;
            mapping_ = mmap(nullptr, size_, PROT_READ, MAP_SHARED, static_cast<int>(plane.fd), 0);
            if (mapping_ != MAP_FAILED) {
                data_ = static_cast<const std::uint8_t*>(mapping_) + plane.mapoffset;
            }
        }
    }
    ~MappedPlane() {
        if (mapping_ != MAP_FAILED) {
            munmap(mapping_, size_);
        }
    }
    MappedPlane(const MappedPlane&) = delete;
    MappedPlane& operator=(const MappedPlane&) = delete;

    const std::uint8_t* data() const { return data_; }

  private:
    void* mapping_ = MAP_FAILED;
    std::size_t size_ = 0;
    const std::uint8_t* data_ = nullptr;
};

// The newest buffer that holds pixels is copied; buffers that carry only news of the
// cursor or of damage leave the last picture standing.
void on_process(void* data) {
    auto* stream = static_cast<Stream*>(data);
    QImage latest;
    pw_buffer* newest = nullptr;
    // Drains the queue. Each buffer taken out must be queued back exactly once, or the stream runs
    // short of them. With A and B holding pixels and C empty, A goes back when B arrives, C goes
    // back at once, and B is kept for copying.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream->stream)) {
        const spa_buffer* spa = buffer->buffer;
        const auto* header = static_cast<const spa_meta_header*>(
            spa_buffer_find_meta_data(spa, SPA_META_Header, sizeof(spa_meta_header)));
        const spa_data& plane = spa->datas[0];
        const bool corrupted =
            (header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0) ||
            (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0;
        if (corrupted || plane.chunk->size == 0 || plane.maxsize == 0) {
            pw_stream_queue_buffer(stream->stream, buffer);
            continue;
        }
        // Only the newest is read: older ones go back unread.
        if (newest != nullptr) {
            pw_stream_queue_buffer(stream->stream, newest);
        }
        newest = buffer;
    }
    if (newest == nullptr) {
        return;
    }
    const spa_data& plane = newest->buffer->datas[0];
    const MappedPlane mapped(plane);
    if (mapped.data() != nullptr) {
        // Without a positive stride, rows are taken as packed at four bytes per pixel: a width of
        // 1920 gives 7680.
        const int stride = plane.chunk->stride > 0
                               ? plane.chunk->stride
                               : static_cast<int>(stream->format.size.width) * 4;
        // The modulo keeps the offset below maxsize, so the subtraction in the next check cannot
        // wrap. The divisor is not zero, because the loop has turned such planes away.
        const std::uint32_t offset = plane.chunk->offset % plane.maxsize;
        // The whole frame must fit behind the offset, or it is dropped. 1080 rows of 7680 bytes
        // need 8294400, which fits a plane of that size at offset 0 but not at offset 4096. The
        // 64-bit product does not overflow.
        if (static_cast<std::uint64_t>(stride) * stream->format.size.height <=
            plane.maxsize - offset) {
            latest = copy_frame(mapped.data() + offset, stream->format, stride);
        }
    }
    pw_stream_queue_buffer(stream->stream, newest);
    if (!latest.isNull()) {
        stream->remote->screen->set_frame(stream->index, std::move(latest));
    }
}

void on_global_remove(void* data, std::uint32_t id) {
    auto* remote = static_cast<Remote*>(data);
    for (const std::uint32_t node : remote->nodes) {
        if (node == id) {
            remote->ended(
                scan::Failure("the desktop stopped sharing a monitor: its screen cast ended",
                              "рабочий стол перестал показывать монитор: его трансляция "
                              "закончилась"));
        }
    }
}

void on_core_error(void* data, std::uint32_t id, int /*seq*/, int result, const char* message) {
    auto* remote = static_cast<Remote*>(data);
    // Errors with another id concern a single object, and a stream's own failure arrives in
    // on_state_changed. `result` is a negative errno value, hence the sign change for strerror.
    if (id == PW_ID_CORE) {
        const std::string why = message != nullptr ? message : std::strerror(-result);
        remote->ended(scan::Failure("the connection to PipeWire failed: " + why,
                                    "соединение с PipeWire прервалось: " + why));
    }
}

// The event tables have static storage because the listeners keep pointers to them; PipeWire skips
// entries left null.
const pw_stream_events stream_events = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = on_state_changed;
    events.param_changed = on_param_changed;
    events.process = on_process;
    return events;
}();

const pw_registry_events registry_events = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global_remove = on_global_remove;
    return events;
}();

const pw_core_events core_events = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = on_core_error;
    return events;
}();

}  // namespace

// Takes over `fd`, which is closed on the failures that throw here and otherwise with the
// connection. A constructor that throws runs no destructor, so each failure undoes the earlier
// steps by hand.
PipeWireStreams::PipeWireStreams(int fd, const std::vector<std::uint32_t>& nodes,
                                 std::shared_ptr<SharedScreen> screen, Ended ended)
    : remote_(std::make_unique<Remote>()) {
    remote_->screen = std::move(screen);
    remote_->ended = std::move(ended);
    remote_->nodes = nodes;
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("glimmertap-screen", nullptr);
    if (loop_ == nullptr) {
        ::close(fd);
        throw scan::Failure("cannot start PipeWire's thread",
                            "не удаётся запустить поток PipeWire");
    }
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (context_ == nullptr) {
        ::close(fd);
        pw_thread_loop_destroy(loop_);
        throw scan::Failure("cannot set up PipeWire", "не удаётся настроить PipeWire");
    }
    pw_thread_loop_lock(loop_);
    // The portal's remote shows the session's nodes only.
    remote_->core = pw_context_connect_fd(context_, fd, nullptr, 0);
    // Saved at once, since the calls made before it is read may change errno.
    const int connect_error = errno;
    if (remote_->core != nullptr) {
        pw_core_add_listener(remote_->core, &remote_->core_listener, &core_events, remote_.get());
        remote_->registry = pw_core_get_registry(remote_->core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(remote_->registry, &remote_->registry_listener, &registry_events,
                                 remote_.get());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            auto stream = std::make_unique<Stream>();
            stream->remote = remote_.get();
            stream->index = i;
            stream->node_id = nodes[i];
            stream->stream =
                pw_stream_new(remote_->core, "glimmertap-screen",
                              pw_properties_new(PW_KEY_NODE_NAME, "glimmertap-screen",
                                                PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
            pw_stream_add_listener(stream->stream, &stream->listener, &stream_events, stream.get());
            std::uint8_t buffer[1024];
            spa_pod_builder builder{};
            spa_pod_builder_init(&builder, buffer, sizeof buffer);
            const spa_pod* params[1] = {video_formats(builder)};
            // Without PW_STREAM_FLAG_RT_PROCESS, on_process runs on the loop's thread, as
            // on_param_changed does, so `format` needs no lock. Without
            // PW_STREAM_FLAG_MAP_BUFFERS, shared memory arrives unmapped, which is why MappedPlane
            // maps it.
            const int result = pw_stream_connect(stream->stream, PW_DIRECTION_INPUT, nodes[i],
                                                 PW_STREAM_FLAG_AUTOCONNECT, params, 1);
            streams_.push_back(std::move(stream));
            // A stream that cannot connect is reported but does not throw: the others are still
            // set up, and this one is already in `streams_` for the destructor.
            if (result < 0) {
                const std::string why = std::strerror(-result);
                remote_->ended(scan::Failure("cannot read the screen cast of a monitor: " + why,
                                             "не удаётся читать трансляцию монитора: " + why));
            }
        }
    }
    pw_thread_loop_unlock(loop_);
    // pw_context_connect_fd closes the descriptor itself when it fails, so it is not closed again
    // here.
    if (remote_->core == nullptr) {
        pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
        const std::string why = std::strerror(connect_error);
        throw scan::Failure("cannot connect to the screen cast's PipeWire: " + why,
                            "не удаётся подключиться к PipeWire, через который идёт трансляция "
                            "экрана: " +
                                why);
    }
    // Comes last, so that no callback on the thread finds `streams_` or the listeners incomplete.
    pw_thread_loop_start(loop_);
}

PipeWireStreams::~PipeWireStreams() {
    pw_thread_loop_stop(loop_);
    for (const auto& stream : streams_) {
        // Detached first: destroying a connected stream makes it unconnected, which
        // on_state_changed would report as an end.
        spa_hook_remove(&stream->listener);
        pw_stream_destroy(stream->stream);
    }
    // The registry goes before the connection it belongs to, the connection before its context,
    // and the context before the loop it runs on.
    spa_hook_remove(&remote_->registry_listener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(remote_->registry));
    spa_hook_remove(&remote_->core_listener);
    pw_core_disconnect(remote_->core);
    pw_context_destroy(context_);
    pw_thread_loop_destroy(loop_);
}

}  // namespace platform
