#pragma once

#include "platform/screen_capture.h"
#include "platform/windows/virtual_screen.h"

namespace platform {

// Copies the screen with GDI: every monitor of the virtual screen, one image pixel per
// physical pixel, through a device-independent bitmap of about a megabyte, band by band.
// Windows that draw themselves translucent (layered windows) are copied as they show.
class WindowsCapture : public ScreenCapture {
  public:
    scan::Region screen_area() override;
    scan::Image capture_area(const scan::Region& area) override;

  private:
    VirtualScreen screen_;  // as screen_area() last found it
};

// Copies a band of 32-bit GDI pixels (blue, green, red, unused, one after the other) into
// rows of an image, `stride` pixels apart in the source. Shared with the tests.
void copy_gdi_rows(const void* gdi_pixels, int stride, Pix* image, int first_row, int rows);

}  // namespace platform
