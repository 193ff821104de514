/*
 * Pulls video frames from PipeWire nodes and keeps the newest one with pixels for each stream. The
 * callbacks run on the thread loop that the constructor starts: a registry listener keeps the set
 * of node ids, and a listener per stream keeps its state, its negotiated format and its frames.
 * Callers on another thread read through latest(), state() and has_node(), which take the mutexes
 * the callbacks take and return copies. add_stream() works on PipeWire objects under the loop's
 * lock, and the destructor stops the loop before it takes anything down.
 */
#include "pipewire_capture.h"

#include "platform/portal/pipewire_video.h"

#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <unistd.h>
#include <cstring>

// Lives on the heap because PipeWire keeps the addresses of the listener and of the struct itself:
// when streams_ grows, only the owning pointers move. The mutex guards format, latest and state
// between the loop thread and the readers.
struct PipeWireCapture::Stream {
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_video_info_raw format{};
    mutable std::mutex mutex;
    CapturedFrame latest;
    QString state = QStringLiteral("unconnected");
};

namespace {

// Picks the QImage format with the same bytes in memory, so pixels need no conversion. A format
// not listed gives Format_Invalid, from which QImage makes a null image.
QImage::Format image_format(quint32 format) {
    // Byte order in memory: BGRx is 0xXXRRGGBB read as a little-endian word.
    switch (format) {
        case SPA_VIDEO_FORMAT_BGRx:
            return QImage::Format_RGB32;
        case SPA_VIDEO_FORMAT_BGRA:
            return QImage::Format_ARGB32;
        case SPA_VIDEO_FORMAT_RGBx:
            return QImage::Format_RGBX8888;
        case SPA_VIDEO_FORMAT_RGBA:
            return QImage::Format_RGBA8888;
        default:
            return QImage::Format_Invalid;
    }
}

// Replaces the state text rather than adding to it, so an old error goes with the next change. An
// error reads as "error: " and PipeWire's text; a healthy stream is just "streaming".
void on_state_changed(void* data, pw_stream_state /*old*/, pw_stream_state state,
                      const char* error) {
    auto* stream = static_cast<PipeWireCapture::Stream*>(data);
    const std::lock_guard lock(stream->mutex);
    stream->state = QString::fromUtf8(pw_stream_state_as_string(state));
    if (error != nullptr) {
        stream->state += QStringLiteral(": ") + QString::fromUtf8(error);
    }
}

void on_param_changed(void* data, uint32_t id, const spa_pod* param) {
    auto* stream = static_cast<PipeWireCapture::Stream*>(data);
    // Filled as a local first: a parameter change that settles no format leaves the stream's
    // earlier one in place.
    spa_video_info_raw format{};
    if (platform::settle_video_format(stream->stream, id, param, format)) {
        const std::lock_guard lock(stream->mutex);
        stream->format = format;
    }
}

void on_process(void* data) {
    auto* stream = static_cast<PipeWireCapture::Stream*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream->stream);
    if (buffer == nullptr) {
        return;
    }
    const spa_buffer* spa = buffer->buffer;
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(spa, SPA_META_Header, sizeof(spa_meta_header)));
    const spa_data& plane = spa->datas[0];
    // The producer can mark a bad frame in the header metadata or in the chunk, and the header is
    // optional, hence the null check.
    const bool corrupted =
        (header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) ||
        (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0;
    // A buffer without pixels carries only cursor or damage news: the last frame stands.
    if (!corrupted && plane.data != nullptr && plane.chunk->size > 0) {
        const std::lock_guard lock(stream->mutex);
        const QImage::Format format = image_format(stream->format.format);
        const auto* pixels = static_cast<const uchar*>(plane.data) + plane.chunk->offset;
        // The view borrows the mapped memory. The stride is passed because rows may be padded: 100
        // pixels of 4 bytes fill 400 bytes, but with a stride of 448 the second row starts at byte
        // 448.
        const QImage view(pixels, static_cast<int>(stream->format.size.width),
                          static_cast<int>(stream->format.size.height), plane.chunk->stride,
                          format);
        // The copy must be made before the buffer is queued again, since the producer may then
        // overwrite the memory under the view.
        stream->latest.image = view.copy();
        stream->latest.format = stream->format.format;
        stream->latest.stride = plane.chunk->stride;
        stream->latest.data_type = plane.type;
        ++stream->latest.frames;
    }
    // Corrupted and empty buffers are handed back too; a buffer kept here would be lost to the
    // stream, which would in time run out of them.
    pw_stream_queue_buffer(stream->stream, buffer);
}

void on_global(void* data, uint32_t id, uint32_t /*permissions*/, const char* type,
               uint32_t /*version*/, const spa_dict* /*props*/) {
    auto* nodes = static_cast<PipeWireCapture::Nodes*>(data);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        const std::lock_guard lock(nodes->mutex);
        nodes->ids.insert(id);
    }
}

void on_global_remove(void* data, uint32_t id) {
    auto* nodes = static_cast<PipeWireCapture::Nodes*>(data);
    // The removal event does not say what kind of object went, so ids of other objects arrive here
    // as well; removing one that is not in the set does nothing.
    const std::lock_guard lock(nodes->mutex);
    nodes->ids.remove(id);
}

const pw_registry_events registry_events = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = on_global;
    events.global_remove = on_global_remove;
    return events;
}();

// Callbacks left null are skipped by PipeWire, so only the three events set here are handled.
const pw_stream_events stream_events = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = on_state_changed;
    events.param_changed = on_param_changed;
    events.process = on_process;
    return events;
}();

}  // namespace

PipeWireCapture::PipeWireCapture(int fd) {
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("capture", nullptr);
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    pw_thread_loop_lock(loop_);
    // The portal's remote shows only the session's nodes.
    core_ = pw_context_connect_fd(context_, fd, nullptr, 0);
    if (core_ == nullptr) {
        error_ = QStringLiteral("cannot connect to the PipeWire remote: ") +
                 QString::fromUtf8(std::strerror(errno));
    } else {
        registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(registry_, &registry_listener_, &registry_events, &nodes_);
    }
    pw_thread_loop_unlock(loop_);
    // Started last, so no registry event is dispatched before the listener is in place. It also
    // runs after a failed connection, which leaves core_ and registry_ null for the destructor to
    // check.
    pw_thread_loop_start(loop_);
}

PipeWireCapture::~PipeWireCapture() {
    // Stopping waits for the loop thread to end, so the rest needs no lock. Streams and registry
    // go before the core they belong to, then the context, then the loop it runs on.
    pw_thread_loop_stop(loop_);
    for (auto& stream : streams_) {
        spa_hook_remove(&stream->listener);
        pw_stream_destroy(stream->stream);
    }
    if (registry_ != nullptr) {
        spa_hook_remove(&registry_listener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
    if (core_ != nullptr) {
        pw_core_disconnect(core_);
    }
    pw_context_destroy(context_);
    pw_thread_loop_destroy(loop_);
}

void PipeWireCapture::add_stream(quint32 node_id) {
    // Without a connection no entry is added, so latest() and state() have no index for this node.
    if (core_ == nullptr) {
        return;
    }
    auto stream = std::make_unique<Stream>();
    pw_thread_loop_lock(loop_);
    stream->stream =
        pw_stream_new(core_, "glimmertap-capture",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(stream->stream, &stream->listener, &stream_events, stream.get());

    // The format offer is built in this stack buffer, which has to stay alive until
    // pw_stream_connect() has returned.
    uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    const spa_pod* params[1] = {platform::video_formats(builder)};
    // MAP_BUFFERS gives on_process() readable memory where the buffer can be mapped. Without the
    // RT_PROCESS flag, that callback runs on the loop thread and not on the realtime one, so it
    // may lock and copy whole images.
    const int result = pw_stream_connect(
        stream->stream, PW_DIRECTION_INPUT, node_id,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
    if (result < 0) {
        stream->state =
            QStringLiteral("error: cannot connect: ") + QString::fromUtf8(std::strerror(-result));
    }
    pw_thread_loop_unlock(loop_);
    // streams_ has no lock of its own: the callbacks hold the Stream pointer and never look at the
    // list, but add_stream(), latest() and state() must not run at the same time.
    streams_.push_back(std::move(stream));
}

CapturedFrame PipeWireCapture::latest(int index) const {
    // at() throws for an index that was never added; a negative one turns into a huge size_t and
    // throws too.
    const Stream& stream = *streams_.at(static_cast<size_t>(index));
    const std::lock_guard lock(stream.mutex);
    return stream.latest;
}

QString PipeWireCapture::state(int index) const {
    const Stream& stream = *streams_.at(static_cast<size_t>(index));
    const std::lock_guard lock(stream.mutex);
    return stream.state;
}

bool PipeWireCapture::has_node(quint32 node_id) const {
    const std::lock_guard lock(nodes_.mutex);
    // An id shows up once the loop thread has handled its registry event, so false just after
    // construction may mean "not yet".
    return nodes_.ids.contains(node_id);
}
