/*
 * Answers captures by clipping the one picture it was built with, whose size also serves as the
 * screen's.
 */
#pragma once

#include "platform/screen_capture.h"

namespace testing_support {

// A screen in memory: the same picture every time it is captured.
class FixtureCapture : public platform::ScreenCapture {
  public:
    explicit FixtureCapture(scan::Image image) : image_(std::move(image)) {}
    scan::Region screen_area() override {
        return scan::Region{0, 0, static_cast<int>(pixGetWidth(image_.get())),
                            static_cast<int>(pixGetHeight(image_.get()))};
    }
    scan::Image capture_area(const scan::Region& area) override {
        Box* box = boxCreate(area.x, area.y, area.width, area.height);
        // The clip is a new image cut to where area and picture overlap: smaller at an edge, null
        // when they do not meet.
        scan::Image part(pixClipRectangle(image_.get(), box, nullptr));
        boxDestroy(&box);
        return part;
    }

  private:
    scan::Image image_;
};

}  // namespace testing_support
