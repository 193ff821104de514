/*
 * Runs an Xvfb as a child process and takes its display name from the number it prints, and swaps
 * this process's DISPLAY for the lifetime of a ScopedDisplay.
 */
#include "support/private_x_server.h"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

PrivateXServer::PrivateXServer(const std::string& screen) {
    // -displayfd: the server picks a free display number and writes it to standard output.
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    const auto number = server_->read_line(20s);
    // No line within 20 seconds and an empty line both count as a failed start.
    if (!number || number->empty()) {
        throw std::runtime_error("a private Xvfb did not start: " + server_->error_output());
    }
    display_ = ":" + *number;
}

PrivateXServer::~PrivateXServer() = default;

void PrivateXServer::kill() {
    server_->kill_now();
    // Waits up to ten seconds for the killed server to end before returning.
    server_->wait(10s);
}

ScopedDisplay::ScopedDisplay(const std::string& display) {
    const char* previous = std::getenv("DISPLAY");
    previous_ = previous != nullptr ? previous : "";
    setenv("DISPLAY", display.c_str(), 1);
}

ScopedDisplay::~ScopedDisplay() {
    setenv("DISPLAY", previous_.c_str(), 1);
}

}  // namespace testing_support
