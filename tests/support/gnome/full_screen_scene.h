#pragma once

// The scene window of the desktop tests (tests/support/scene.cpp) on headless mutter: full
// screen on one monitor, since a Wayland window cannot know where it is otherwise; its
// places, given within the window, put on the test seat's grid.

#include <QSize>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/monitor_grid.h"
#include "support/child_process.h"
#include "support/scene_process.h"

class TestSeat;

class FullScreenScene {
  public:
    // The scene with `arguments` on the toolkit's screen `screen`, on a white background.
    // Fails the test when it does not come up or cannot be placed on `seat`'s grid.
    FullScreenScene(const TestSeat& seat, int screen, const std::vector<std::string>& arguments);

    const platform::GridMonitor& monitor() const { return monitor_; }
    // The ink boxes of the texts, on the grid, by text.
    std::multimap<std::string, testing_support::Box> words() const;
    // The ink box of a text (the first of that text).
    testing_support::Box word(const std::string& text) const;
    // The presses received so far, on the grid (waits up to `timeout` for at least `count`).
    std::vector<scan::ScreenPoint> presses(std::size_t count = 0,
                                           std::chrono::milliseconds timeout = {});

    testing_support::ChildProcess& process() { return *process_; }

  private:
    // Reads what the scene has written so far, waiting up to `timeout` for a line.
    bool read(std::chrono::milliseconds timeout);
    // A place within the window on the grid: the window covers the monitor, whatever units
    // the toolkit counts it in (GNOME's default layout gives a screen at scale 2 its size in
    // pixels, but the window its size in units of two pixels).
    scan::ScreenPoint on_grid(double x, double y) const;

    std::unique_ptr<testing_support::ChildProcess> process_;
    platform::GridMonitor monitor_;
    std::multimap<std::string, testing_support::Box> local_words_;  // in the window
    QSize window_;
    std::vector<scan::ScreenPoint> presses_;
};
