#pragma once

#include <cstddef>

#include "platform/monitor_grid.h"
#include "platform/screen_capture.h"

namespace platform {

class WaylandConnection;

// Captures through the compositor's screen copy (zwlr_screencopy_manager_v1) into shared
// memory, one output after another: outputs copied at the same moment can show a second
// output as it was a frame or two before. Each output keeps its own pixels on the grid
// (see monitor_grid.h); grid pixels that no output shows stay black.
class WlrootsCapture : public ScreenCapture {
  public:
    // `connection` must outlive the capture. Throws std::runtime_error when the compositor
    // offers no screen copy or no shared memory.
    explicit WlrootsCapture(WaylandConnection& connection);
    ~WlrootsCapture() override;
    WlrootsCapture(const WlrootsCapture&) = delete;
    WlrootsCapture& operator=(const WlrootsCapture&) = delete;

    scan::Region screen_area() override;
    scan::Image capture_area(const scan::Region& area) override;
    // Screen pixels per logical unit on the output that shows `point` (1 where none does).
    double density_at(scan::ScreenPoint point);

  private:
    class SharedMemory;

    std::vector<GridMonitor> monitors();
    // Copies the part of `area` that `monitor` shows into `image`, which holds `area`.
    void capture_monitor(const GridMonitor& monitor, const scan::Region& area, Pix* image);

    WaylandConnection& connection_;
    std::unique_ptr<SharedMemory> memory_;  // kept between captures
};

}  // namespace platform
