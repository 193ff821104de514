#include "program_process.h"

namespace testing_support {

ProgramProcess::ProgramProcess(const std::map<std::string, std::optional<std::string>>& environment,
                               const Launcher& launcher) {
    std::vector<std::string> argv = launcher.command;
    argv.push_back(GLIMMERTAP_PROGRAM);
    process_ = std::make_unique<ChildProcess>(argv, environment);
    attach(
        10s, [this] { return process_->error_output(); }, static_cast<long>(process_->pid()));
}

ProgramProcess::~ProgramProcess() = default;

}  // namespace testing_support
