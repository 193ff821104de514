#include "platform/linux/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

const char* exit_message = nullptr;

void end_now() {
    if (exit_message != nullptr) {
        // write(), not stdio: the stream may be in any state.
        const std::size_t length = std::strlen(exit_message);
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, exit_message, length);
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void ensure_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number: this one.
            const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened != fd && opened != -1) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

void end_at_once_on_exit(const char* message) {
    exit_message = message;
    // Handlers run in the reverse order of registration: this one runs first.
    std::atexit(end_now);
}

}  // namespace platform
