#pragma once

#include <memory>
#include <vector>

#include "platform/monitor_grid.h"
#include "support/desktop_driver.h"

namespace testing_support {

class WaylandPointer;

// The private sway of with_sway: windows found through sway's IPC by process and title,
// clicks through the test's own virtual pointer, captures with grim. Screen pixels are the
// program's grid: each output's pixels, laid out by monitor_grid.h.
class SwayDesktopDriver : public DesktopDriver {
  public:
    SwayDesktopDriver();
    ~SwayDesktopDriver() override;

    std::optional<FoundWindow> find_program_window(std::optional<long> pid) override;
    bool places_windows_anew() const override { return true; }
    bool overlay_shown(const FoundWindow& control, std::optional<long> pid) override;
    void click(QPoint at) override;
    void type_over(const std::string& text) override;
    void move_window(const FoundWindow& window, QPoint to) override;
    void request_close(const FoundWindow& control, std::optional<long> pid) override;
    QImage capture(const QRect& area) override;

  private:
    std::unique_ptr<WaylandPointer> pointer_;
};

// The outputs on the grid, as sway lays them out now.
std::vector<platform::GridMonitor> sway_monitors();

// A layout rectangle (logical units) on the grid, by the output its corner is on.
QRect layout_to_grid(const std::vector<platform::GridMonitor>& monitors, const QRect& layout);

// The scene program's arguments for a scene `width` logical pixels wide and as high as the
// output `name`, at its right edge (see scene.cpp); `title` names it to sway. sway opens it
// on the focused output: the output is focused here, then place it with
// sway_place_scene.
std::vector<std::string> sway_scene_arguments(const std::string& name, int width,
                                              const std::string& title);
// Where that scene goes in the layout.
QRect sway_scene_place(const std::string& name, int width);

}  // namespace testing_support
