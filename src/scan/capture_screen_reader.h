#pragma once

#include "platform/screen_capture.h"
#include "scan/read_screen.h"
#include "scan/recogniser.h"
#include "scan/screen_reader.h"

namespace scan {

// Reads the screen through a capture and an engine (see read_screen).
class CaptureScreenReader : public ScreenReader {
  public:
    CaptureScreenReader(platform::ScreenCapture& capture, Recogniser& recogniser)
        : capture_(capture), recogniser_(recogniser) {}

    ScreenReading read_screen(const std::optional<Region>& region) override {
        return scan::read_screen(capture_, recogniser_, region);
    }

  private:
    platform::ScreenCapture& capture_;
    Recogniser& recogniser_;
};

}  // namespace scan
