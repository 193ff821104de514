/*
 * Starts the scene program as a child process and turns the lines it prints into word boxes and
 * clicks. The constructor reads up to "ready", so a built object already holds its words.
 * presses() later reads on from the same output and adds to one growing list. Both consume what
 * they read, so a line neither keeps is gone.
 */
#include "scene_process.h"

#include <sstream>
#include <stdexcept>

#include "support/waiting.h"

namespace testing_support {

std::string scene_program() {
    return GLIMMERTAP_SCENE_PROGRAM;
}

SceneProcess::SceneProcess(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::optional<std::string>>& environment) {
    std::vector<std::string> argv{scene_program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The scene's coordinates are screen pixels, whatever scaling the test itself runs under.
    std::map<std::string, std::optional<std::string>> changes{
        {"QT_SCALE_FACTOR", std::nullopt},
        {"QT_SCREEN_SCALE_FACTORS", std::nullopt},
        {"QT_AUTO_SCREEN_SCALE_FACTOR", std::nullopt}};
    // The caller's entries go in last, so one for QT_SCALE_FACTOR replaces the default above.
    for (const auto& [name, value] : environment) {
        changes[name] = value;
    }
    process_ = std::make_unique<ChildProcess>(argv, changes);
    for (;;) {
        // The timeout applies to each line anew, not to the whole start-up.
        const auto line = process_->read_line(patience);
        if (!line) {
            throw std::runtime_error("the scene window did not come up: " +
                                     process_->error_output());
        }
        if (*line == "ready") {
            break;
        }
        if (line->starts_with("word ")) {
            std::istringstream in(line->substr(5));
            std::string text;
            Box box;
            in >> text >> box.x >> box.y >> box.width >> box.height;
            words_.emplace(text, box);
        }
    }
}

const Box& SceneProcess::word(const std::string& text) const {
    // For a text shown twice, find() may give either box; words() holds both.
    const auto found = words_.find(text);
    if (found == words_.end()) {
        throw std::runtime_error("the scene shows no word " + text);
    }
    return found->second;
}

std::vector<Click> SceneProcess::presses(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // `count` is a total since the start: with 2 presses stored, asking for 3 waits for one
        // more. Once it or the deadline is reached, 0ms reads drain the lines already there.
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
            Click click;
            in >> click.x >> click.y;
            presses_.push_back(click);
        }
    }
}

}  // namespace testing_support
