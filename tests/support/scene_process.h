#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace testing_support {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int centre_x() const { return x + width / 2; }
    int centre_y() const { return y + height / 2; }
};

struct Click {
    int x = 0, y = 0;
};

// The scene window of the desktop tests (tests/support/scene.cpp), on screen and ready.
class SceneProcess {
  public:
    // `arguments` as the scene program takes them; `environment` changes the scene's (see
    // ChildProcess). Fails the test when the scene does not come up.
    explicit SceneProcess(
        const std::vector<std::string>& arguments,
        const std::map<std::string, std::optional<std::string>>& environment = {});

    // Ink boxes of the scene's texts, in screen pixels, by text.
    const std::multimap<std::string, Box>& words() const { return words_; }
    const Box& word(const std::string& text) const;

    // The presses received so far (waits up to `timeout` for at least `count`).
    std::vector<Click> presses(std::size_t count = 0, std::chrono::milliseconds timeout = 0ms);

    ChildProcess& process() { return *process_; }

  private:
    std::unique_ptr<ChildProcess> process_;
    std::multimap<std::string, Box> words_;
    std::vector<Click> presses_;
};

// Paths of the helper programs, filled in by the build.
std::string scene_program();

}  // namespace testing_support
