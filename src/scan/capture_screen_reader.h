#pragma once

#include "scan/recogniser.h"
#include "scan/scan_facilities.h"
#include "scan/screen_capture.h"

namespace scan {

// Reads the screen through a capture and an engine (see read_screen).
class CaptureScreenReader : public ScreenReader {
  public:
    CaptureScreenReader(ScreenCapture& capture, Recogniser& recogniser)
        : capture_(capture), recogniser_(recogniser) {}

    ScreenReading read_screen(const std::optional<Region>& region) override {
        return scan::read_screen(capture_, recogniser_, region);
    }

  private:
    ScreenCapture& capture_;
    Recogniser& recogniser_;
};

}  // namespace scan
