#include "full_screen_scene.h"

#include <gtest/gtest.h>
#include <QRect>
#include <QTest>
#include <cmath>
#include <sstream>
#include <stdexcept>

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
    std::multimap<std::string, Box> local_words;
    QRect geometry;
    for (;;) {
        const auto line = process_->read_line(20s);
        if (!line) {
            throw std::runtime_error("the scene window did not come up: " +
                                     process_->error_output());
        }
        std::istringstream in(line->substr(line->find(' ') + 1));
        if (*line == "ready") {
            break;
        }
        if (line->starts_with("screen ")) {
            std::string name;
            int x = 0, y = 0, width = 0, height = 0;
            in >> name >> x >> y >> width >> height;
            geometry = QRect(x, y, width, height);
        } else if (line->starts_with("word ")) {
            std::string text;
            Box box;
            in >> text >> box.x >> box.y >> box.width >> box.height;
            local_words.emplace(text, box);
        }
    }
    // The toolkit's screen is the monitor with the same place in mutter's layout.
    const std::vector<platform::GridMonitor> monitors = seat.monitors();
    const platform::GridMonitor* found = nullptr;
    for (const platform::GridMonitor& monitor : monitors) {
        if (QRect(monitor.layout.logical_x, monitor.layout.logical_y, monitor.layout.logical_width,
                  monitor.layout.logical_height) == geometry) {
            found = &monitor;
        }
    }
    if (found == nullptr) {
        throw std::runtime_error("no monitor of the seat is where the scene's screen is");
    }
    monitor_ = *found;
    const double density = monitor_.density();
    for (const auto& [text, box] : local_words) {
        const scan::ScreenPoint at = platform::to_grid(monitor_, box.x, box.y);
        words_.emplace(text, Box{at.x, at.y, static_cast<int>(std::lround(box.width * density)),
                                 static_cast<int>(std::lround(box.height * density))});
    }
    // On the screen once it covers its monitor, corner to corner.
    const scan::Region& area = monitor_.area;
    const bool covering = QTest::qWaitFor(
        [&] {
            const QImage shown = seat.screen();
            return shown.pixel(area.x + 1, area.y + 1) == qRgb(255, 255, 255) &&
                   shown.pixel(area.x + area.width - 2, area.y + area.height - 2) ==
                       qRgb(255, 255, 255);
        },
        10000);
    if (!covering) {
        throw std::runtime_error("the scene window does not cover its monitor");
    }
}

Box FullScreenScene::word(const std::string& text) const {
    const auto found = words_.find(text);
    if (found == words_.end()) {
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
        const bool waiting = presses_.size() < count && left.count() > 0;
        const auto line = process_->read_line(waiting ? left : 0ms);
        if (!line) {
            if (!waiting) {
                return presses_;
            }
            continue;
        }
        if (line->starts_with("press ")) {
            std::istringstream in(line->substr(6));
            double x = 0, y = 0;
            in >> x >> y;
            presses_.push_back(platform::to_grid(monitor_, x, y));
        }
    }
}
