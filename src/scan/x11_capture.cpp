/*
 * Captures the X root window as a Leptonica image. Each capture asks for the current screen size,
 * then tries a shared memory segment that is kept between captures, and turns to a plain XGetImage
 * request once shared memory has failed. Both routes end in to_image, which copies the pixels, so
 * the result does not depend on the segment or the X image. X errors are collected by an
 * X11ErrorTrap and rethrown as exceptions, which is what drives the fallback.
 */
#include "scan/x11_capture.h"

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "scan/x11_display.h"

namespace scan {
namespace {

struct XImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using XImagePtr = std::unique_ptr<XImage, XImageDeleter>;

// Position and width of a colour channel within a pixel value, from its mask.
struct ChannelMask {
    int shift = 0;
    int bits = 0;
    // A mask of 0xF800 gives shift 11 and 5 bits. The bits of a mask are taken to be contiguous.
    explicit ChannelMask(unsigned long mask) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            bits = std::popcount(mask);
        }
    }
    std::uint32_t value(unsigned long pixel, unsigned long mask) const {
        // An empty mask would make the divisor below zero.
        if (bits == 0) {
            return 0;
        }
        const unsigned long raw = (pixel & mask) >> shift;
        // Stretches the channel to 0..255 whatever its width: with 5 bits, 31 becomes 255 and 16
        // becomes 131.
        return static_cast<std::uint32_t>(raw * 255 / ((1ul << bits) - 1));
    }
};

// Copies an X image into a Leptonica RGB image.
Image to_image(XImage* ximage) {
    Image image = make_image(ximage->width, ximage->height);
    const int wpl = pixGetWpl(image.get());
    std::uint32_t* out = pixGetData(image.get());
    // True when each pixel can be read as a native 32-bit integer with red, green and blue in the
    // expected places; the byte order test compares the image's order with this machine's.
    const bool common_layout =
        ximage->bits_per_pixel == 32 && ximage->red_mask == 0xff0000 &&
        ximage->green_mask == 0xff00 && ximage->blue_mask == 0xff &&
        (ximage->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    const ChannelMask red(ximage->red_mask), green(ximage->green_mask), blue(ximage->blue_mask);
    for (int y = 0; y < ximage->height; ++y) {
        // Rows are stepped separately on each side: wpl counts 32-bit words, bytes_per_line counts
        // bytes, and either may include padding.
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * wpl;
        if (common_layout) {
            // 0x00RRGGBB in native order becomes Leptonica's 0xRRGGBBAA.
            const auto* in = reinterpret_cast<const std::uint32_t*>(
                ximage->data + static_cast<std::ptrdiff_t>(y) * ximage->bytes_per_line);
            for (int x = 0; x < ximage->width; ++x) {
                // 0x00123456 becomes 0x123456FF; the shift also drops whatever the unused top byte
                // held.
                row[x] = (in[x] << 8) | 0xffu;
            }
            continue;
        }
        for (int x = 0; x < ximage->width; ++x) {
            // XGetPixel copes with the image's own depth and byte order, at the cost of a call per
            // pixel.
            const unsigned long pixel = XGetPixel(ximage, x, y);
            row[x] = (red.value(pixel, ximage->red_mask) << L_RED_SHIFT) |
                     (green.value(pixel, ximage->green_mask) << L_GREEN_SHIFT) |
                     (blue.value(pixel, ximage->blue_mask) << L_BLUE_SHIFT) | 0xffu;
        }
    }
    return image;
}

}  // namespace

// Owns one shared segment and the X image laid over it. The destructor also has to clean up a
// half-built object, since capture_with_shm can throw at several points, so each step checks
// whether its part was set up.
struct X11Capture::SharedImage {
    Display* display = nullptr;
    XShmSegmentInfo info{};
    XImagePtr image;
    // Set only once the server has confirmed the attach, so that a refused segment is not
    // detached.
    bool attached = false;

    ~SharedImage() {
        if (attached) {
            XShmDetach(display, &info);
            // Waits until the server has handled the detach before the memory is unmapped here.
            XSync(display, False);
        }
        if (info.shmaddr != nullptr && info.shmaddr != reinterpret_cast<char*>(-1)) {
            shmdt(info.shmaddr);
        }
        if (image) {
            // The destructor body runs before its members are destroyed, so the image has let go
            // of the segment by the time XDestroyImage is called.
            image->data = nullptr;  // the segment, not Xlib's memory
        }
    }
};

// This only tells that the server has the extension; whether it accepts a segment shows at the
// first capture.
X11Capture::X11Capture(Display* display)
    : display_(display), shm_usable_(XShmQueryExtension(display) == True) {}

X11Capture::~X11Capture() = default;

Image X11Capture::capture_screen() {
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    // Asked every time, so a change of resolution is noticed at the next capture.
    if (XGetWindowAttributes(display_, root, &attributes) == 0) {
        throw std::runtime_error("cannot read the size of the X screen");
    }
    if (shm_usable_) {
        try {
            return capture_with_shm(attributes.width, attributes.height);
        } catch (const std::exception&) {
            // A server that offers MIT-SHM may still refuse our segment (another host, or
            // another IPC namespace); from then on use the plain request.
            shared_.reset();
            shm_usable_ = false;
        }
    }
    return capture_with_xgetimage(attributes.width, attributes.height);
}

Image X11Capture::capture_with_xgetimage(int width, int height) {
    // Set before the request so that its X error, if any, can be added to the message below.
    X11ErrorTrap trap(display_);
    XImagePtr ximage(XGetImage(display_, DefaultRootWindow(display_), 0, 0,
                               static_cast<unsigned>(width), static_cast<unsigned>(height),
                               AllPlanes, ZPixmap));
    const std::string error = trap.sync();
    if (!ximage) {
        throw std::runtime_error("cannot capture the X screen" +
                                 (error.empty() ? std::string() : ": " + error));
    }
    return to_image(ximage.get());
}

Image X11Capture::capture_with_shm(int width, int height) {
    // The segment fits one screen size only; while the size stays the same, it is reused without
    // any setup.
    if (!shared_ || shared_->image->width != width || shared_->image->height != height) {
        shared_.reset();
        // Kept local until everything has succeeded: a throw on the way destroys it and leaves
        // shared_ empty.
        auto shared = std::make_unique<SharedImage>();
        shared->display = display_;
        const int screen = DefaultScreen(display_);
        // Created without pixel memory, because its bytes_per_line is needed first to size the
        // segment: 7680 bytes by 1080 rows makes 8,294,400.
        shared->image.reset(XShmCreateImage(
            display_, DefaultVisual(display_, screen),
            static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr, &shared->info,
            static_cast<unsigned>(width), static_cast<unsigned>(height)));
        if (!shared->image) {
            throw std::runtime_error("cannot create a shared memory image");
        }
        shared->info.shmid =
            shmget(IPC_PRIVATE,
                   static_cast<std::size_t>(shared->image->bytes_per_line) * shared->image->height,
                   IPC_CREAT | 0600);
        if (shared->info.shmid < 0) {
            throw std::runtime_error("cannot create a shared memory segment");
        }
        // The result is checked only after the removal mark, so a failed attach leaves no segment
        // behind either.
        shared->info.shmaddr = static_cast<char*>(shmat(shared->info.shmid, nullptr, 0));
        // Marked for removal at once, so that the segment goes with the process however it ends.
        shmctl(shared->info.shmid, IPC_RMID, nullptr);
        if (shared->info.shmaddr == reinterpret_cast<char*>(-1)) {
            throw std::runtime_error("cannot attach the shared memory segment");
        }
        shared->image->data = shared->info.shmaddr;
        shared->info.readOnly = False;
        X11ErrorTrap trap(display_);
        // This only queues a request; a refusal comes to light in the sync that follows.
        XShmAttach(display_, &shared->info);
        if (const std::string error = trap.sync(); !error.empty()) {
            throw std::runtime_error("the X server cannot attach the shared memory: " + error);
        }
        shared->attached = true;
        shared_ = std::move(shared);
    }
    X11ErrorTrap trap(display_);
    const Bool done =
        XShmGetImage(display_, DefaultRootWindow(display_), shared_->image.get(), 0, 0, AllPlanes);
    if (const std::string error = trap.sync(); done == False || !error.empty()) {
        throw std::runtime_error("cannot capture the X screen through shared memory: " + error);
    }
    // A copy, because the next capture overwrites the same segment.
    return to_image(shared_->image.get());
}

}  // namespace scan
