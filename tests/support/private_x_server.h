#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace testing_support {

// An Xvfb server of the test's own, beside the display the test runs on, for tests that
// end a display: the programs under test connect to it, the test kills it.
class PrivateXServer {
  public:
    // `screen`: width x height x depth.
    explicit PrivateXServer(const std::string& screen = "1920x1080x24");
    ~PrivateXServer();

    // Its name, for DISPLAY (":N").
    const std::string& display() const { return display_; }
    // Ends the server at once, as a crash would.
    void kill();

  private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

// Points this process's DISPLAY somewhere for as long as it lives (Xlib connections made
// meanwhile, and programs started meanwhile, use it).
class ScopedDisplay {
  public:
    explicit ScopedDisplay(const std::string& display);
    ~ScopedDisplay();

  private:
    std::string previous_;
};

}  // namespace testing_support
