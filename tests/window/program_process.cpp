#include "program_process.h"

namespace testing_support {

ProgramProcess::ProgramProcess(const std::map<std::string, std::optional<std::string>>& environment,
                               const Launcher& launcher) {
    std::vector<std::string> argv = launcher.command;
    argv.push_back(GLIMMERTAP_PROGRAM);
    process_ = std::make_unique<ChildProcess>(argv, environment);
    // The window of this very process, unless a launcher stands between (another copy of
    // the program may be on the display too).
    attach(
        patience, [this] { return process_->error_output(); },
        launcher.command.empty() ? std::optional<long>(process_->pid()) : std::nullopt);
}

ProgramProcess::~ProgramProcess() = default;

}  // namespace testing_support
