#pragma once

#include <memory>

#include "scan/screen_capture.h"

struct _XDisplay;

namespace scan {

// Captures the X root window: every monitor of the virtual desktop. Uses a shared memory
// segment (MIT-SHM) where the server offers it, plain XGetImage otherwise.
class X11Capture : public ScreenCapture {
  public:
    // `display` must outlive the capture and be used by one thread only.
    explicit X11Capture(_XDisplay* display);
    ~X11Capture() override;

    Image capture_screen() override;

    // Whether captures go through shared memory.
    bool uses_shared_memory() const { return shm_usable_; }

  private:
    struct SharedImage;

    Image capture_with_xgetimage(int width, int height);
    Image capture_with_shm(int width, int height);

    _XDisplay* display_;
    bool shm_usable_;
    std::unique_ptr<SharedImage> shared_;  // kept between captures while the size holds
};

}  // namespace scan
