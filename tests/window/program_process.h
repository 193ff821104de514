#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_window.h"

namespace testing_support {

// A command that starts the program given as its last argument (a shell that closes a
// standard stream first, for instance).
struct Launcher {
    explicit Launcher(std::vector<std::string> argv) : command(std::move(argv)) {}
    std::vector<std::string> command;
};

// The build's program binary started on the test's display, and its window.
class ProgramProcess : public ProgramWindow {
  public:
    // `environment` changes the program's environment (see ChildProcess).
    explicit ProgramProcess(
        const std::map<std::string, std::optional<std::string>>& environment = {},
        const Launcher& launcher = Launcher({}));
    ~ProgramProcess() override;

    ChildProcess& process() { return *process_; }

  private:
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
