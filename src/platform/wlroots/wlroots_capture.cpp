/*
 * Reads a rectangle of the screen by having the compositor copy each output it touches into shared
 * memory and assembling the pieces in one image. capture_area refreshes the outputs, places them
 * on the pixel grid and calls capture_monitor for one after another; they must take turns because
 * all copies land at the start of the same memory. Within a copy the protocol sets the order: the
 * compositor describes a buffer, the program offers one of that layout, and the pixels may be read
 * once the ready event has come. Frame collects these events while the connection dispatches.
 */
#include "platform/wlroots/wlroots_capture.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/wlroots/frame_pixels.h"
#include "platform/wlroots/wayland_connection.h"
#include "scan/failure.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace platform {
namespace {

// How long one output's copy may take: a frame of a slow output on a loaded machine.
constexpr auto copy_time = std::chrono::seconds(5);

// One copy of one output, as the compositor describes and then fills it.
struct Frame {
    zwlr_screencopy_frame_v1* frame = nullptr;
    // Set by the offer of a shared memory buffer; offers of other kinds leave it false.
    bool has_buffer = false;
    bool buffer_done = false;  // version 3: every buffer type offered
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::uint32_t flags = 0;
    bool ready = false;
    bool failed = false;

    // The frame lives on capture_monitor's stack and is its listener's data. Destroying the proxy
    // here covers the throwing exits too, so no later event can write to a frame that is gone.
    ~Frame() {
        if (frame != nullptr) {
            zwlr_screencopy_frame_v1_destroy(frame);
        }
    }

    static void buffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format,
                       std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
        auto* self = static_cast<Frame*>(data);
        self->has_buffer = true;
        self->format = format;
        self->width = static_cast<int>(width);
        self->height = static_cast<int>(height);
        self->stride = static_cast<int>(stride);
    }
    static void frame_flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
        static_cast<Frame*>(data)->flags = flags;
    }
    static void frame_ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                            std::uint32_t) {
        static_cast<Frame*>(data)->ready = true;
    }
    static void frame_failed(void* data, zwlr_screencopy_frame_v1*) {
        static_cast<Frame*>(data)->failed = true;
    }
    // The copy request used here does not ask for damage, but the entry must be filled: libwayland
    // aborts on an event with a null handler.
    static void damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                       std::uint32_t, std::uint32_t) {}
    // Copies go through shared memory, so this offer is ignored. If it is the only one, has_buffer
    // is still false when buffer_done arrives, and capture_monitor throws.
    static void linux_dmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                             std::uint32_t) {}
    static void frame_buffer_done(void* data, zwlr_screencopy_frame_v1*) {
        static_cast<Frame*>(data)->buffer_done = true;
    }
    static constexpr zwlr_screencopy_frame_v1_listener listener{
        buffer, frame_flags, frame_ready, frame_failed, damage, linux_dmabuf, frame_buffer_done};
};

struct BufferDeleter {
    void operator()(wl_buffer* buffer) const { wl_buffer_destroy(buffer); }
};

}  // namespace

// The shared memory the compositor copies into: one file, as large as the largest frame.
class WlrootsCapture::SharedMemory {
  public:
    // An anonymous file: it has no path, and its memory goes once the last descriptor and mapping
    // are gone. The descriptor is what the compositor receives to map the same pages; MFD_CLOEXEC
    // keeps it out of programs started from this one.
    SharedMemory() : fd_(memfd_create("glimmertap-screen", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            throw scan::Failure(
                std::string("cannot make shared memory for the screen: ") + std::strerror(errno),
                "не удалось создать общую память для снимка экрана");
        }
    }
    ~SharedMemory() {
        if (data_ != nullptr) {
            munmap(data_, size_);
        }
        ::close(fd_);
    }
    // A copy would unmap the same memory and close the same descriptor a second time.
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // At least `size`.
    void reserve(std::size_t size) {
        // Memory that is already large enough is reused as it is, so repeated captures of the same
        // outputs need no new mapping.
        if (size > size_) {
            resize(size);
        }
    }
    // About `size` at most: after the outputs changed to smaller modes, the pages of the
    // larger frames go back to the system instead of staying in the file. A frame's rows may
    // be padded: a quarter more is kept.
    void shrink(std::size_t size) {
        // For a largest frame of 1920x1080, 8294400 bytes, anything up to 10368000 is kept; the
        // 33177600 bytes left from a 3840x2160 output are cut down.
        if (size_ > size + size / 4) {
            resize(size);
        }
    }

    int fd() const { return fd_; }
    // Null before the first reserve(). The address can change with reserve() and shrink(), so it
    // is fetched anew after them.
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(data_); }

  private:
    // Old contents are of no use, since each copy writes its frame anew. `size` must not be zero,
    // because mmap refuses an empty mapping.
    void resize(std::size_t size) {
        if (data_ != nullptr) {
            munmap(data_, size_);
            // Cleared before the steps that can throw: if one does, the destructor does not unmap
            // twice and the next reserve() starts over from nothing.
            data_ = nullptr;
            size_ = 0;
        }
        if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
            throw scan::Failure(std::string("cannot size the shared memory for the screen: ") +
                                    std::strerror(errno),
                                "не удалось задать размер общей памяти для снимка экрана");
        }
        // The mapping has to be shared for the compositor's writes through its own mapping to show
        // up here.
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (data == MAP_FAILED) {
            throw scan::Failure(
                std::string("cannot map the shared memory for the screen: ") + std::strerror(errno),
                "не удалось отобразить общую память для снимка экрана");
        }
        data_ = data;
        size_ = size;
    }

    int fd_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Both globals stay bound until the connection closes, so this one check lets capture_monitor use
// them without testing again.
WlrootsCapture::WlrootsCapture(WaylandConnection& connection) : connection_(connection) {
    if (connection_.screencopy() == nullptr) {
        throw scan::Failure(
            "the Wayland compositor does not let programs copy the screen (it offers no "
            "zwlr_screencopy_manager_v1)",
            "композитор Wayland не даёт программам снимать экран (нет "
            "zwlr_screencopy_manager_v1)");
    }
    if (connection_.shm() == nullptr) {
        throw scan::Failure("the Wayland compositor offers no shared memory (wl_shm)",
                            "композитор Wayland не предоставляет общую память (wl_shm)");
    }
    memory_ = std::make_unique<SharedMemory>();
}

// Defined here because unique_ptr needs the complete SharedMemory to delete it, and the header
// only declares that class.
WlrootsCapture::~WlrootsCapture() = default;

// Every public query goes through here and so costs a round trip, with the failures that may
// bring. The result is a snapshot: later events do not alter it. An empty layout throws, so
// callers can count on at least one output.
std::vector<GridMonitor> WlrootsCapture::monitors() {
    connection_.round_trip();  // outputs that came or went since
    std::vector<GridMonitor> placed = place_on_grid(connection_.monitors());
    if (placed.empty()) {
        throw scan::Failure("the Wayland compositor shows no outputs",
                            "композитор Wayland не показывает ни одного монитора");
    }
    return placed;
}

scan::Region WlrootsCapture::screen_area() {
    return grid_bounds(monitors());
}

// With no outputs at all this throws through monitors(); the 1.0 is for a point that lies between
// or beyond the existing ones.
double WlrootsCapture::density_at(scan::ScreenPoint point) {
    const std::vector<GridMonitor> placed = monitors();
    const std::optional<LayoutPoint> at = to_layout(placed, point);
    return at ? at->monitor->density() : 1.0;
}

scan::Image WlrootsCapture::capture_area(const scan::Region& area) {
    const std::vector<GridMonitor> placed = monitors();
    // Opaque black where no output is, like the pixels of a black screen: the recognition
    // engine reads the pixel's fourth byte too, and a different one there lets it find no
    // text at all.
    scan::Image image = scan::make_image_for_overwrite(area.width, area.height);
    pixSetAllArbitrary(image.get(), scan::rgb_pixel(0, 0, 0));
    std::size_t largest = 0;  // the largest frame the outputs give now
    // All outputs count, not just those the area touches; otherwise reading a small output would
    // drop memory that the next capture of a larger one needs again. Starting the product with a
    // size_t keeps it from overflowing int.
    for (const GridMonitor& monitor : placed) {
        largest = std::max(
            largest, std::size_t{4} * monitor.layout.pixel_width * monitor.layout.pixel_height);
    }
    memory_->shrink(largest);
    for (const GridMonitor& monitor : placed) {
        capture_monitor(monitor, area, image.get());
    }
    return image;
}

void WlrootsCapture::capture_monitor(const GridMonitor& monitor, const scan::Region& area,
                                     Pix* image) {
    const scan::Region& shown = monitor.area;
    // The overlap of the area and the output in grid pixels, with right and bottom exclusive. An
    // area from 1800 to 2200 and an output from 1920 to 3840 share 1920 to 2200. Rectangles that
    // merely touch give left == right and are skipped.
    const int left = std::max(area.x, shown.x);
    const int top = std::max(area.y, shown.y);
    const int right = std::min(area.x + area.width, shown.x + shown.width);
    const int bottom = std::min(area.y + area.height, shown.y + shown.height);
    if (left >= right || top >= bottom) {
        return;
    }
    const std::string& name = monitor.layout.name;
    // Looked up anew because the copies of earlier outputs dispatch events, and this one may have
    // been removed meanwhile. The pointer is used up before the next dispatch, which could destroy
    // it.
    wl_output* output = connection_.output(name);
    if (output == nullptr) {
        throw scan::Failure("the output " + name + " went away while the screen was read",
                            "монитор " + name + " отключился, пока читался экран");
    }

    Frame frame;
    // Where the copy's first pixel lies on the grid.
    int origin_x = shown.x;
    int origin_y = shown.y;
    if (left == shown.x && top == shown.y && right == shown.x + shown.width &&
        bottom == shown.y + shown.height) {
        // The 0 leaves the mouse pointer out of the picture.
        frame.frame =
            zwlr_screencopy_manager_v1_capture_output(connection_.screencopy(), 0, output);
    } else {
        // Part of the output: the compositor takes the region in the output's logical units
        // and copies it in the output's pixels. Widened to whole units, it holds the part.
        const double density = monitor.density();
        // Rounding down at the start and up at the end makes the region cover the whole part. At
        // density 1.5, grid pixels 100 to 200 of the output become units 66 to 134.
        const int region_left = static_cast<int>(std::floor((left - shown.x) / density));
        const int region_top = static_cast<int>(std::floor((top - shown.y) / density));
        // Rounding up may pass the output's edge by a unit, so the end is held to its logical
        // size.
        const int region_right = std::min(monitor.layout.logical_width,
                                          static_cast<int>(std::ceil((right - shown.x) / density)));
        const int region_bottom =
            std::min(monitor.layout.logical_height,
                     static_cast<int>(std::ceil((bottom - shown.y) / density)));
        frame.frame = zwlr_screencopy_manager_v1_capture_output_region(
            connection_.screencopy(), 0, output, region_left, region_top,
            region_right - region_left, region_bottom - region_top);
        // The widened region starts before the part wanted, so its start is turned back into grid
        // pixels: unit 66 at density 1.5 is pixel 99, one before the 100 asked for.
        // copy_frame_pixels cuts off the surplus.
        origin_x = shown.x + static_cast<int>(std::lround(region_left * density));
        origin_y = shown.y + static_cast<int>(std::lround(region_top * density));
    }
    // Attached before anything is dispatched, so the frame's first events find their handlers.
    zwlr_screencopy_frame_v1_add_listener(frame.frame, &Frame::listener, &frame);

    const std::string what = "copying the output " + name;
    // From version 3 on, several kinds of buffer may be offered and buffer_done closes the list.
    // Older versions do not send that event, so waiting for it would run into the timeout; there
    // the buffer event itself is enough.
    const bool lists_buffers =
        connection_.screencopy_version() >= ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION;
    connection_.dispatch_until(
        [&] { return frame.failed || (lists_buffers ? frame.buffer_done : frame.has_buffer); },
        copy_time, what);
    if (frame.failed || !frame.has_buffer) {
        throw scan::Failure("the Wayland compositor could not copy the output " + name +
                                (frame.failed ? " (it may have gone)"
                                              : ": it offers no shared memory buffer for it"),
                            "композитор Wayland не смог снять монитор " + name);
    }
    // Every pixel takes four bytes, so a row needs at least 4 * width: 5464 bytes at a width of
    // 1366. A longer stride is padding and is accepted; a shorter one would make rows overlap.
    if (!reads_frame_format(frame.format) || frame.stride < 4 * frame.width || frame.width <= 0 ||
        frame.height <= 0) {
        throw scan::Failure("the Wayland compositor copies the output " + name +
                                " in a pixel layout this program does not read (wl_shm format " +
                                std::to_string(frame.format) + ", " + std::to_string(frame.width) +
                                "x" + std::to_string(frame.height) + ", stride " +
                                std::to_string(frame.stride) + ")",
                            "композитор Wayland отдаёт снимок монитора " + name +
                                " в формате пикселей, который программа не читает");
    }
    const std::size_t size = static_cast<std::size_t>(frame.stride) * frame.height;
    // Must come before the pool is made: the pool promises the compositor `size` bytes of the
    // file, and the file has to be that long.
    memory_->reserve(size);
    wl_shm_pool* pool =
        wl_shm_create_pool(connection_.shm(), memory_->fd(), static_cast<std::int32_t>(size));
    // Size, stride and format repeat what the compositor announced, since it refuses a buffer that
    // differs.
    const std::unique_ptr<wl_buffer, BufferDeleter> buffer(
        wl_shm_pool_create_buffer(pool, 0, frame.width, frame.height, frame.stride, frame.format));
    // The pool may go at once: the compositor keeps its memory for as long as a buffer made from
    // it exists.
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(frame.frame, buffer.get());
    // The copy request only starts the work; until ready arrives the memory may hold an earlier
    // frame or part of this one. The buffer stays alive through this wait.
    connection_.dispatch_until([&] { return frame.ready || frame.failed; }, copy_time, what);
    if (frame.failed) {
        throw scan::Failure(
            "the Wayland compositor could not copy the output " + name + " (it may have gone)",
            "композитор Wayland не смог снять монитор " + name);
    }
    // The pixels are taken out now because the next output's copy overwrites them. The offsets are
    // relative to the area: an output at 1920 in an area that starts at 1800 goes to x = 120, and
    // a copy that starts at 99 for an area at 100 goes to -1, losing its first column.
    copy_frame_pixels(
        FramePixels{memory_->data(), frame.format, frame.width, frame.height, frame.stride,
                    (frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0},
        image, origin_x - area.x, origin_y - area.y);
}

}  // namespace platform
