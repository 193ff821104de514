/*
 * Runs the scene program as a child process and turns the lines it prints into places on the
 * seat's grid. The constructor reads until "ready", pairs the scene's screen with a monitor of the
 * seat, then waits for the window to show in screenshots. Later lines go through read(), which
 * presses() calls in a loop. Words are stored in window units and converted on each request, while
 * presses are converted as they are read, so both depend on the window size known at that moment.
 */
#include "full_screen_scene.h"

#include <gtest/gtest.h>
#include <QRect>
#include <QTest>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "support/waiting.h"
#include "test_seat.h"

using testing_support::Box;
using testing_support::ChildProcess;
using namespace std::chrono_literals;

FullScreenScene::FullScreenScene(const TestSeat& seat, int screen,
                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testing_support::scene_program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end(), {"--screen", std::to_string(screen)});
    process_ = std::make_unique<ChildProcess>(argv);
    QRect geometry;
    for (;;) {
        // The 20 s limit applies to each line, not to the whole start.
        const auto line = process_->read_line(20s);
        if (!line) {
            throw std::runtime_error("the scene window did not come up: " +
                                     process_->error_output());
        }
        // Skips the keyword. A line without a space, such as "ready", is taken whole: find() gives
        // npos, and npos + 1 wraps round to 0.
        std::istringstream in(line->substr(line->find(' ') + 1));
        if (*line == "ready") {
            break;
        }
        if (line->starts_with("screen ")) {
            std::string name;
            int x = 0, y = 0, width = 0, height = 0;
            in >> name >> x >> y >> width >> height;
            geometry = QRect(x, y, width, height);
        } else if (line->starts_with("window ")) {
            int width = 0, height = 0;
            in >> width >> height;
            window_ = QSize(width, height);
        } else if (line->starts_with("word ")) {
            std::string text;
            Box box;
            in >> text >> box.x >> box.y >> box.width >> box.height;
            local_words_.emplace(text, box);
        }
    }
    // The toolkit's screen is the monitor at the same place in mutter's layout.
    const std::vector<platform::GridMonitor> monitors = seat.monitors();
    const auto found = std::find_if(monitors.begin(), monitors.end(), [&](const auto& monitor) {
        return QPoint(monitor.layout.logical_x, monitor.layout.logical_y) == geometry.topLeft();
    });
    if (found == monitors.end()) {
        throw std::runtime_error("no monitor of the seat is where the scene's screen is");
    }
    monitor_ = *found;
    // On the screen once it covers its monitor, corner to corner, at its final size.
    const scan::Region& area = monitor_.area;
    // Samples one pixel in from two opposite corners: for an area 1920 wide at x 0, columns 1 and
    // 1918. Both turn white only when the window spans the monitor.
    const bool covering = QTest::qWaitFor(
        [&] {
            const QImage shown = seat.screen();
            return shown.pixel(area.x + 1, area.y + 1) == qRgb(255, 255, 255) &&
                   shown.pixel(area.x + area.width - 2, area.y + area.height - 2) ==
                       qRgb(255, 255, 255);
        },
        testing_support::patience_ms);
    if (!covering) {
        throw std::runtime_error("the scene window does not cover its monitor");
    }
    // With a count of 0 this does not wait; it takes in lines already written, so a window size
    // told after "ready" replaces the earlier one before on_grid() relies on it.
    presses();
    if (window_.isEmpty()) {
        throw std::runtime_error("the scene did not tell its window's size");
    }
}

std::multimap<std::string, Box> FullScreenScene::words() const {
    std::multimap<std::string, Box> words;
    for (const auto& [text, box] : local_words_) {
        const scan::ScreenPoint at = on_grid(box.x, box.y);
        // Converts both corners and subtracts, rather than scaling the width, so boxes that touch
        // in the window still touch on the grid. With a window 1280 wide on 1920 pixels, x 1 and
        // width 1 give corners 1 and 3, hence width 2.
        const scan::ScreenPoint end = on_grid(box.x + box.width, box.y + box.height);
        words.emplace(text, Box{at.x, at.y, end.x - at.x, end.y - at.y});
    }
    return words;
}

Box FullScreenScene::word(const std::string& text) const {
    const auto all = words();
    const auto found = all.find(text);
    if (found == all.end()) {
        throw std::runtime_error("the scene shows no word " + text);
    }
    return found->second;
}

std::vector<scan::ScreenPoint> FullScreenScene::presses(std::size_t count,
                                                        std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Once there are enough presses or the time is up, the wait drops to zero, but reading
        // goes on until no line is left. The result therefore holds all presses since the start
        // and may exceed `count`.
        const bool waiting = presses_.size() < count && left.count() > 0;
        if (!read(waiting ? left : 0ms) && !waiting) {
            return presses_;
        }
    }
}

bool FullScreenScene::read(std::chrono::milliseconds timeout) {
    const auto line = process_->read_line(timeout);
    if (!line) {
        return false;
    }
    std::istringstream in(line->substr(line->find(' ') + 1));
    if (line->starts_with("press ")) {
        double x = 0, y = 0;
        in >> x >> y;
        presses_.push_back(on_grid(x, y));
    } else if (line->starts_with("window ")) {
        int width = 0, height = 0;
        in >> width >> height;
        window_ = QSize(width, height);
    }
    // True for unrecognised lines too: it means a line was consumed, which tells presses() to go
    // on reading.
    return true;
}

scan::ScreenPoint FullScreenScene::on_grid(double x, double y) const {
    const scan::Region& area = monitor_.area;
    // Scales by the ratio of monitor to window, then adds the monitor's origin: in a window 960
    // wide on an area 1920 wide at x 1920, x 100.5 becomes 1920 + 201 = 2121. The lower bound of 1
    // keeps an unset or empty window size from dividing by zero or flipping the sign.
    return scan::ScreenPoint{
        area.x + static_cast<int>(std::floor(x * area.width / std::max(1, window_.width()))),
        area.y + static_cast<int>(std::floor(y * area.height / std::max(1, window_.height())))};
}
