#pragma once

#include <memory>
#include <string>

#include "platform/screen_capture.h"

struct _XDisplay;

namespace platform {

// Captures from the X root window, which spans every monitor of the virtual desktop. Reads
// in bands of rows through a small shared memory segment (MIT-SHM) where the server offers
// it, with plain XGetImage otherwise, so that no second full-size copy of the screen is
// held next to the image.
class X11Capture : public ScreenCapture {
  public:
    // `display` must outlive the capture and be used by one thread only. Throws
    // std::runtime_error, with the reason, for a screen whose colours cannot be read.
    explicit X11Capture(_XDisplay* display);
    ~X11Capture() override;

    scan::Region screen_area() override;
    scan::Image capture_area(const scan::Region& area) override;

    // Whether captures go through shared memory.
    bool uses_shared_memory() const { return shm_usable_; }

    // Bytes of screen data fetched per request (at least one row).
    static constexpr int band_bytes = 1 << 20;

  private:
    struct SharedSegment;

    void capture_with_xgetimage(const scan::Region& area, scan::Image& image);
    void capture_with_shm(const scan::Region& area, scan::Image& image);
    // Makes or keeps a shared segment for bands `width` pixels wide; false when the server
    // refuses it.
    bool share_segment_for(int width);
    [[noreturn]] static void throw_capture_error(const std::string& what, const std::string& error,
                                                 int code);
    // Whether the screen, as it is now, still holds `area`.
    bool screen_holds(const scan::Region& area);
    int rows_per_band(int width);
    int row_bytes(int width);

    _XDisplay* display_;
    bool shm_usable_;
    std::unique_ptr<SharedSegment> shared_;  // kept between captures
};

}  // namespace platform
