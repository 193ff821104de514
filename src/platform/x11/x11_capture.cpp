#include "platform/x11/x11_capture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/x11/x11_display.h"
#include "scan/failure.h"

namespace platform {
namespace {

struct XImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using XImagePtr = std::unique_ptr<XImage, XImageDeleter>;

// An image header over memory that is not Xlib's (the shared segment): the memory stays.
struct BorrowedXImageDeleter {
    void operator()(XImage* image) const {
        image->data = nullptr;
        XDestroyImage(image);
    }
};
using BorrowedXImagePtr = std::unique_ptr<XImage, BorrowedXImageDeleter>;

// Position and width of a colour channel within a pixel value, from its mask.
struct ChannelMask {
    int shift = 0;
    int bits = 0;
    explicit ChannelMask(unsigned long mask) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            bits = std::popcount(mask);
        }
    }
    std::uint32_t value(unsigned long pixel, unsigned long mask) const {
        if (bits == 0) {
            return 0;
        }
        const unsigned long raw = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>(raw * 255 / ((1ul << bits) - 1));
    }
};

// Copies the rows of an X image into a Leptonica RGB image, from row `first_row` on.
void copy_rows(XImage* ximage, Pix* image, int first_row) {
    const int wpl = pixGetWpl(image);
    std::uint32_t* out = pixGetData(image) + static_cast<std::ptrdiff_t>(first_row) * wpl;
    const bool common_layout =
        ximage->bits_per_pixel == 32 && ximage->red_mask == 0xff0000 &&
        ximage->green_mask == 0xff00 && ximage->blue_mask == 0xff &&
        (ximage->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    const ChannelMask red(ximage->red_mask), green(ximage->green_mask), blue(ximage->blue_mask);
    for (int y = 0; y < ximage->height; ++y) {
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * wpl;
        if (common_layout) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(
                ximage->data + static_cast<std::ptrdiff_t>(y) * ximage->bytes_per_line);
            for (int x = 0; x < ximage->width; ++x) {
                row[x] = scan::pixel_from_rgb24(in[x]);
            }
            continue;
        }
        for (int x = 0; x < ximage->width; ++x) {
            const unsigned long pixel = XGetPixel(ximage, x, y);
            row[x] = scan::rgb_pixel(red.value(pixel, ximage->red_mask),
                                     green.value(pixel, ximage->green_mask),
                                     blue.value(pixel, ximage->blue_mask));
        }
    }
}

}  // namespace

struct X11Capture::SharedSegment {
    Display* display = nullptr;
    XShmSegmentInfo info{};
    std::size_t size = 0;
    bool attached = false;

    ~SharedSegment() {
        if (attached) {
            XShmDetach(display, &info);
            XSync(display, False);
        }
        if (info.shmaddr != nullptr && info.shmaddr != reinterpret_cast<char*>(-1)) {
            shmdt(info.shmaddr);
        }
    }
};

X11Capture::X11Capture(Display* display)
    : display_(display), shm_usable_(XShmQueryExtension(display) == True) {
    // Colours are read from the pixel values through the visual's channel masks; a screen
    // that maps pixel values through a colour map (8-bit PseudoColor, for one) has none.
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    const int depth = DefaultDepth(display_, DefaultScreen(display_));
    if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || depth < 15) {
        throw scan::Failure("the X screen has " + std::to_string(depth) +
                                "-bit colour through a colour map, which this program cannot "
                                "read; run the X server at 24 bits (or at least 16)",
                            "у экрана X " + std::to_string(depth) +
                                "-битный цвет через палитру, которого программа не читает; "
                                "запустите X-сервер с цветом 24 бита (или хотя бы 16)");
    }
}

X11Capture::~X11Capture() = default;

scan::Region X11Capture::screen_area() {
    X11ErrorTrap trap(display_);
    XWindowAttributes attributes{};
    const Status got = XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes);
    if (const std::string error = trap.sync(); got == 0 || !error.empty()) {
        throw scan::Failure(
            "cannot read the size of the X screen" + (error.empty() ? std::string() : ": " + error),
            "не удалось узнать размер экрана X");
    }
    return scan::Region{0, 0, attributes.width, attributes.height};
}

bool X11Capture::screen_holds(const scan::Region& area) {
    try {
        const scan::Region screen = screen_area();
        return area.x >= 0 && area.y >= 0 && area.x + area.width <= screen.width &&
               area.y + area.height <= screen.height;
    } catch (const std::exception&) {
        return true;  // the failure was not the screen's size
    }
}

scan::Image X11Capture::capture_area(const scan::Region& area) {
    scan::Image image = scan::make_image_for_overwrite(area.width, area.height);
    // A server that offers MIT-SHM may still refuse our segment (another host, or another
    // IPC namespace); from then on the plain request serves.
    if (shm_usable_ && !share_segment_for(area.width)) {
        shm_usable_ = false;
    }
    try {
        if (shm_usable_) {
            capture_with_shm(area, image);
        } else {
            capture_with_xgetimage(area, image);
        }
    } catch (const ScreenChanged&) {
        throw;
    } catch (const std::exception& error) {
        // The screen shrank (a monitor went, a resolution changed) between reading its size
        // and reading its pixels: the caller reads the new size and captures again.
        if (!screen_holds(area)) {
            throw ScreenChanged(std::string("the screen changed its size while it was read: ") +
                                error.what());
        }
        throw;
    }
    return image;
}

int X11Capture::rows_per_band(int width) {
    return std::max(1, band_bytes / row_bytes(width));
}

int X11Capture::row_bytes(int width) {
    const int screen = DefaultScreen(display_);
    // A header only, to learn how the server's pixels are laid out in a row.
    const BorrowedXImagePtr row(XCreateImage(display_, DefaultVisual(display_, screen),
                                             static_cast<unsigned>(DefaultDepth(display_, screen)),
                                             ZPixmap, 0, nullptr, static_cast<unsigned>(width), 1,
                                             32, 0));
    if (!row) {
        throw scan::Failure("cannot describe an X image of the screen",
                            "не удалось описать снимок экрана X");
    }
    return std::max(1, row->bytes_per_line);
}

void X11Capture::capture_with_xgetimage(const scan::Region& area, scan::Image& image) {
    const int band = rows_per_band(area.width);
    for (int y = 0; y < area.height; y += band) {
        const int rows = std::min(band, area.height - y);
        X11ErrorTrap trap(display_);
        const XImagePtr ximage(XGetImage(display_, DefaultRootWindow(display_), area.x, area.y + y,
                                         static_cast<unsigned>(area.width),
                                         static_cast<unsigned>(rows), AllPlanes, ZPixmap));
        const std::string error = trap.sync();
        if (!ximage) {
            throw_capture_error("cannot capture the X screen", error, trap.error_code());
        }
        copy_rows(ximage.get(), image.get(), y);
    }
}

bool X11Capture::share_segment_for(int width) {
    const int band = rows_per_band(width);
    const std::size_t needed =
        static_cast<std::size_t>(row_bytes(width)) * static_cast<std::size_t>(band);
    if (shared_ && shared_->size >= needed) {
        return true;
    }
    shared_.reset();
    auto shared = std::make_unique<SharedSegment>();
    shared->display = display_;
    shared->size = std::max<std::size_t>(needed, band_bytes);
    shared->info.shmid = shmget(IPC_PRIVATE, shared->size, IPC_CREAT | 0600);
    if (shared->info.shmid < 0) {
        return false;
    }
    shared->info.shmaddr = static_cast<char*>(shmat(shared->info.shmid, nullptr, 0));
    // Marked for removal at once, so that the segment goes with the process however it ends.
    shmctl(shared->info.shmid, IPC_RMID, nullptr);
    if (shared->info.shmaddr == reinterpret_cast<char*>(-1)) {
        return false;
    }
    shared->info.readOnly = False;
    X11ErrorTrap trap(display_);
    XShmAttach(display_, &shared->info);
    if (!trap.sync().empty()) {
        return false;
    }
    shared->attached = true;
    shared_ = std::move(shared);
    return true;
}

void X11Capture::capture_with_shm(const scan::Region& area, scan::Image& image) {
    const int screen = DefaultScreen(display_);
    const int band = std::min(rows_per_band(area.width), area.height);
    for (int y = 0; y < area.height; y += band) {
        // A header over the segment for this band; the last band is usually shorter.
        const BorrowedXImagePtr ximage(XShmCreateImage(
            display_, DefaultVisual(display_, screen),
            static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, shared_->info.shmaddr,
            &shared_->info, static_cast<unsigned>(area.width),
            static_cast<unsigned>(std::min(band, area.height - y))));
        if (!ximage) {
            throw scan::Failure("cannot create a shared memory image",
                                "не удалось создать снимок в общей памяти");
        }
        X11ErrorTrap trap(display_);
        const Bool done = XShmGetImage(display_, DefaultRootWindow(display_), ximage.get(), area.x,
                                       area.y + y, AllPlanes);
        if (const std::string error = trap.sync(); done == False || !error.empty()) {
            throw_capture_error("cannot capture the X screen through shared memory", error,
                                trap.error_code());
        }
        copy_rows(ximage.get(), image.get(), y);
    }
}

void X11Capture::throw_capture_error(const std::string& what, const std::string& error, int code) {
    const std::string reason = what + (error.empty() ? std::string() : ": " + error);
    // The server answers BadMatch when the rectangle does not lie on the root window, which
    // is the screen's size at the moment of the request: it changed since it was read, even
    // if it has changed back by now.
    if (code == BadMatch) {
        throw ScreenChanged("the screen changed its size while it was read: " + reason);
    }
    throw scan::Failure(reason, "не удалось снять экран X");
}

}  // namespace platform
