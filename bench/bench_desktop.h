#pragma once

#include <QPoint>
#include <chrono>
#include <memory>
#include <string>

#include "scan/region.h"
#include "support/child_process.h"
#include "support/scene_process.h"

namespace bench {

// Where the program's window goes, on the screen grid: right of the scene's text and button.
inline const QPoint program_place{1300, 100};

// The private desktop a run of the benchmark measures, as the tests start it: the scene the
// program reads, and the real program binary driven as a user drives it.
class BenchDesktop {
  public:
    virtual ~BenchDesktop() = default;

    // "X11", "sway" or "GNOME".
    virtual std::string name() const = 0;
    // Shows the document scene (see support/scenes.h) where the program reads it. Returns
    // the button's word on the screen grid.
    virtual testing_support::Box show_scene() = 0;

    // Starts the program and waits for its window.
    virtual void start_program() = 0;
    virtual testing_support::ChildProcess& program() = 0;
    // Clicks the program's widget of that object name.
    virtual void press(const char* widget) = 0;
    // Presses Start for the first time; returns the moment from which the time to the first
    // click counts: the press, or where the desktop asks the user first, the user's consent.
    virtual std::chrono::steady_clock::time_point first_start() {
        const auto now = std::chrono::steady_clock::now();
        press("start_button");
        return now;
    }
    // Changes the outputs' modes and scales a few times while the program scans, and puts them
    // back. Returns what it did, or empty where this desktop cannot.
    virtual std::string change_outputs() { return {}; }
    virtual void end_program() = 0;
};

// The desktop this process runs on (see tests/support/with_*), or null where that desktop's
// support is not built.
std::unique_ptr<BenchDesktop> x11_bench_desktop();
std::unique_ptr<BenchDesktop> sway_bench_desktop();
std::unique_ptr<BenchDesktop> gnome_bench_desktop();

}  // namespace bench
